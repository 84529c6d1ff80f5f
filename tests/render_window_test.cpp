// The windowed game under a private X server (Xvfb): a real pointer click and real key
// presses (xdotool) reach the Demo scene's buttons where the UI draws them, a held button
// reads as pressed, and the window remembers its size. Skipped where Xvfb or xdotool is
// missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/GameRun.h"

using namespace patrol::test;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0; }

// A private X server on the first free display number from 90.
class Xvfb {
 public:
  bool start() {
    for (int n = 90; n < 160; ++n) {
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      display_ = ":" + std::to_string(n);
      pid_ = fork();
      if (pid_ == 0) {
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "1400x900x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
      }
      for (int i = 0; i < 100; ++i) {
        if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) break;  // lost the race for this number
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      pid_ = -1;
    }
    return false;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The game with a script fed line by line, so the test can act between frames.
class Game {
 public:
  bool start(const std::string& display, const std::string& dataDir) {
    int in[2], out[2];
    if (pipe(in) || pipe(out)) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      setenv("DISPLAY", display.c_str(), 1);
      unsetenv("SDL_VIDEODRIVER");
      unsetenv("WAYLAND_DISPLAY");
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execl(PATROL_EXE, PATROL_EXE, "--scene", "Demo", "--width", "1280", "--height", "720", "--data-dir", dataDir.c_str(), "--content-dir",
            PATROL_CONTENT_DIR, "--script", "-", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    return true;
  }
  void send(const std::string& lines) { (void)!write(in_, lines.data(), lines.size()); }
  // Runs `frames` frames and returns the dump after them (null on timeout or exit).
  json step(int frames) {
    send("frames " + std::to_string(frames) + "\ndump\n");
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c;
      if (read(out_, &c, 1) != 1) return nullptr;
      if (c != '\n') {
        line += c;
        continue;
      }
      if (!line.empty() && line[0] == '{') return json::parse(line, nullptr, false);
      line.clear();
    }
    return nullptr;
  }
  int quit() {
    send("quit\n");
    close(in_);
    int status = 0;
    waitpid(pid_, &status, 0);
    close(out_);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Game() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
};

int clicks(const json& dump) { return component(dump, "DemoPanel")["clicks"].get<int>(); }

json button(const json& dump, const std::string& path) {
  for (auto& b : dump["render"]["buttons"])
    if (b["path"] == path) return b;
  return nullptr;
}

int run(const std::string& cmd) { return std::system(cmd.c_str()); }

}  // namespace

TEST(RenderWindow, RealPointerAndKeyEventsPressTheButtonsWhereTheyAreDrawn) {
  if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
  Xvfb x;
  ASSERT_TRUE(x.start()) << "no free X display";
  const std::string data = freshDir("window");
  Game game;
  ASSERT_TRUE(game.start(x.display(), data));
  json d = game.step(10);
  ASSERT_TRUE(d.is_object()) << "the game did not answer";
  ASSERT_EQ(d["render"]["width"], 1280);
  ASSERT_EQ(clicks(d), 0);
  const json boost = button(d, "Hud/Boost");
  ASSERT_TRUE(boost.is_object());
  const int cx = static_cast<int>(boost["rect"][0].get<float>() + boost["rect"][2].get<float>() / 2);
  const int cy = static_cast<int>(boost["rect"][1].get<float>() + boost["rect"][3].get<float>() / 2);

  const std::string xdo = "DISPLAY=" + x.display() + " xdotool ";
  const std::string win = "$(" + xdo + "search --sync --name Patrol | head -1)";
  // Pressed while held, clicked on release.
  ASSERT_EQ(run(xdo + "mousemove --window " + win + " " + std::to_string(cx) + " " + std::to_string(cy) + " mousedown 1"), 0);
  d = game.step(3);
  EXPECT_TRUE(button(d, "Hud/Boost")["pressed"].get<bool>());
  EXPECT_EQ(clicks(d), 0);
  ASSERT_EQ(run(xdo + "mouseup 1"), 0);
  d = game.step(3);
  EXPECT_EQ(clicks(d), 1);
  EXPECT_FALSE(button(d, "Hud/Boost")["pressed"].get<bool>());
  EXPECT_NEAR(component(d, "DemoPanel")["level"].get<float>(), 0.5f, 1e-4f);

  // A press that slides off the button before the release clicks nothing.
  ASSERT_EQ(run(xdo + "mousemove --window " + win + " " + std::to_string(cx) + " " + std::to_string(cy) + " mousedown 1 mousemove --window " +
                win + " 640 300 mouseup 1"),
            0);
  d = game.step(3);
  EXPECT_EQ(clicks(d), 1);

  // Keyboard: the arrows bring a focus onto the buttons, return clicks the focused one.
  ASSERT_EQ(run(xdo + "windowfocus --sync " + win + " key Right"), 0);
  d = game.step(3);
  int focused = 0;
  for (auto& b : d["render"]["buttons"]) focused += b["focused"].get<bool>() ? 1 : 0;
  EXPECT_EQ(focused, 1);
  ASSERT_EQ(run(xdo + "key Return"), 0);
  d = game.step(3);
  EXPECT_EQ(clicks(d), 2);

  EXPECT_EQ(game.quit(), 0);
  std::ifstream in(data + "/window.json");
  const json saved = json::parse(in, nullptr, false);
  ASSERT_TRUE(saved.is_object()) << "window.json";
  EXPECT_EQ(saved["width"], 1280);
  EXPECT_EQ(saved["fullscreen"], false);
}

// The start-up in a real window: the first picture is on screen before the settings are
// opened, and a damaged settings file met after it is still set aside and reported once.
TEST(RenderWindow, TheFirstPictureComesBeforeTheSettingsAndADamagedFileIsStillSetAsideOnce) {
  if (!have("Xvfb")) GTEST_SKIP() << "needs Xvfb";
  Xvfb x;
  ASSERT_TRUE(x.start()) << "no free X display";
  const std::string data = freshDir("window_start");
  {
    std::ofstream junk(data + "/settings.db", std::ios::binary);
    junk << std::string(4096, 'x');
  }
  const std::string log = data + "/log.txt";
  ASSERT_EQ(run("printf 'frames 3\\nquit\\n' | env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=" + x.display() +
                " SDL_AUDIODRIVER=dummy " PATROL_EXE " --verbose --scene MainMenu --width 640 --height 360 --data-dir " + data +
                " --content-dir " PATROL_CONTENT_DIR " --script - > " + log + " 2>&1"),
            0);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  auto first = [&](const std::string& what) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(what) != std::string::npos) return static_cast<long>(i);
    return -1L;
  };
  const long shown = first("render: backdrop shown"), damaged = first("is damaged");
  ASSERT_GE(shown, 0) << "no first picture in the log";
  ASSERT_GE(damaged, 0) << "the damaged settings file was not reported";
  EXPECT_LT(shown, damaged) << "the settings were opened before the first picture";
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("is damaged") != std::string::npos; }), 1);
  int setAside = 0;
  for (const auto& e : fs::directory_iterator(data))
    if (e.path().filename().string().rfind("settings.db.damaged-", 0) == 0) ++setAside;
  EXPECT_EQ(setAside, 1);
}

