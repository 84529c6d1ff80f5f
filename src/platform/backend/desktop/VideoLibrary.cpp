#include "platform/backend/desktop/VideoLibrary.h"

#include <dlfcn.h>

#include <iterator>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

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

// The libraries while something holds them: closed again (their pages given back) when the
// last hold goes.
struct Opened : Library {
  void* handles[std::size(kSonames)] = {};
  ~Opened() {
    for (size_t i = std::size(handles); i-- > 0;)
      if (handles[i]) dlclose(handles[i]);
  }
  // "" when every library and function is there, else what is missing.
  std::string open() {
    for (size_t i = 0; i < std::size(kSonames); ++i) {
      handles[i] = dlopen(kSonames[i], RTLD_NOW | RTLD_LOCAL);
      if (!handles[i]) {
        const char* e = dlerror();
        return std::string("the video libraries are not installed (") + (e ? e : kSonames[i]) + ")";
      }
    }
    auto find = [&](const char* name) -> void* {
      for (void* h : handles)
        if (void* p = dlsym(h, name)) return p;
      return nullptr;
    };
    std::string why;
#define PATROL_VIDEO_FN(name)                                         \
  this->name = reinterpret_cast<decltype(&::name)>(find(#name));      \
  if (!this->name && why.empty()) why = "the video libraries lack " #name;
#include "platform/backend/desktop/VideoLibrary_Functions.inc"
#undef PATROL_VIDEO_FN
    return why;
  }
};

std::mutex g_mutex;
std::weak_ptr<const Library> g_open;           // while a clip holds them
std::shared_ptr<const Library> g_prefetched;  // opened ahead of the first clip, for it to take
bool g_failed = false;                        // opening failed once: not tried again
std::string g_why;

// With g_mutex held.
std::shared_ptr<const Library> openLocked() {
  if (auto l = g_open.lock()) return l;
  if (g_failed) return nullptr;
  auto l = std::make_shared<Opened>();
  g_why = l->open();
  if (!g_why.empty()) {
    g_failed = true;
    return nullptr;
  }
  g_open = l;
  return l;
}

// The worker that opens the libraries ahead of the first clip: started once, joined when the
// game stops or, at the latest, as the process ends (declared after what it writes, so it is
// joined before those go).
struct Prefetch {
  std::mutex m;
  std::thread worker;
  bool started = false;
  ~Prefetch() {
    if (worker.joinable()) worker.join();
  }
};
Prefetch g_prefetch;

}  // namespace

void prefetch() {
  std::lock_guard lock(g_prefetch.m);
  if (g_prefetch.started) return;
  g_prefetch.started = true;
  g_prefetch.worker = std::thread([] {
    std::lock_guard lock(g_mutex);
    // Held for the first clip only when nothing holds them yet (a clip that opened them
    // first keeps its own hold; a second one here would keep them open for good).
    if (g_open.expired() && !g_prefetched) g_prefetched = openLocked();
  });
}

std::shared_ptr<const Library> acquire(std::string* why) {
  std::lock_guard lock(g_mutex);
  std::shared_ptr<const Library> l = g_prefetched ? std::move(g_prefetched) : openLocked();
  g_prefetched.reset();
  if (!l && why) *why = g_why;
  return l;
}

bool isOpen() {
  std::lock_guard lock(g_mutex);
  return !g_open.expired();
}

void finishPrefetch() {
  std::lock_guard lock(g_prefetch.m);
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
  p.stop = [](Engine&) {
    finishPrefetch();
    std::lock_guard lock(g_mutex);
    g_prefetched.reset();
  };
  Host::get().addPlugin(std::move(p));
  Host::get().addDumpMember("video", [] { return nlohmann::json{{"librariesOpen", isOpen()}}; });
}

}  // namespace patrol::video
