#pragma once
// A video player drawn over a camera's image (its near plane) with an alpha. Decodes with
// FFmpeg; the address resolves inside the game's content folder only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/video/VideoDecoder.h"

namespace patrol {

class VideoPlayer : public Component {
 public:
  bool playOnAwake = true;  // start playing when enabled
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

  // Written by the player, read by automation.
  std::int64_t frameCount = 0;  // frames in the opened clip (0 when none is open)
  float frameRate = 0.f;        // the clip's frames per second
  int endCount = 0;             // end-of-clip events raised so far
  bool playing = false;

  VideoPlayer();
  ~VideoPlayer() override;
  void onEnable() override;
  void update() override;  // advances the clip by the frame's game time

 private:
  bool openClip();
  void present(std::int64_t index);
  void reachEnd();
  std::unique_ptr<VideoDecoder> decoder_;
  std::string openedUrl_, failedUrl_;
  double position_ = 0.0;            // frames, fractional
  std::int64_t presentedFrame_ = 0;  // `frame` as last written here; a different value is a seek
  bool showing_ = false;
  bool ended_ = false;  // stopped at the end of a clip that does not loop
  VideoFrame image_;
};

}  // namespace patrol
