/*
 * Runs the real game as a child process for the tests and turns what it prints into data they can
 * check. A data folder is made and, if wanted, seeded first; runGame then feeds the script through
 * a pipe, collects both outputs until they close, and reaps the process. Output lines that start
 * with a brace become the dumps, and the log and component lookups read only from those.
 */
#include "support/GameRun.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/Engine.h"
#include "platform/store/SqliteStore.h"
#include "platform/vehicle/VehicleTable.h"

namespace patrol::test {

namespace fs = std::filesystem;

int vehicleRows() {
  std::vector<std::string> errors;
  return static_cast<int>(VehicleTable::load(std::string(PATROL_CONTENT_DIR) + "/vehicles.json", errors).size());
}

// The process id and a counter keep folders apart between test processes and within one, e.g.
// patrol-tests-4242/whole-0, then whole-1. Leftovers under the same name are removed first, as
// process ids get reused.
std::string freshDir(const std::string& tag) {
  static std::atomic<int> n{0};
  const char* base = std::getenv("TMPDIR");
  fs::path root = fs::path(base ? base : "/tmp") / ("patrol-tests-" + std::to_string(getpid()));
  fs::path dir = root / (tag + "-" + std::to_string(n++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

void seedStore(const std::string& dataDir, const std::vector<std::pair<std::string, int>>& values) {
  SqliteStore store(dataDir, nullptr);
  for (auto& [k, v] : values) store.setInt(k, v);
}

std::vector<std::string> GameRun::logLines() const {
  std::vector<std::string> out;
  for (auto& d : dumps)
    if (d.contains("log"))
      for (auto& l : d["log"]) out.push_back(l.get<std::string>());
  return out;
}

bool GameRun::logged(const std::string& needle) const {
  for (auto& l : logLines())
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

// A missing type or an index past the end gives a null value, not an exception.
nlohmann::json component(const nlohmann::json& dump, const std::string& type, size_t index) {
  if (!dump.contains("components") || !dump["components"].contains(type)) return {};
  const auto& list = dump["components"][type];
  return index < list.size() ? list[index] : nlohmann::json();
}

GameRun runGame(const std::string& script, const GameOptions& opts) {
  GameRun run;
  run.dataDir = opts.dataDir.empty() ? freshDir() : opts.dataDir;
  std::vector<std::string> args = {PATROL_EXE};
  args.insert(args.end(), opts.args.begin(), opts.args.end());
  args.insert(args.end(), {"--data-dir", run.dataDir, "--content-dir", opts.contentDir.empty() ? std::string(PATROL_CONTENT_DIR) : opts.contentDir, "--script", "-"});
  if (!opts.scene.empty()) args.insert(args.end(), {"--scene", opts.scene});
  // A seed in the caller's own arguments wins over opts.seed.
  if (!opts.seed.empty() && std::find(opts.args.begin(), opts.args.end(), "--seed") == opts.args.end())
    args.insert(args.end(), {"--seed", opts.seed});

  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return run;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Were the child to keep its copy of in[1], its stdin would never reach end of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Both variables take precedence over LANG, so they must go for LANG to decide the language.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", opts.systemLanguage.empty() ? "C.UTF-8" : opts.systemLanguage.c_str(), 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held the write ends of the outputs, its reads would never see end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Feed the script and read both outputs without deadlocking on full pipes.
  size_t written = 0;
  // A script larger than the pipe's free space goes in pieces, with the outputs read in between.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  bool inOpen = true, outOpen = true, errOpen = true;
  char buf[65536];
  const auto started = std::chrono::steady_clock::now();
  bool killed = false;
  while (outOpen || errOpen) {
    // The kill is sent once; the loop then goes on draining until the outputs close. The
    // one-second poll below keeps this check running when the game is silent.
    if (opts.timeoutSeconds > 0 && !killed && std::chrono::steady_clock::now() - started > std::chrono::seconds(opts.timeoutSeconds)) {
      kill(pid, SIGKILL);
      killed = true;
    }
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {out[0], POLLIN, 0};
    if (errOpen) fds[n++] = {err[0], POLLIN, 0};
    if (inOpen) fds[n++] = {in[1], POLLOUT, 0};
    if (poll(fds, n, 1000) < 0) break;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in[1]) {
        ssize_t w = write(in[1], script.data() + written, script.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // Closing gives the game end of file; an empty script gets there on the first pass.
        if (w < 0 || written >= script.size()) {
          close(in[1]);
          inOpen = false;
        }
        continue;
      }
      ssize_t r = read(fds[i].fd, buf, sizeof buf);
      if (r <= 0) {
        close(fds[i].fd);
        (fds[i].fd == out[0] ? outOpen : errOpen) = false;
      } else {
        (fds[i].fd == out[0] ? run.out : run.err).append(buf, static_cast<size_t>(r));
      }
    }
  }
  if (inOpen) close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by signal reads as in a shell: SIGKILL (9) gives 137.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::istringstream lines(run.out);
  std::string line;
  // Parsing does not throw: a malformed line is kept as a discarded value.
  while (std::getline(lines, line))
    if (!line.empty() && line[0] == '{') run.dumps.push_back(nlohmann::json::parse(line, nullptr, false));
  return run;
}

}  // namespace patrol::test
