// The browser backend (Backend.h): one thread, frames driven by the page's animation frame.
// The page's side of every call here is in web/ (the shell page and its script): this file
// calls only what web/patrol.js puts on the page's `Module` (names starting with "patrol").
#include "platform/backend/Backend.h"

#include "platform/host/Host.h"

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <string>

namespace patrol::backend {

namespace {

struct MainLoop {
  std::function<bool()> step;
  std::function<int()> finish;
  bool fixedFrames = false;
};
std::unique_ptr<MainLoop> g_loop;

// The time one animation frame may spend on fixed-frame automation (real time, ms): enough
// for several frames, little enough that the page stays responsive.
constexpr double kFixedFrameBudgetMs = 12.0;

EM_JS(void, patrolPageExit, (int status), { if (Module.patrolExit) Module.patrolExit(status); });
EM_JS(void, patrolPageSync, (), { Module.patrolSync.request(); });
EM_JS(int, patrolPagePending, (), { return Module.patrolSync.pending() ? 1 : 0; });
EM_JS(char*, patrolPageStorageProblem, (), {
  var why = Module.patrolStorageFailed || "";
  if (!why) return 0;
  var n = lengthBytesUTF8(why) + 1;
  var p = _malloc(n);
  stringToUTF8(why, p, n);
  return p;
});

void tick() {
  const double start = emscripten_get_now();
  bool going = true;
  do {
    going = g_loop->step();
  } while (going && g_loop->fixedFrames && emscripten_get_now() - start < kFixedFrameBudgetMs);
  if (going) return;
  emscripten_cancel_main_loop();
  const int status = g_loop->finish();
  g_loop.reset();
  patrolPageExit(status);
}

}  // namespace

const char* name() { return "web"; }

bool hasThreads() { return false; }

void nameThread(std::thread&, const std::string&) {}

void startProcess() {}

int runMainLoop(std::function<bool()> step, std::function<int()> finish, bool fixedFrames) {
  g_loop = std::make_unique<MainLoop>(MainLoop{std::move(step), std::move(finish), fixedFrames});
  // 0 frames a second: the browser's animation frame; no simulated endless loop, so main()
  // returns and the page keeps the module alive.
  emscripten_set_main_loop(tick, 0, 0);
  return 0;
}

int endProcess(int status) {
  if (!g_loop) patrolPageExit(status);
  return status;
}

bool followsSystemFocus(bool scripted) { return !scripted; }

void waitForFrame(std::chrono::steady_clock::time_point) {}

void waitForEvents(int) {}

bool haveDisplay() { return true; }

// The page mounts the data folder (kept in IndexedDB) here before the game starts.
std::string defaultDataDir() { return "/data"; }

std::string executableDir() { return "/"; }

void raiseWindow() {}

void persistData() { patrolPageSync(); }

bool persistPending() { return patrolPagePending() != 0; }

std::string persistProblem() {
  char* why = patrolPageStorageProblem();
  std::string text = why ? why : "";
  std::free(why);
  if (text.empty()) return {};
  return "the browser refused to keep the saved data (" + text + ")";
}

}  // namespace patrol::backend

namespace patrol {

// The dump's "storage": whether a save is still on its way to the browser's storage (a test
// waits for false before it kills the tab), and why saves are refused ("" when they are not).
PATROL_HOST_INIT(webStorage) {
  Host::get().addDumpMember("storage", [] {
    return nlohmann::json{{"savePending", backend::persistPending()}, {"problem", backend::persistProblem()}};
  });
}

}  // namespace patrol
