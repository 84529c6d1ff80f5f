/*
 * Turns boosting and crash-zone contact into particles, a fading image, camera shake and sound.
 * The flame is polled after update, while a crash arrives as a trigger event. That event starts
 * the flash, which then fades through its own update and switches its object off.
 */
#include "gameplay/DrivingFeedback.h"

#include <algorithm>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/engine/SettingsStore.h"
#include "platform/vehicle/Vehicle.h"
#include "platform/vehicle/VehicleTable.h"
#include "state/Handover.h"
#include "state/Keys.h"

namespace patrol {

void BoostFlame::lateUpdate() {
  ParticleSystem* p = flame.get();
  VehicleController* v = VehicleController::current();
  // Set before the particle check, so lit stays current even with no flame assigned.
  lit = v && v->boosting() && !v->kinematic();
  if (!p) return;
  if (v) {
    // The tail of the body, a little above the bumper: the particles stay where they are
    // thrown, so a moving car draws a trail behind it.
    GameObject* car = v->gameObject();
    // Half the body length plus a gap: a length of 4 puts the flame 2.15 behind the car's
    // position.
    const float tail = v->row().build.length * 0.5f + 0.15f;
    p->gameObject()->setPosition(car->position() + car->rotation() * Vec3(0.f, 0.45f, -tail));
  }
  p->emitting = lit;
}

void HitFlash::Flash() {
  ++flashes;
  left = std::max(0.01f, seconds);
  gameObject()->setActive(true);
  // Replaces the alpha left by the last fade at once, at the cost of one deltaTime.
  update();
}

void HitFlash::update() {
  Image* img = gameObject()->getComponent<Image>();
  if (left <= 0.f) return;
  left = std::max(0.f, left - Engine::get().time().deltaTime);
  // Linear fade: with peak 0.55 and seconds 0.45, left 0.225 gives alpha 0.275.
  if (img) img->color.w = peak * left / std::max(0.01f, seconds);
  if (left <= 0.f) gameObject()->setActive(false);
}

void CrashFeedback::onEnable() { hitThisRun_ = false; }

void CrashFeedback::onTriggerEnter(Collider& other) {
  GameObject* zone = other.gameObject();
  // isLevelFailed rises only in levelFailed(), so hitThisRun_ blocks repeat contacts before then.
  if (!zone || zone->tag() != "Crash" || GamePlayManagerStatics::isLevelFailed || hitThisRun_) return;
  hitThisRun_ = true;
  ++hits;
  if (HitFlash* f = flash.get()) f->Flash();
  ChaseCamera::knockAll(1.f);
  // The Sound key stores 0 for on and 1 for off.
  if (Engine::get().store().getInt(keys::Sound) == 0)
    if (AudioSource* s = crunch.get()) s->play();
}

PATROL_COMPONENT(BoostFlame) {
  t.field("flame", &BoostFlame::flame);
  t.field("lit", &BoostFlame::lit);
}

PATROL_COMPONENT(HitFlash) {
  t.field("peak", &HitFlash::peak);
  t.field("seconds", &HitFlash::seconds);
  t.field("left", &HitFlash::left);
  t.field("flashes", &HitFlash::flashes);
  t.op("Flash", &HitFlash::Flash);
}

PATROL_COMPONENT(CrashFeedback) {
  t.field("flash", &CrashFeedback::flash);
  t.field("crunch", &CrashFeedback::crunch);
  t.field("hits", &CrashFeedback::hits);
}

}  // namespace patrol
