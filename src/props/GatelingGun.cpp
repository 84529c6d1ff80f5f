#include "props/GatelingGun.h"

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"

namespace patrol {

void GatelingGun::awake() { startRoutine(flashRoutine()); }

void GatelingGun::update() {
  if (gunFiring) {
    if (GameObject* b = barrel.get()) b->rotateLocal(Vec3(0.f, 0.f, spinSpeed * Engine::get().time().deltaTime));
    if (startGunFiring) {
      startRoutine(flashRoutine());
      startGunFiring = false;
    }
  } else {
    startGunFiring = true;
  }
}

// One flash, then the next copy after `fireSpeed`; a copy that finds the gun silent ends
// the chain (the next firing spell starts a new one from update()).
Routine GatelingGun::flashRoutine() {
  if (!gunFiring) co_return;
  if (GameObject* f = flash.get()) {
    f->rotateLocal(Vec3(0.f, 0.f, -200.f));
    f->setActive(true);
  }
  co_await WaitForSeconds{kFlashSeconds};
  if (GameObject* f = flash.get()) f->setActive(false);
  co_await WaitForSeconds{fireSpeed};
  startRoutine(flashRoutine());
}

PATROL_COMPONENT(GatelingGun) {
  t.field("gunFiring", &GatelingGun::gunFiring);
  t.field("startGunFiring", &GatelingGun::startGunFiring);
  t.field("barrel", &GatelingGun::barrel);
  t.field("flash", &GatelingGun::flash);
  t.field("spinSpeed", &GatelingGun::spinSpeed);
  t.field("fireSpeed", &GatelingGun::fireSpeed);
}

}  // namespace patrol
