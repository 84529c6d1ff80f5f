#pragma once
// What the player sees and hears of the drive: a flame behind the car while it boosts (the
// chase camera kicks its view and the touch controls light the boost button), and the hit of a
// crash at the moment the car enters a crash zone: a red flash, a camera shake and the crunch,
// before the level's failure panel follows its own delay.
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Ui.h"

namespace patrol {

// One flame for whichever vehicle is driven: placed at the tail of the current vehicle after
// update, emitting while it boosts.
class BoostFlame : public Component {
 public:
  Ref<ParticleSystem> flame;
  bool lit = false;  // the current vehicle boosts (as of this frame)
  void lateUpdate() override;
};

// A full-screen image that flashes and fades (game time); Flash() starts it again.
class HitFlash : public Component {
 public:
  float peak = 0.55f;      // alpha at the hit
  float seconds = 0.45f;   // fade-out
  float left = 0.f;        // seconds of fade still to go
  int flashes = 0;
  void Flash();
  void update() override;
};

// On each vehicle, beside the zone dispatch: the hit of a crash zone, once a level run.
class CrashFeedback : public Component {
 public:
  Ref<HitFlash> flash;
  Ref<AudioSource> crunch;  // played only while sound is on
  int hits = 0;
  void onEnable() override;
  void onTriggerEnter(Collider& other) override;

 private:
  bool hitThisRun_ = false;
};

}  // namespace patrol
