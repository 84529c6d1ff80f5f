// A vehicle's sounds: child objects with AudioSources under "VehicleSounds", made only while
// the sound gate is open ("Sound" reads 0 and the scene is "FinalScene"). Clips are the audio
// backend's synthesized ones: "engine" (looping), "gear", "boost", "crunch", "tyre" (looping)
// and "siren" (looping, police vehicles).
#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/vehicle/Vehicle.h"
#include "platform/vehicle/VehicleTable.h"

namespace patrol {

namespace {

constexpr const char* kContainer = "VehicleSounds";

GameObject* container(const GameObject* vehicle) { return vehicle ? vehicle->findChild(kContainer) : nullptr; }

AudioSource* source(const GameObject* vehicle, const char* name) {
  GameObject* c = container(vehicle);
  GameObject* o = c ? c->findChild(name) : nullptr;
  return o ? o->getComponent<AudioSource>() : nullptr;
}

}  // namespace

AudioSource* VehicleController::engineSound() const { return source(gameObject(), "EngineSound"); }

void VehicleController::recreateSounds() {
  GameObject* o = gameObject();
  if (!o) return;
  // The old sources fall silent now and go at the end of the frame.
  if (GameObject* old = container(o)) {
    old->setName("(old) VehicleSounds");
    old->setActive(false);
    Engine::get().destroy(old);
  }
  if (!soundAllowed()) return;
  GameObject* c = Engine::get().createObject(kContainer, o);
  auto add = [&](const char* name, const char* clip, bool loop, float volume) {
    GameObject* s = Engine::get().createObject(name, c);
    auto* a = s->addComponent<AudioSource>();
    a->clip.name = clip;
    a->loop = loop;
    a->volume = volume;
    return a;
  };
  add("EngineSound", "engine", true, 0.f)->play();
  add("GearSound", "gear", false, 0.5f);
  add("BoostSound", "boost", false, 0.7f);
  add("CrunchSound", "crunch", false, 0.9f);
  add("TyreSound", "tyre", true, 0.f)->play();
  if (row().police) add("SirenSound", "siren", true, 0.6f);
  sirenSounding_ = false;
  updateSounds();
}

void VehicleController::playEffect(const char* child) {
  if (!soundAllowed()) return;
  if (AudioSource* a = source(gameObject(), child)) a->play();
}

// Engine tone: pitch between the bounds with engine speed, volume up with throttle but never
// above maxEngineVolume (bounds of 0 silence it). Tyres hiss with slip; the siren follows
// its switch. Everything is silent while the gate is shut.
void VehicleController::updateSounds() {
  GameObject* o = gameObject();
  if (!container(o)) return;
  const bool allowed = soundAllowed();
  if (AudioSource* e = source(o, "EngineSound")) {
    const float lo = std::min(minEnginePitch, maxEnginePitch), hi = std::max(minEnginePitch, maxEnginePitch);
    e->pitch = std::max(0.01f, lo + (hi - lo) * rpm_);
    const float top = std::max(0.f, maxEngineVolume);
    const float bottom = std::clamp(minEngineVolume, 0.f, top);
    e->volume = allowed ? std::clamp(bottom + (top - bottom) * (0.35f + 0.65f * throttle_), 0.f, top) : 0.f;
  }
  if (AudioSource* t = source(o, "TyreSound")) t->volume = allowed ? 0.6f * tyreSlip_ : 0.f;
  if (AudioSource* s = source(o, "SirenSound")) {
    const bool want = allowed && sirenOn;
    if (want != sirenSounding_) {
      sirenSounding_ = want;
      if (want) s->play();
      else s->stop();
    }
  }
}

}  // namespace patrol
