#pragma once
// What the video player needs of a decoder: a clip opened from a file of the content folder
// (already confined by resolveContentPath), frames brought up by index and converted to RGBA.
// Each platform backend has its own (src/platform/backend/<name>/VideoDecoder_*.cpp). Main
// thread only; decoding is single-threaded, so a run gives the same pictures at the same frames.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace patrol {

struct VideoFrame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4
  std::uint64_t serial = 0;        // changes with every new frame
};

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  double fps = 0.0;           // the clip's frames per second
  std::int64_t frames = 0;    // frames the container promises
  std::int64_t decoded = -1;  // index of the frame held now (-1 none)
  bool flushing = false;      // the stream has ended and the decoder is giving out what it holds
  // Brings the held frame to the first one at or after `target`; false when the clip ends first.
  virtual bool seek(std::int64_t target) = 0;
  // The held frame as RGBA; false when it cannot be converted (too large, odd format).
  virtual bool convert(VideoFrame& out) = 0;
};

// Opens the clip at `path` (a file on disk). Null when it cannot be played, with `why`;
// `refused` is set when the file is of a kind the player never opens (not MP4 or WebM).
std::unique_ptr<VideoDecoder> openVideoDecoder(const std::string& path, std::string& why, bool& refused);

}  // namespace patrol
