// The desktop backend (Backend.h): worker threads, a blocking main loop, the window raised
// through SDL.
#include "platform/backend/Backend.h"

#include <SDL.h>
#include <malloc.h>
#include <pthread.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace patrol::backend {

const char* name() { return "desktop"; }

bool hasThreads() { return true; }

void nameThread(std::thread& thread, const std::string& name) { pthread_setname_np(thread.native_handle(), name.substr(0, 15).c_str()); }

void startProcess() {
  // Two malloc arenas instead of one per thread that allocates: the GL driver's dozen rasteriser
  // threads, the sound, ad and loader workers each left an arena of their own mostly empty,
  // about 6 MB of the windowed game's resident memory. The main thread does nearly all of the
  // game's allocating, so the workers sharing one arena costs no frame time.
  mallopt(M_ARENA_MAX, 2);
}

int runMainLoop(std::function<bool()> step, std::function<int()> finish, bool) {
  while (step()) {
  }
  return finish();
}

int endProcess(int status) { return status; }

bool followsSystemFocus(bool) { return true; }

void waitForFrame(std::chrono::steady_clock::time_point until) {
  if (std::chrono::steady_clock::now() < until) std::this_thread::sleep_until(until);
}

void waitForEvents(int ms) { SDL_WaitEventTimeout(nullptr, ms); }

bool haveDisplay() {
  const char* drv = std::getenv("SDL_VIDEODRIVER");
  if (drv && *drv) return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

std::string defaultDataDir() {
  char* pref = SDL_GetPrefPath("BlueSiren", "Patrol");
  std::string dir = pref ? pref : "";
  SDL_free(pref);
  if (dir.empty()) {
    const char* home = std::getenv("HOME");
    dir = std::string(home ? home : ".") + "/.local/share/patrol";
  }
  return dir;
}

std::string executableDir() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

void persistData() {}
bool persistPending() { return false; }
std::string persistProblem() { return {}; }

void raiseWindow() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (SDL_Window* w = SDL_GL_GetCurrentWindow()) {
    SDL_RestoreWindow(w);
    SDL_RaiseWindow(w);
  }
}

}  // namespace patrol::backend
