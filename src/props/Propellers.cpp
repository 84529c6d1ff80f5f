#include "props/Propellers.h"

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"

namespace patrol {

namespace {

void showObject(const Ref<GameObject>& o, bool on) {
  if (GameObject* g = o.get()) g->setActive(on);
}

// Shows the plain or the blurred propellers, and turns the blurred ones by `turn` degrees a
// second of game time (Euler, about the propeller's own axes) while the engine runs.
void runPropellers(bool engineOn, std::initializer_list<const Ref<GameObject>*> plain,
                   std::initializer_list<const Ref<GameObject>*> blurred, const Vec3& turn) {
  for (auto* p : plain) showObject(*p, !engineOn);
  for (auto* b : blurred) showObject(*b, engineOn);
  if (!engineOn) return;
  const float dt = Engine::get().time().deltaTime;
  for (auto* b : blurred)
    if (GameObject* g = b->get()) g->rotateLocal(turn * dt);
}

}  // namespace

void Plane::update() { runPropellers(engenOn, {&prop}, {&propBlured}, Vec3(1000.f, 0.f, 0.f)); }

void Blimp::update() { runPropellers(engenOn, {&prop1, &prop2}, {&prop1Blured, &prop2Blured}, Vec3(1000.f, 0.f, 0.f)); }

void Spitfire::update() { runPropellers(engenOn, {&prop}, {&propBlured}, Vec3(0.f, -1000.f, 0.f)); }

PATROL_COMPONENT(Plane) {
  t.field("prop", &Plane::prop);
  t.field("propBlured", &Plane::propBlured);
  t.field("engenOn", &Plane::engenOn);
}

PATROL_COMPONENT(Blimp) {
  t.field("prop1", &Blimp::prop1);
  t.field("prop2", &Blimp::prop2);
  t.field("prop1Blured", &Blimp::prop1Blured);
  t.field("prop2Blured", &Blimp::prop2Blured);
  t.field("engenOn", &Blimp::engenOn);
}

PATROL_COMPONENT(Spitfire) {
  t.field("prop", &Spitfire::prop);
  t.field("propBlured", &Spitfire::propBlured);
  t.field("engenOn", &Spitfire::engenOn);
}

}  // namespace patrol
