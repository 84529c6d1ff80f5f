#pragma once
// A video player drawn over a camera's image (its near plane) with an alpha. Decodes with
// FFmpeg; the address resolves inside the game's content folder only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace patrol {

struct VideoFrame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4
  std::uint64_t serial = 0;        // changes with every new frame
};

class VideoPlayer : public Component {
 public:
  bool playOnAwake = true;       // start playing when enabled
  bool drawOnCameraNearPlane = true;
  float targetCameraAlpha = 1.f;  // 0..1
  std::string url;                // "/Resources/..." inside the content folder
  std::int64_t frame = 0;         // current frame index
  bool isLooping = false;
  float playbackSpeed = 1.f;
  // Raised on the main thread when the clip reaches its end.
  std::function<void(VideoPlayer&)> loopPointReached;

  void Play();
  void Stop();
  bool isPlaying() const;
  // The latest decoded picture, or nullptr when nothing is to be shown.
  const VideoFrame* currentImage() const;
};

}  // namespace patrol
