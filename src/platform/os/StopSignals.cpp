/*
 * Turns SIGTERM and SIGINT into a flag, and supplies a script stream buffer that checks it while
 * waiting for input. Once the flag is set, the next refill reports end of file, though characters
 * already buffered are still delivered.
 */
#include "platform/os/StopSignals.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace patrol::os {

namespace {
volatile sig_atomic_t g_signal = 0;

extern "C" void onStopSignal(int sig) {
  // Only the first signal is kept; later ones do not overwrite it.
  if (g_signal == 0) g_signal = sig;
}
}  // namespace

void catchStopSignals() {
  // SDL reads this hint when it initialises, so it has to be set before then.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // a blocking read waits in poll(), which the signal ends anyway
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

int stopSignal() { return g_signal; }

namespace {

// Waits for input in short polls, looking at the stop flag between them.
class ScriptInput : public std::streambuf {
 public:
  ScriptInput(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~ScriptInput() override {
    if (owned_) ::close(fd_);
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
      if (g_signal != 0) return traits_type::eof();
      pollfd p{fd_, POLLIN, 0};
      // The 100 ms limit covers a signal that lands just after the flag check: the next pass sees
      // it.
      const int ready = ::poll(&p, 1, 100);
      if (ready < 0 && errno != EINTR) return traits_type::eof();
      if (ready <= 0) continue;
      const ssize_t n = ::read(fd_, buf_, sizeof buf_);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return traits_type::eof();
      setg(buf_, buf_, buf_ + n);
      return traits_type::to_int_type(*gptr());
    }
  }

 private:
  int fd_;
  bool owned_;
  char buf_[4096];
};

}  // namespace

std::unique_ptr<std::streambuf> openScript(const std::string& path, std::string& why) {
  // Standard input is not owned, so the destructor leaves descriptor 0 open.
  if (path == "-") return std::make_unique<ScriptInput>(0, false);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<ScriptInput>(fd, true);
}

}  // namespace patrol::os
