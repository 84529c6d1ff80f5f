#pragma once
// A rotating gun barrel with a flickering muzzle flash: while firing, the barrel spins and
// the flash shows for 0.05 s every `fireSpeed` seconds (game time), each time turned a
// little about the barrel axis so it never looks the same twice.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace patrol {

class GatelingGun : public Component {
 public:
  bool gunFiring = false;
  bool startGunFiring = false;  // a new firing spell starts the flash routine again
  Ref<GameObject> barrel, flash;
  float spinSpeed = 0.f;  // degrees a second about Z
  float fireSpeed = 0.f;  // seconds between flashes

  static constexpr float kFlashSeconds = 0.05f;

  void awake() override;
  void update() override;

 private:
  Routine flashRoutine();
};

}  // namespace patrol
