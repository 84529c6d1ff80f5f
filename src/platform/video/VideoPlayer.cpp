// The video player: the backend's decoder (VideoDecoder.h) decodes lazily on the main thread,
// one presented frame per game frame at most. Decoding is single-threaded, so a run gives the same pictures at the same frames every
// time, headless included. Clip time follows game time: `playbackSpeed` x the clip's frame
// rate frames per game second.
#include "platform/video/VideoPlayer.h"

#include <cmath>

#include "platform/content/ContentPath.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace patrol {

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::onEnable() {
  if (playOnAwake) Play();
}

bool VideoPlayer::openClip() {
  if (decoder_ && openedUrl_ == url) return true;
  decoder_.reset();
  frameCount = 0;
  frameRate = 0.f;
  openedUrl_.clear();
  if (url.empty() || url == failedUrl_) return false;  // nothing to play, or already reported
  Engine& engine = Engine::get();
  const std::string who = "VideoPlayer on '" + (gameObject() ? gameObject()->path() : std::string()) + "'";
  const ResolvedContentPath where = resolveContentPath(engine.contentDir, url);
  if (where.result == ContentPathResult::Refused) {
    failedUrl_ = url;
    engine.log().warning(who + ": refused '" + url + "': " + where.reason);
    return false;
  }
  std::string why = where.reason;
  if (where.result == ContentPathResult::Ok) {
    bool refused = false;
    decoder_ = openVideoDecoder(where.path, why, refused);
    if (refused) {
      failedUrl_ = url;
      engine.log().warning(who + ": refused '" + url + "': " + why);
      return false;
    }
  }
  if (!decoder_) {
    failedUrl_ = url;
    engine.log().warning(who + ": cannot play '" + url + "': " + why);
    return false;
  }
  openedUrl_ = url;
  frameCount = decoder_->frames;
  frameRate = static_cast<float>(decoder_->fps);
  return true;
}

void VideoPlayer::Play() {
  if (!openClip()) {
    playing = false;
    showing_ = false;
    return;
  }
  frameCount = decoder_->frames;
  if (playing) return;
  if (ended_ || frame < 0 || frame >= frameCount) frame = 0;  // after the end: from the start
  ended_ = false;
  playing = true;
  position_ = static_cast<double>(frame);
  present(frame);
}

void VideoPlayer::Stop() {
  playing = false;
  ended_ = false;
  showing_ = false;
  frame = 0;
  presentedFrame_ = 0;
  position_ = 0.0;
}

bool VideoPlayer::isPlaying() const { return playing; }

const VideoFrame* VideoPlayer::currentImage() const { return showing_ && image_.width > 0 ? &image_ : nullptr; }

void VideoPlayer::present(std::int64_t index) {
  frameCount = decoder_->frames;  // the field mirrors the clip; automation may have written it
  if (index >= frameCount || !decoder_->seek(index)) {
    reachEnd();
    return;
  }
  if (decoder_->convert(image_)) showing_ = true;
  frame = index;
  presentedFrame_ = index;
}

void VideoPlayer::reachEnd() {
  ++endCount;
  // A container may promise more frames than it holds: the last one decoded is the end.
  VideoDecoder& d = *decoder_;
  if (d.flushing && d.decoded >= 0 && d.decoded + 1 < d.frames) d.frames = d.decoded + 1;
  frameCount = decoder_->frames;
  if (isLooping) {
    position_ = std::fmod(std::max(0.0, position_), static_cast<double>(frameCount));
    const auto index = static_cast<std::int64_t>(position_);
    if (decoder_->seek(index) && decoder_->convert(image_)) showing_ = true;
    frame = presentedFrame_ = index;
  } else {
    playing = false;
    showing_ = false;
    ended_ = true;
    frame = presentedFrame_ = std::max<std::int64_t>(0, frameCount - 1);
  }
  // Raised here, on the main thread, in the player's update.
  if (loopPointReached) {
    auto handler = loopPointReached;  // the handler may replace itself
    handler(*this);
  }
}

void VideoPlayer::update() {
  if (!playing) return;
  if (!decoder_ || url != openedUrl_) {  // a new address while playing (or none opened yet): from its start
    playing = false;
    frame = 0;
    Play();
    return;
  }
  if (frame != presentedFrame_) {  // set from outside: a seek
    position_ = static_cast<double>(std::max<std::int64_t>(0, frame));
  } else {
    const float speed = std::isfinite(playbackSpeed) ? std::max(0.f, playbackSpeed) : 0.f;
    position_ += static_cast<double>(Engine::get().time().deltaTime) * speed * decoder_->fps;
  }
  const auto index = static_cast<std::int64_t>(std::floor(position_));
  if (index != presentedFrame_ || frame != presentedFrame_) present(index);
}

PATROL_COMPONENT(VideoPlayer) {
  t.field("playOnAwake", &VideoPlayer::playOnAwake);
  t.field("drawOnCameraNearPlane", &VideoPlayer::drawOnCameraNearPlane);
  t.field("targetCameraAlpha", &VideoPlayer::targetCameraAlpha);
  t.field("url", &VideoPlayer::url);
  t.field("frame", &VideoPlayer::frame);
  t.field("isLooping", &VideoPlayer::isLooping);
  t.field("playbackSpeed", &VideoPlayer::playbackSpeed);
  t.field("frameCount", &VideoPlayer::frameCount);
  t.field("frameRate", &VideoPlayer::frameRate);
  t.field("endCount", &VideoPlayer::endCount);
  t.field("playing", &VideoPlayer::playing);
  t.op("Play", &VideoPlayer::Play);
  t.op("Stop", &VideoPlayer::Stop);
}

}  // namespace patrol
