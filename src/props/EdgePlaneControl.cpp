/*
 * Reads the keys each frame and applies them twice: directly as turns of the plane, and as eased
 * angles that pose the five control surfaces. start() must record the neutral rotations first,
 * because each pose is built from them. The propeller step runs before the steering, so the plane
 * advances along the heading left by the previous frame. Objects that are not assigned are
 * skipped, and the rest keep working.
 */
#include "props/EdgePlaneControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"

namespace patrol {

namespace {

void setActive(const Ref<GameObject>& o, bool on) {
  if (GameObject* g = o.get()) g->setActive(on);
}

// One surface's deflection: towards the stop while its key is held (sign +1 or -1, 0 when
// none), back towards neutral at the same rate when released.
float deflect(float angle, int sign, float dt) {
  // A frame of 0.02 s gives a step of 2 degrees, so full deflection from neutral takes 0.38 s.
  const float step = EdgePlaneControl::kSurfaceRate * dt;
  if (sign != 0) return std::clamp(angle + static_cast<float>(sign) * step, -EdgePlaneControl::kStop, EdgePlaneControl::kStop);
  // Landing on exactly 0 within the last step prevents swinging about neutral: 1.5 less a step of
  // 2 would give -0.5.
  if (std::abs(angle) <= step) return 0.f;
  return angle - std::copysign(step, angle);
}

void logAngle(const char* surface, float angle) {
  char line[96];
  std::snprintf(line, sizeof line, "EdgePlaneControl: %s at %.1f degrees", surface, angle);
  Engine::get().log().debug(line);
}

}  // namespace

void EdgePlaneControl::start() {
  // The order must match the list in poseSurfaces(), as neutral_ is matched by index. A missing
  // surface gets the identity rotation to fill its slot.
  const Ref<GameObject>* surfaces[5] = {&WingFR, &WingFL, &WingBR, &WingBL, &tail};
  for (int i = 0; i < 5; ++i) neutral_[i] = surfaces[i]->get() ? surfaces[i]->get()->localRotation() : Quat(1.f, 0.f, 0.f, 0.f);
}

void EdgePlaneControl::update() {
  const float dt = Engine::get().time().deltaTime;
  runPropeller(dt);
  fly(dt);
  if (Engine::get().input().getKeyDown("s")) {
    // Uses the flag before it flips, so object and flag end up in the same state.
    setActive(smoke, !smokeIsOn);
    smokeIsOn = !smokeIsOn;
  }
}

void EdgePlaneControl::runPropeller(float dt) {
  // Both models are set each frame, so changing propRunning at any time swaps them. When it is off
  // the plane stops advancing but can still be turned.
  setActive(propOff, !propRunning);
  setActive(propOn, propRunning);
  if (!propRunning) return;
  if (GameObject* p = propOn.get()) p->rotateLocal(Vec3(0.f, 5000.f * dt, 0.f));
  if (GameObject* p = plane.get()) p->translateLocal(Vec3(0.f, 0.f, kSpeed * dt));
}

void EdgePlaneControl::fly(float dt) {
  const Input& in = Engine::get().input();
  GameObject* p = plane.get();
  const float turn = kTurnRate * dt;
  struct Key {
    const char* name;
    Vec3 planeTurn;
  };
  // Opposite keys are neighbours and turn about the same local axis, so holding both cancels out.
  const Key keys[] = {{"up", {turn, 0, 0}},     {"down", {-turn, 0, 0}}, {"left", {0, 0, turn}},
                      {"right", {0, 0, -turn}}, {"a", {0, -turn, 0}},    {"d", {0, turn, 0}}};
  for (const Key& k : keys)
    if (in.getKey(k.name) && p) p->rotateLocal(k.planeTurn);
  // Each sign is 1, -1 or 0; with both keys held it is 0 and the surface returns to neutral.
  const int pitch = (in.getKey("up") ? 1 : 0) - (in.getKey("down") ? 1 : 0);
  const int roll = (in.getKey("left") ? 1 : 0) - (in.getKey("right") ? 1 : 0);
  const int yaw = (in.getKey("d") ? 1 : 0) - (in.getKey("a") ? 1 : 0);
  elevatorAngle = deflect(elevatorAngle, pitch, dt);
  aileronAngle = deflect(aileronAngle, roll, dt);
  rudderAngle = deflect(rudderAngle, yaw, dt);
  // The angle is logged on each frame a key is held, after this frame's deflection is applied.
  if (in.getKey("up") || in.getKey("down")) logAngle("elevators", elevatorAngle);
  if (in.getKey("left") || in.getKey("right")) logAngle("ailerons", aileronAngle);
  if (in.getKey("a") || in.getKey("d")) logAngle("rudder", rudderAngle);
  poseSurfaces();
}

void EdgePlaneControl::poseSurfaces() {
  const Ref<GameObject>* surfaces[5] = {&WingFR, &WingFL, &WingBR, &WingBL, &tail};
  const Vec3 turn[5] = {
      {aileronAngle, 0, 0}, {-aileronAngle, 0, 0}, {elevatorAngle, 0, 0}, {elevatorAngle, 0, 0}, {0, rudderAngle, 0}};
  // Starting from the neutral rotation each time keeps errors from building up, and multiplying on
  // the right deflects about the surface's own axes. An aileron angle of 10 turns WingFR by 10 and
  // WingFL by -10.
  for (int i = 0; i < 5; ++i)
    if (GameObject* g = surfaces[i]->get()) g->setLocalRotation(neutral_[i] * quatFromEuler(turn[i]));
}

PATROL_COMPONENT(EdgePlaneControl) {
  t.field("propRunning", &EdgePlaneControl::propRunning);
  t.field("smokeIsOn", &EdgePlaneControl::smokeIsOn);
  t.field("propOff", &EdgePlaneControl::propOff);
  t.field("propOn", &EdgePlaneControl::propOn);
  t.field("smoke", &EdgePlaneControl::smoke);
  t.field("WingFR", &EdgePlaneControl::WingFR);
  t.field("WingFL", &EdgePlaneControl::WingFL);
  t.field("WingBR", &EdgePlaneControl::WingBR);
  t.field("WingBL", &EdgePlaneControl::WingBL);
  t.field("tail", &EdgePlaneControl::tail);
  t.field("plane", &EdgePlaneControl::plane);
  // The angles are registered but neutral_ is not; start() reads it from the surfaces.
  t.field("elevatorAngle", &EdgePlaneControl::elevatorAngle);
  t.field("aileronAngle", &EdgePlaneControl::aileronAngle);
  t.field("rudderAngle", &EdgePlaneControl::rudderAngle);
}

}  // namespace patrol
