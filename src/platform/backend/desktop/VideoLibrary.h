#pragma once
// The video decoding libraries, opened at run time rather than linked: they bring about a
// hundred shared libraries with them, and mapping those at process start cost about 40 ms of
// CPU before the first frame. `prefetch()` starts opening them on a worker thread while the
// game sets up; `get()` waits for that (or opens them itself) and returns null when they
// are not installed, so a missing library costs the slow-motion clip, never the game.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

namespace patrol::video {

struct Library {
#define PATROL_VIDEO_FN(name) decltype(&::name) name = nullptr;
#include "platform/backend/desktop/VideoLibrary_Functions.inc"
#undef PATROL_VIDEO_FN
};

// Starts opening the libraries on a worker thread (once; later calls do nothing). The first
// clip to ask takes over what it opened.
void prefetch();
// The opened libraries, or null (with `why` set) when they cannot be opened. Blocks until a
// prefetch under way has finished. They stay open while a holder keeps the pointer and close
// when the last one lets go (a clip holds them while its player lives), so the game's memory
// carries their pages only while a clip can play.
std::shared_ptr<const Library> acquire(std::string* why = nullptr);
// Whether some holder keeps the libraries open.
bool isOpen();
// Waits for a prefetch under way (before the process exits).
void finishPrefetch();

}  // namespace patrol::video
