#pragma once
// Small scene behaviours that give scenes motion and sound without touching game state:
// a spinning object, the slow-motion video over the main camera, a UI panel sliding in
// from a screen edge, and a clip played after a delay, once or repeatedly. All times are
// game time (they follow the time scale).
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/Ui.h"

namespace patrol {

class VideoPlayer;

// Spins its object about its own vertical axis, every physics step.
class RotationCirle : public Component {
 public:
  float speed = 0.f;  // degrees per second of game time
  void fixedUpdate() override;
};

// At scene start, plays "/Resources/Comp 1_4.mp4" half transparent over the camera named
// "Main Camera", from frame 100, once; each end of the clip slows later playback tenfold.
class ShowSlowMotionVideo : public Component {
 public:
  void start() override;
  void EndReached(VideoPlayer& vp);
  // The same, for the automation driver and UI bindings: the player on this object.
  void EndReachedOn(GameObject* playerObject);
};

enum class SlideType : std::int32_t { FromBottom = 0, FromTop = 1, FromLeft = 2, FromRight = 3 };

// Slides its UI panel in from a screen edge every time the panel is shown, easing by a
// fixed fraction each frame (so the slide's speed follows the frame rate).
class UI_SlideIn : public Component {
 public:
  SlideType slideType = SlideType::FromBottom;
  Ref<RectTransform> rectObject;
  Vec2 anchoredPosition{0.f};  // target: the authored position, taken at creation
  Vec2 startingPosition{0.f};  // the panel's animated position
  float smooth = 0.f;          // per-frame smoothing factor, 0..1

  void awake() override;
  void onEnable() override;
  void update() override;
  void OpenWindow();
  void CloseWindow();
};

// Plays `sound01` on its object's audio source after `waitTime`, then every `loopWaitTime`
// when `loopCheck` is set; without `loopCheck` it removes itself after its first play.
class SoundPlayTime : public Component {
 public:
  bool playOnAwake = false;
  bool loopCheck = false;
  float timer = 0.f;         // game seconds since the scene started
  float waitTime = 1.0f;     // earliest timed play
  float loopTime = 0.f;      // countdown to the next timed play
  float loopWaitTime = 0.f;  // interval between timed plays
  bool flag = false;         // while set, no timed play
  AudioClipRef sound01;
  Ref<AudioSource> audioSource;

  void start() override;
  void update() override;

 private:
  void playClip();
  bool removed_ = false;  // removal asked for; it takes effect at the end of the frame
};

}  // namespace patrol