// Free play in view: the still main menu is drawn again only when its picture changes (the
// police car's light bar flashing), and the frames between are left on screen undrawn. The run
// is 180 frames of free play: at least 3 s of game time, whatever the machine's load, since a
// frame lasts at least one refresh of the display.
TEST(RenderWindow, TheStillMainMenuIsDrawnOnlyWhenItsPictureChanges) {
  if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
  Xvfb x;
  ASSERT_TRUE(x.start()) << "no free X display";
  const std::string data = freshDir("window_still");
  const std::string log = data + "/log.txt";
  constexpr long long kFrames = 180;
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    setenv("DISPLAY", x.display().c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string frames = std::to_string(kFrames);
    execl(PATROL_EXE, PATROL_EXE, "--verbose", "--scene", "MainMenu", "--width", "640", "--height", "360", "--data-dir", data.c_str(),
          "--content-dir", PATROL_CONTENT_DIR, "--quit-after", frames.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // A guard against a hang only: the run ends by itself after its frames.
  for (int waited = 0; waited < 1200 && waitpid(pid, &status, WNOHANG) == 0; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the game did not quit after " << kFrames << " frames";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << status;
  std::ifstream in(log);
  long long drawn = -1, kept = -1;
  for (std::string l; std::getline(in, l);)
    if (const auto at = l.find("render: "); at != std::string::npos && l.find("left as they were") != std::string::npos)
      std::sscanf(l.c_str() + at, "render: %lld frames drawn in %*d ms, %lld left", &drawn, &kept);
  ASSERT_GE(drawn, 0) << "no count of the frames drawn and kept in the log";
  EXPECT_EQ(drawn + kept, kFrames) << "every frame is drawn or left as it was";
  EXPECT_GE(drawn, 3) << "the light bar flashes three times a second: each flash is drawn";
  EXPECT_GT(kept, drawn) << "most frames of a still menu are left undrawn";
}
