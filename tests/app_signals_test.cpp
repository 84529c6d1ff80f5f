// SIGTERM and SIGINT end the game in every mode as its own quit does: within a frame or two,
// with the status of a process the signal ended (128 + the signal) and with its writes saved,
// also a write that waited for a passing fault that has just ended. Each case is the real game
// with its script on a pipe that stays open, as a player's terminal or a launcher would hold it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/SqliteStore.h"
#include "support/GameRun.h"

using namespace patrol;
using namespace patrol::test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The game with its standard input and output on pipes.
struct Game {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string printed;

  Game(const std::vector<std::string>& args, const std::string& dataDir, bool display) {
    std::vector<std::string> argv = {PATROL_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--data-dir", dataDir, "--content-dir", PATROL_CONTENT_DIR, "--seed", "3"});
    int i[2], o[2];
    if (pipe(i) || pipe(o)) return;
    pid = fork();
    if (pid == 0) {
      dup2(i[0], 0);
      dup2(o[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      for (int fd : {i[0], i[1], o[0], o[1], null}) close(fd);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      if (display) setenv("SDL_VIDEODRIVER", "offscreen", 1);
      std::vector<char*> c;
      for (auto& a : argv) c.push_back(const_cast<char*>(a.c_str()));
      c.push_back(nullptr);
      execv(c[0], c.data());
      _exit(127);
    }
    close(i[0]);
    close(o[1]);
    in = i[1];
    out = o[0];
    signal(SIGPIPE, SIG_IGN);
  }
  ~Game() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    for (int fd : {in, out})
      if (fd >= 0) close(fd);
  }
  void send(const std::string& lines) { (void)!write(in, lines.data(), lines.size()); }
  // Waits until the game has printed `needle` (false after the limit).
  bool waitFor(const std::string& needle, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (printed.find(needle) == std::string::npos) {
      if (Clock::now() > end) return false;
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[65536];
        const ssize_t n = read(out, buf, sizeof buf);
        if (n <= 0) return false;
        printed.append(buf, static_cast<size_t>(n));
      }
    }
    return true;
  }
  // The wait status once the game ends, or -1 if it is still running after the limit.
  int waitEnd(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return status;
      }
      waitFor("\x01", 0.02);  // keep the output pipe drained
    }
    return -1;
  }
};

}  // namespace

TEST(Signals, EveryModeEndsOnSigtermAndSigintWithItsWritesSaved) {
  struct Mode {
    const char* what;
    std::vector<std::string> args;
    bool display;  // a window (on SDL's offscreen video driver) or --offscreen
    bool script;   // reads its script from the pipe, which stays open
  };
  const Mode modes[] = {
      {"headless, a script on a pipe", {"--headless", "--script", "-"}, false, true},
      {"headless, the monkey", {"--headless", "--monkey", "100000000"}, false, false},
      {"headless, free play", {"--headless"}, false, false},
      {"--offscreen, a script on a pipe", {"--offscreen", "--width", "320", "--height", "180", "--script", "-"}, true, true},
      {"--offscreen, the monkey", {"--offscreen", "--width", "320", "--height", "180", "--monkey", "100000000"}, true, false},
      {"a window, a script on a pipe", {"--width", "320", "--height", "180", "--script", "-"}, true, true},
      {"a window, the monkey", {"--width", "320", "--height", "180", "--monkey", "100000000"}, true, false},
      {"a window, free play", {"--width", "320", "--height", "180"}, true, false},
  };
  for (const Mode& m : modes) {
    for (int sig : {SIGTERM, SIGINT}) {
      const std::string what = std::string(m.what) + (sig == SIGTERM ? ", SIGTERM" : ", SIGINT");
      SCOPED_TRACE(what);
      const std::string dir = freshDir("signals");
      seedStore(dir, {{"TotalEarning", 100}});
      Game game(m.args, dir, m.display);
      ASSERT_GT(game.pid, 0);
      if (m.script) {
        // A write, then the script waits for its next line on the open pipe.
        game.send("frames 3\nset Probe 7\nframes 2\ndump\n");
        ASSERT_TRUE(game.waitFor("\"Probe\":7", 60)) << "the game did not start";
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      }
      const auto sent = Clock::now();
      kill(game.pid, sig);
      const int status = game.waitEnd(10);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
      ASSERT_NE(status, -1) << "still running 10 s after the signal";
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig)
          << (WIFSIGNALED(status) ? "ended by the signal itself, " + std::to_string(WTERMSIG(status))
                                  : "exit " + std::to_string(WEXITSTATUS(status)));
      std::printf("[ signal   ] %s: ended %.0f ms after the signal\n", what.c_str(), ms);
      if (m.script) {
        SqliteStore after(dir, nullptr);
        EXPECT_EQ(after.getInt("Probe"), 7) << "the write before the signal";
        EXPECT_EQ(after.getInt("TotalEarning"), 100);
      }
    }
  }
}

TEST(Signals, AWriteThatWaitedForAPassingFaultIsSavedWhenASignalComesJustAfterIt) {
  // A folder in the journal's place: the write waits in memory. The folder goes, and SIGTERM
  // comes at once, before the store's next try (about a second later): the game's end saves it.
  const std::string dir = freshDir("signal-fault");
  seedStore(dir, {{"TotalEarning", 100}});
  const fs::path wal = fs::path(dir) / "settings.db-wal";
  fs::create_directory(wal);
  Game game({"--headless", "--script", "-"}, dir, false);
  game.send("frames 2\nset TotalEarning 900\nframes 2\ndump\n");
  ASSERT_TRUE(game.waitFor("\"TotalEarning\":900", 60));
  fs::remove_all(wal);
  kill(game.pid, SIGTERM);
  const int status = game.waitEnd(10);
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM);
  SqliteStore after(dir, nullptr);
  EXPECT_EQ(after.getInt("TotalEarning"), 900) << "the write made during the fault was lost";
}
