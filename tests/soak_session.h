#pragma once
// A game driven as it plays: the patrol executable runs headless with its script on a pipe,
// and the caller sends a few script lines at a time, each batch ending in "dump", and reads
// that dump back before deciding what to do next (what the garage can afford, whether a video
// is on screen). Every log line of every dump is kept, in order.
//
//   GameSession game({"--headless", "--seed", "3"});
//   json d = game.step("until-scene MainMenu 600\nframes 2\n");
//   if (game.ended()) FAIL() << game.failure();
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/GameRun.h"

namespace patrol::test {

class GameSession {
 public:
  // args: the mode and extra flags; the data folder, content folder and script come from here.
  explicit GameSession(const std::vector<std::string>& args, const std::string& dataDir = freshDir("soak"),
                       const std::string& contentDir = PATROL_CONTENT_DIR)
      : dataDir_(dataDir) {
    std::vector<std::string> argv = {PATROL_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--data-dir", dataDir_, "--content-dir", contentDir, "--script", "-"});
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) {
      failure_ = "cannot make pipes";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      std::vector<char*> cargv;
      for (auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
      cargv.push_back(nullptr);
      execv(cargv[0], cargv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    signal(SIGPIPE, SIG_IGN);  // a game that died must show as a failed step, not kill the test
  }

  ~GameSession() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_})
      if (fd >= 0) close(fd);
  }

  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Sends the lines (each ending in a newline), then "dump", and returns that dump; null once
  // the game has ended or failed (see failure()). A step that takes longer than the limit of
  // wall time is a hung game: it is killed.
  nlohmann::json step(const std::string& lines, double wallLimitSeconds = 180.0) {
    if (ended()) return nullptr;
    const std::string text = lines + "dump\n";
    for (size_t p = 0; p < text.size();) {
      const size_t e = text.find('\n', p);
      sent_.push_back(text.substr(p, e - p));
      if (sent_.size() > 40) sent_.pop_front();
      p = e + 1;
    }
    if (!writeAll(text)) return endWith("the game stopped reading its script");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallLimitSeconds);
    for (;;) {
      const size_t nl = outBuf_.find('\n');
      if (nl != std::string::npos) {
        std::string line = outBuf_.substr(0, nl);
        outBuf_.erase(0, nl + 1);
        if (line.empty() || line[0] != '{') continue;
        nlohmann::json d = nlohmann::json::parse(line, nullptr, false);
        if (d.is_discarded()) return endWith("a dump that is not JSON");
        if (d.contains("log"))
          for (auto& l : d["log"]) log_.push_back(l.get<std::string>());
        ++dumps_;
        return d;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        return endWith("no dump within " + std::to_string(static_cast<int>(wallLimitSeconds)) + " s of wall time");
      }
      if (!pump(200)) return endWith("the game ended");
    }
  }

  // Sends "quit" and waits for the exit code.
  int finish() {
    if (!ended()) {
      writeAll("quit\n");
      close(in_);
      in_ = -1;
      while (pump(200)) {
      }
      reap();
    }
    return exitCode_;
  }

  bool ended() const { return !failure_.empty() || reaped_; }
  // Why the session ended early, with the last lines sent and the end of standard error.
  std::string failure() const {
    std::ostringstream s;
    s << failure_ << " (exit " << exitCode_ << ")\nlast lines sent:\n";
    for (auto& l : sent_) s << "  " << l << "\n";
    s << "end of standard error:\n";
    for (auto& l : errTail_) s << "  " << l << "\n";
    return s.str();
  }
  const std::vector<std::string>& log() const { return log_; }
  int dumps() const { return dumps_; }
  const std::string& dataDir() const { return dataDir_; }
  // A memory figure of the running game from /proc ("VmRSS", "VmHWM"), in kB; -1 if unknown.
  long memoryKb(const std::string& field) const {
    if (ended()) return -1;
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    return -1;
  }

 private:
  bool writeAll(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      pollfd fds[3] = {{in_, POLLOUT, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
      if (poll(fds, 3, 1000) < 0) return false;
      if (fds[0].revents & (POLLERR | POLLHUP)) return false;
      if (fds[0].revents & POLLOUT) {
        const ssize_t w = write(in_, text.data() + done, text.size() - done);
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
      }
      // Keep both outputs flowing while writing, so neither side blocks on a full pipe.
      if (fds[1].revents) readInto(out_, outBuf_);
      if (fds[2].revents) readErr();
    }
    return true;
  }

  // Reads whatever either output has within the wait; false once standard output is closed.
  bool pump(int waitMs) {
    if (out_ < 0) return false;
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    const int n = err_ >= 0 ? 2 : 1;
    if (poll(fds, n, waitMs) < 0) return false;
    if (n == 2 && fds[1].revents) readErr();
    if (fds[0].revents && !readInto(out_, outBuf_)) {
      close(out_);
      out_ = -1;
      return false;
    }
    return true;
  }

  static bool readInto(int fd, std::string& buf) {
    char chunk[65536];
    const ssize_t r = read(fd, chunk, sizeof chunk);
    if (r <= 0) return false;
    buf.append(chunk, static_cast<size_t>(r));
    return true;
  }

  void readErr() {
    if (!readInto(err_, errBuf_)) {
      close(err_);
      err_ = -1;
      return;
    }
    for (size_t nl; (nl = errBuf_.find('\n')) != std::string::npos;) {
      errTail_.push_back(errBuf_.substr(0, nl));
      errBuf_.erase(0, nl + 1);
      if (errTail_.size() > 30) errTail_.pop_front();
    }
  }

  void reap() {
    if (reaped_ || pid_ <= 0) return;
    // Drain what is left of standard error for the failure report.
    while (err_ >= 0) {
      pollfd fd = {err_, POLLIN, 0};
      if (poll(&fd, 1, 2000) <= 0) break;
      readErr();
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  nlohmann::json endWith(const std::string& why) {
    failure_ = why;
    if (in_ >= 0) {
      close(in_);
      in_ = -1;
    }
    reap();
    return nullptr;
  }

  std::string dataDir_;
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string outBuf_, errBuf_;
  std::deque<std::string> sent_, errTail_;
  std::vector<std::string> log_;
  std::string failure_;
  int dumps_ = 0, exitCode_ = -1;
  bool reaped_ = false;
};

}  // namespace patrol::test
