// The browser's video decoder: the page's own <video> element decodes the clip (MP4 or WebM,
// read from the content in the page's file system, already confined by resolveContentPath) and
// each frame the player asks for is drawn from it into RGBA, which the renderer uploads as a
// texture like any other picture. The element plays at the pace the game asks frames at and is
// moved back into step when it drifts, so the clip follows game time (slow motion included) as
// on the desktop; the picture shown may be a frame or two from the one asked for.
// The frame count and rate come from the MP4's own tables at once (a WebM gives its length
// once the element has read it, at 30 frames a second until then).
#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/video/VideoDecoder.h"

namespace patrol {

namespace {

constexpr int kMaxSide = 4096;  // larger pictures are refused, as on the desktop

// ---------------------------------------------------------------- MP4 tables
std::uint32_t be32(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
std::uint64_t be64(const std::uint8_t* p) { return (std::uint64_t(be32(p)) << 32) | be32(p + 4); }

struct Mp4Video {
  std::uint32_t timescale = 0, samples = 0;
  std::uint64_t duration = 0;
  bool video = false;
};

// Walks the boxes in [p, end): the video track's timescale and duration (mdhd) and its sample
// count (stsz). Bounds are checked on every box: a damaged file gives nothing, never a crash.
void walk(const std::uint8_t* p, const std::uint8_t* end, Mp4Video& track, Mp4Video& found, int depth) {
  while (end - p >= 8 && depth < 8) {
    std::uint64_t size = be32(p);
    const std::string type(reinterpret_cast<const char*>(p + 4), 4);
    std::size_t head = 8;
    if (size == 1 && end - p >= 16) size = be64(p + 8), head = 16;
    else if (size == 0) size = static_cast<std::uint64_t>(end - p);
    if (size < head || size > static_cast<std::uint64_t>(end - p)) return;
    const std::uint8_t* body = p + head;
    const std::uint8_t* next = p + size;
    if (type == "trak") {
      Mp4Video t;
      walk(body, next, t, found, depth + 1);
      if (t.video && !found.video) found = t;
    } else if (type == "moov" || type == "mdia" || type == "minf" || type == "stbl") {
      walk(body, next, track, found, depth + 1);
    } else if (type == "mdhd" && next - body >= 24) {
      const bool v1 = body[0] == 1;
      if (v1 && next - body >= 36) track.timescale = be32(body + 20), track.duration = be64(body + 24);
      else if (!v1) track.timescale = be32(body + 12), track.duration = be32(body + 16);
    } else if (type == "hdlr" && next - body >= 12) {
      track.video = std::string(reinterpret_cast<const char*>(body + 8), 4) == "vide";
    } else if (type == "stsz" && next - body >= 12) {
      track.samples = be32(body + 8);
    }
    p = next;
  }
}

// ---------------------------------------------------------------- the page's element
EM_JS(int, videoOpen, (const char* path, const char* mime), {
  var bytes;
  try { bytes = FS.readFile(UTF8ToString(path)); } catch (e) { return 0; }
  var v = document.createElement('video');
  v.muted = true;
  v.playsInline = true;
  v.preload = 'auto';
  v.crossOrigin = 'anonymous';
  var box = {video: v, url: URL.createObjectURL(new Blob([bytes], {type: UTF8ToString(mime)})), wanted: -1, shown: -1,
             canvas: document.createElement('canvas'), failed: false};
  v.addEventListener('error', function () { box.failed = true; });
  v.src = box.url;
  v.load();
  Module.patrolVideos = Module.patrolVideos || {next: 1};
  var id = Module.patrolVideos.next++;
  Module.patrolVideos[id] = box;
  return id;
});

EM_JS(void, videoClose, (int id), {
  var box = Module.patrolVideos && Module.patrolVideos[id];
  if (!box) return;
  box.video.removeAttribute('src');
  box.video.load();
  URL.revokeObjectURL(box.url);
  delete Module.patrolVideos[id];
});

// The clip's length in seconds once the element knows it (0 before, -1 when it cannot play).
EM_JS(double, videoDuration, (int id), {
  var box = Module.patrolVideos[id];
  if (box.failed) return -1;
  return isFinite(box.video.duration) ? box.video.duration : 0;
});

// Keeps the element at `seconds` of the clip: it plays on its own at the pace the clip is asked
// for (game time: slow motion plays it slower, a pause stops it) and is moved only when it has
// drifted more than a few frames from where the game is.
EM_JS(void, videoSeek, (int id, double seconds), {
  var box = Module.patrolVideos[id], v = box.video, now = performance.now();
  if (v.readyState < 1) return;
  if (box.lastAsk !== undefined && now > box.lastAt) {
    var rate = (seconds - box.lastAsk) / ((now - box.lastAt) / 1000);
    box.rate = box.rate === undefined ? rate : box.rate * 0.7 + rate * 0.3;
  }
  box.lastAsk = seconds;
  box.lastAt = now;
  var rate = box.rate === undefined ? 1 : box.rate;
  if (rate < 0.05) {
    if (!v.paused) v.pause();
  } else {
    rate = Math.min(8, Math.max(0.0625, rate));
    if (Math.abs(v.playbackRate - rate) > 0.02) v.playbackRate = rate;
    if (v.paused && !v.ended) v.play().catch(function () {});
  }
  if (!v.seeking && Math.abs(v.currentTime - seconds) > 0.25) {
    box.wanted = seconds;
    v.currentTime = seconds;
  }
});

// The picture now on the element: its size into w and h, and 1 when it is another one than the
// last copied (0: the same, or none yet).
EM_JS(int, videoPicture, (int id, int* w, int* h), {
  var box = Module.patrolVideos[id], v = box.video;
  if (v.readyState < 2 || !v.videoWidth) return 0;
  HEAP32[w >> 2] = v.videoWidth;
  HEAP32[h >> 2] = v.videoHeight;
  return v.currentTime !== box.shown ? 1 : 0;
});

// Copies the element's picture into `out` (w x h RGBA).
EM_JS(int, videoCopy, (int id, std::uint8_t* out, int w, int h), {
  var box = Module.patrolVideos[id], c = box.canvas;
  if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
  var g = c.getContext('2d', {willReadFrequently: true});
  try {
    g.drawImage(box.video, 0, 0, w, h);
    HEAPU8.set(g.getImageData(0, 0, w, h).data, out);
  } catch (e) {
    return 0;
  }
  box.shown = box.video.currentTime;
  Module.patrolVideoPictures = (Module.patrolVideoPictures || 0) + 1;  // for tests: pictures copied
  return 1;
});

class WebVideoDecoder : public VideoDecoder {
 public:
  WebVideoDecoder(int id, bool fromTables) : id_(id), fromTables_(fromTables) {}
  ~WebVideoDecoder() override { videoClose(id_); }

  bool seek(std::int64_t target) override {
    learnLength();
    if (target < 0 || target >= frames) {
      flushing = true;
      return false;
    }
    // The middle of the frame's time, so rounding never lands on the one before.
    videoSeek(id_, (static_cast<double>(target) + 0.5) / fps);
    decoded = target;
    return true;
  }

  bool convert(VideoFrame& out) override {
    int w = 0, h = 0;
    const int fresh = videoPicture(id_, &w, &h);
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    if (!fresh && out.width == w && out.height == h) return true;  // the same picture as before
    out.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    if (!videoCopy(id_, out.rgba.data(), w, h)) return false;
    out.width = w;
    out.height = h;
    ++out.serial;
    return true;
  }

 private:
  // A clip whose tables were not read (WebM): its length once the element knows it.
  void learnLength() {
    if (fromTables_) return;
    const double d = videoDuration(id_);
    if (d > 0) {
      frames = std::max<std::int64_t>(1, static_cast<std::int64_t>(d * fps + 0.5));
      fromTables_ = true;
    } else if (d < 0) {
      frames = 0;  // the element cannot play it: the player reaches the end at once
    }
  }
  int id_;
  bool fromTables_;
};

bool endsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  return std::equal(tail.rbegin(), tail.rend(), s.rbegin(), [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::unique_ptr<VideoDecoder> openVideoDecoder(const std::string& path, std::string& why, bool& refused) {
  refused = false;
  const bool mp4 = endsWith(path, ".mp4") || endsWith(path, ".m4v") || endsWith(path, ".mov");
  const bool webm = endsWith(path, ".webm");
  if (!mp4 && !webm) {
    refused = true;
    why = "not an MP4 or WebM clip";
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot open the file";
    return nullptr;
  }
  Mp4Video video;
  if (mp4) {
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Mp4Video none;
    walk(bytes.data(), bytes.data() + bytes.size(), none, video, 0);
    if (!video.video || !video.timescale || !video.duration || !video.samples) {
      why = "no video track in the file";
      return nullptr;
    }
  }
  const int id = videoOpen(path.c_str(), mp4 ? "video/mp4" : "video/webm");
  if (!id) {
    why = "cannot read the file";
    return nullptr;
  }
  auto d = std::make_unique<WebVideoDecoder>(id, mp4);
  if (mp4) {
    d->frames = video.samples;
    d->fps = static_cast<double>(video.samples) * video.timescale / static_cast<double>(video.duration);
  } else {
    d->frames = std::int64_t(1) << 40;  // until the element has read the clip's length
    d->fps = 30.0;
  }
  return d;
}

}  // namespace patrol
