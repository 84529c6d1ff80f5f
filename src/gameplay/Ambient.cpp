/*
 * Runs four independent scene effects, each driven by the engine's callbacks and sharing no state
 * with the others. The spin advances in fixedUpdate(), and the video is set up once in start() and
 * slowed from its end callback. The panel slide stores its target in awake(), jumps off screen in
 * onEnable() and eases back in update(). The sound counts two timers in update() and plays once
 * both allow it.
 */
#include "gameplay/Ambient.h"

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/video/VideoPlayer.h"

namespace patrol {

// ---------------------------------------------------------------- RotationCirle

void RotationCirle::fixedUpdate() {
  // Inside a fixed step deltaTime is the step's length in game time.
  gameObject()->rotateLocal(Vec3(0.f, speed * Engine::get().time().deltaTime, 0.f));
}

// ---------------------------------------------------------------- ShowSlowMotionVideo

void ShowSlowMotionVideo::start() {
  GameObject* cam = Engine::get().find("Main Camera");
  if (!cam) {
    Engine::get().log().warning("ShowSlowMotionVideo: no object named 'Main Camera'; no video");
    return;
  }
  // The player is added to the camera's object rather than this one, so their lifetimes are
  // separate.
  VideoPlayer* vp = cam->addComponent<VideoPlayer>();
  vp->playOnAwake = true;
  vp->drawOnCameraNearPlane = true;
  vp->targetCameraAlpha = 0.5f;
  vp->url = "/Resources/Comp 1_4.mp4";
  vp->frame = 100;
  vp->isLooping = false;
  // A handle, not `this`: the player may outlive this component.
  vp->loopPointReached = [self = Ref<ShowSlowMotionVideo>(this)](VideoPlayer& p) {
    if (ShowSlowMotionVideo* s = self.get()) s->EndReached(p);
  };
  vp->Play();
}

// Divides the current speed, so repeated calls compound: 1, then 0.1, then 0.01.
void ShowSlowMotionVideo::EndReached(VideoPlayer& vp) { vp.playbackSpeed /= 10.f; }

// Does nothing for a null object or one without a player.
void ShowSlowMotionVideo::EndReachedOn(GameObject* playerObject) {
  if (VideoPlayer* vp = playerObject ? playerObject->getComponent<VideoPlayer>() : nullptr) EndReached(*vp);
}

// ---------------------------------------------------------------- UI_SlideIn

void UI_SlideIn::awake() {
  rectObject.reset(gameObject()->getComponent<RectTransform>());
  // Has to run before OpenWindow(), which offsets startingPosition from the authored place stored
  // here.
  if (RectTransform* r = rectObject.get()) startingPosition = anchoredPosition = r->anchoredPosition;
}

void UI_SlideIn::onEnable() { OpenWindow(); }

// Shifts the animated position by a full screen along one axis and leaves the target alone: a
// panel resting at y = 0 on a 1080-high screen starts from -1080 for FromBottom.
void UI_SlideIn::OpenWindow() {
  const Engine& e = Engine::get();
  switch (slideType) {
    case SlideType::FromBottom:
      startingPosition.y -= static_cast<float>(e.screenHeight);
      break;
    case SlideType::FromTop:
      startingPosition.y += static_cast<float>(e.screenHeight);
      break;
    case SlideType::FromLeft:
      startingPosition.x -= static_cast<float>(e.screenWidth);
      break;
    case SlideType::FromRight:
      startingPosition.x += static_cast<float>(e.screenWidth);
      break;
  }
  if (RectTransform* r = rectObject.get()) r->anchoredPosition = startingPosition;
}

// Moves the target, not the panel; update() then eases a vertical slide up to it, at 1350 for a
// height of 1080.
void UI_SlideIn::CloseWindow() { anchoredPosition.y = 1.25f * static_cast<float>(Engine::get().screenHeight); }

namespace {
// Hermite smooth step from a to b: t clamped to 0..1, s = 3t^2 - 2t^3.
float smoothStep(float a, float b, float t) {
  t = clamp01(t);
  return a + (b - a) * (t * t * (3.f - 2.f * t));
}
}  // namespace

// Each result is the next frame's start, so the curve acts as a fixed share of the distance left:
// smooth 0.1 gives 0.028, taking -1000 to -972 for a target of 0. With smooth at 0 the panel does
// not move.
void UI_SlideIn::update() {
  switch (slideType) {
    case SlideType::FromLeft:
    case SlideType::FromRight:
      startingPosition.x = smoothStep(startingPosition.x, anchoredPosition.x, smooth);
      break;
    case SlideType::FromBottom:
    case SlideType::FromTop:
      startingPosition.y = smoothStep(startingPosition.y, anchoredPosition.y, smooth);
      break;
  }
  // Written every frame, so a position set elsewhere is overwritten.
  if (RectTransform* r = rectObject.get()) r->anchoredPosition = startingPosition;
}

// ---------------------------------------------------------------- SoundPlayTime

void SoundPlayTime::start() {
  // With waitTime 1 and loopWaitTime 5, a looping sound plays at about 0, 5 and 10 s with
  // playOnAwake, and at 1, 6 and 11 s without it.
  loopTime = loopWaitTime;
  audioSource.reset(gameObject()->getComponent<AudioSource>());
  AudioSource* src = audioSource.get();
  if (!src) {
    Engine::get().log().warning("SoundPlayTime on '" + gameObject()->path() + "': no AudioSource on the object; it stays silent");
    return;
  }
  src->playOnAwake = playOnAwake;
  if (!src->playOnAwake) {
    // Leaves waitTime alone to decide the first play.
    loopTime = 0.f;
    return;
  }
  playClip();
}

void SoundPlayTime::update() {
  // start() may already have played and asked for removal; with both waits at 0, this frame's
  // update would play again.
  if (removed_) return;
  const float dt = Engine::get().time().deltaTime;
  loopTime -= dt;
  timer += dt;
  // Both timers run on while flag is set, so clearing it after they have elapsed plays at the next
  // update.
  if (timer >= waitTime && !flag && loopTime <= 0.f && audioSource) {
    loopTime = loopWaitTime;
    playClip();
  }
}

void SoundPlayTime::playClip() {
  AudioSource* src = audioSource.get();
  if (!src) return;
  src->clip = sound01;
  src->play();
  if (!loopCheck) {
    removed_ = true;
    destroyComponent(this);  // the clip goes on playing
  }
}

// ---------------------------------------------------------------- registry

PATROL_COMPONENT(RotationCirle) { t.field("speed", &RotationCirle::speed); }

// The op is bound to the variant that takes an object, not the one that takes a player.
PATROL_COMPONENT(ShowSlowMotionVideo) { t.op("EndReached", &ShowSlowMotionVideo::EndReachedOn); }

// awake() replaces rectObject, and both positions if a RectTransform is found, whatever was set
// before.
PATROL_COMPONENT(UI_SlideIn) {
  t.field("slideType", &UI_SlideIn::slideType);
  t.field("rectObject", &UI_SlideIn::rectObject);
  t.field("anchoredPosition", &UI_SlideIn::anchoredPosition);
  t.field("startingPosition", &UI_SlideIn::startingPosition);
  t.field("smooth", &UI_SlideIn::smooth);
  t.op("OpenWindow", &UI_SlideIn::OpenWindow);
  t.op("CloseWindow", &UI_SlideIn::CloseWindow);
}

// start() overwrites loopTime and audioSource but not timer, so a preset timer shortens the first
// wait.
PATROL_COMPONENT(SoundPlayTime) {
  t.field("playOnAwake", &SoundPlayTime::playOnAwake);
  t.field("loopCheck", &SoundPlayTime::loopCheck);
  t.field("timer", &SoundPlayTime::timer);
  t.field("waitTime", &SoundPlayTime::waitTime);
  t.field("loopTime", &SoundPlayTime::loopTime);
  t.field("loopWaitTime", &SoundPlayTime::loopWaitTime);
  t.field("flag", &SoundPlayTime::flag);
  t.field("sound01", &SoundPlayTime::sound01);
  t.field("audioSource", &SoundPlayTime::audioSource);
}

}  // namespace patrol
