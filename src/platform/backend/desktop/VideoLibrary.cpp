#include "platform/backend/desktop/VideoLibrary.h"

#include <dlfcn.h>

#include <iterator>

#include <mutex>
#include <thread>

#include "platform/host/Host.h"

namespace patrol::video {

namespace {

#define PATROL_STR2(x) #x
#define PATROL_STR(x) PATROL_STR2(x)

// The sonames of the versions the headers describe: a different major version is a
// different interface, so it is not taken.
constexpr const char* kSonames[] = {
    "libavutil.so." PATROL_STR(LIBAVUTIL_VERSION_MAJOR),
    "libswscale.so." PATROL_STR(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." PATROL_STR(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." PATROL_STR(LIBAVFORMAT_VERSION_MAJOR),
};

std::once_flag g_once;
Library g_lib;
bool g_ok = false;
std::string g_why;
std::mutex g_threadMutex;
// The worker that opens the libraries ahead of the first clip: started once, joined when the
// game stops or, at the latest, as the process ends (declared after what it writes, so it is
// joined before those go).
struct Prefetch {
  std::thread worker;
  bool started = false;
  ~Prefetch() {
    if (worker.joinable()) worker.join();
  }
};
Prefetch g_prefetch;

void load() {
  void* handles[std::size(kSonames)] = {};
  for (size_t i = 0; i < std::size(kSonames); ++i) {
    handles[i] = dlopen(kSonames[i], RTLD_NOW | RTLD_LOCAL);
    if (!handles[i]) {
      const char* e = dlerror();
      g_why = std::string("the video libraries are not installed (") + (e ? e : kSonames[i]) + ")";
      return;
    }
  }
  auto find = [&](const char* name) -> void* {
    for (void* h : handles)
      if (void* p = dlsym(h, name)) return p;
    return nullptr;
  };
  bool all = true;
#define PATROL_VIDEO_FN(name)                                        \
  g_lib.name = reinterpret_cast<decltype(&::name)>(find(#name));     \
  if (!g_lib.name && all) {                                          \
    all = false;                                                     \
    g_why = "the video libraries lack " #name;                       \
  }
#include "platform/backend/desktop/VideoLibrary_Functions.inc"
#undef PATROL_VIDEO_FN
  // The handles stay open for the life of the process.
  g_ok = all;
}

}  // namespace

void prefetch() {
  std::lock_guard lock(g_threadMutex);
  if (g_prefetch.started) return;
  g_prefetch.started = true;
  g_prefetch.worker = std::thread([] { std::call_once(g_once, load); });
}

const Library* get(std::string* why) {
  std::call_once(g_once, load);
  if (!g_ok && why) *why = g_why;
  return g_ok ? &g_lib : nullptr;
}

void finishPrefetch() {
  std::lock_guard lock(g_threadMutex);
  if (g_prefetch.worker.joinable()) g_prefetch.worker.join();
}

// Opening starts with the game's set-up, before the first scene (the splash plays a clip). A
// headless run that starts in another scene never shows the splash and draws no clip of its
// own: it opens the libraries only if something asks for them, and does not spend a core (and
// its exit) on a hundred libraries it never calls.
PATROL_HOST_INIT(video) {
  Plugin p;
  p.name = "video";
  p.start = [](Engine&, const HostOptions& o) {
    if (!o.headless || o.scene == HostOptions{}.scene) prefetch();
  };
  p.stop = [](Engine&) { finishPrefetch(); };
  Host::get().addPlugin(std::move(p));
}

}  // namespace patrol::video
