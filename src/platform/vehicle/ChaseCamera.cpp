// The chase camera: follows the current vehicle's interpolated pose in lateUpdate with
// exponential smoothing in game time, so it glides the same at any frame rate and time scale.
// It keeps the vehicle in sight: a static collider between the vehicle and the camera's place
// (the outer barrier of a bend the car scrapes, a building, a parked car) pulls it in.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Scene3D.h"
#include "platform/vehicle/Vehicle.h"

namespace patrol {

namespace {


float wrapAngle(float a) {
  while (a > kPi) a -= 2.f * kPi;
  while (a < -kPi) a += 2.f * kPi;
  return a;
}

// Fraction of the way to close in dt seconds at `rate` per second.
float approach(float rate, float dt) { return 1.f - std::exp(-rate * std::max(0.f, dt)); }

}  // namespace

void ChaseCamera::onEnable() {
  dropped_ = false;
  placed_ = false;
  holding_ = true;
}

void ChaseCamera::dropTarget() {
  dropped_ = true;
  if (GameObject* o = gameObject(); o && o->parent()) o->setParent(nullptr);
}

void ChaseCamera::shakeAll(float strength) {
  Engine* e = Engine::current();
  if (!e) return;
  e->forEachObject([&](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    if (auto* c = o->getComponent<ChaseCamera>(); c && c->enabled() && c->following())
      c->shake_ = std::max(c->shake_, std::clamp(strength, 0.f, 1.f));
  });
}

void ChaseCamera::knockAll(float strength) {
  Engine* e = Engine::current();
  if (!e) return;
  e->forEachObject([&](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    if (auto* c = o->getComponent<ChaseCamera>(); c && c->enabled()) c->shake_ = std::max(c->shake_, std::clamp(strength, 0.f, 1.f));
  });
}

// A camera that has let go of the vehicle still shakes where it is: the offset of the last
// frame is taken back before the next is added, so whatever else places it keeps its place.
void ChaseCamera::shakeInPlace(float dt) {
  GameObject* self = gameObject();
  Vec3 pos = self->position() - droppedShake_;
  droppedShake_ = Vec3(0.f);
  if (shake_ > 0.001f) {
    shakeTime_ += dt;
    const float a = shake_ * 0.3f;
    droppedShake_ = self->rotation() * Vec3(a * std::sin(shakeTime_ * 41.f), a * std::sin(shakeTime_ * 57.f + 1.3f), 0.f);
    shake_ *= std::exp(-3.5f * dt);
  } else {
    shake_ = 0.f;
  }
  self->setPosition(pos + droppedShake_);
}

// The camera's place with the view kept: the ray from the vehicle's lower body to `to` against
// static colliders that stop a car (not trigger zones, not bodies); at a hit, `clearance` in
// front of it.
Vec3 ChaseCamera::keepSight(const Vec3& from, const Vec3& to) {
  sightPulled_ = false;
  PhysicsWorld* w = PhysicsWorld::instance();
  const Vec3 d = to - from;
  const float len = glm::length(d);
  if (!w || len < minDistance) return to;
  struct StaticOnly : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (!o->isStaticObject() || !o->hasContactResponse()) return false;
      return ClosestRayResultCallback::needsCollision(proxy);
    }
  };
  const btVector3 a(from.x, from.y, from.z), b(to.x, to.y, to.z);
  StaticOnly hit(a, b);
  w->dynamics().rayTest(a, b, hit);
  if (!hit.hasHit()) return to;
  sightPulled_ = true;
  const float keep = std::max(minDistance, hit.m_closestHitFraction * len - clearance);
  return from + d * (std::min(keep, len) / len);
}

void ChaseCamera::lateUpdate() {
  Engine& e = Engine::get();
  const float dt = e.time().deltaTime;
  if (dropped_) {
    shakeInPlace(dt);
    return;
  }
  VehicleController* v = VehicleController::current();
  if (!v) return;
  GameObject* car = v->gameObject();
  GameObject* self = gameObject();
  Rigidbody* rb = car->getComponent<Rigidbody>();
  Vec3 p;
  Quat q;
  if (!rb || !rb->renderPose(e.time().interpolation, p, q)) {
    p = car->position();
    q = car->rotation();
  }

  // Sit behind where the vehicle is going: its heading, blended towards the heading of its
  // travel (a slide or a drift shows as the car turned across the view), swinging round at
  // turnRate.
  const Vec3 f = forwardOf(q);
  float yaw = std::atan2(f.x, f.z);
  const Vec3 vel = rb ? rb->velocity() : Vec3(0.f);
  const float flatSpeed = std::hypot(vel.x, vel.z);
  if (flatSpeed > 2.f && vel.x * f.x + vel.z * f.z > 0.f) {
    const float travel = std::atan2(vel.x, vel.z);
    yaw = wrapAngle(yaw + wrapAngle(travel - yaw) * velocityBlend * std::clamp((flatSpeed - 2.f) / 6.f, 0.f, 1.f));
  }
  if (!placed_) {
    heading_ = yaw;
    placed_ = true;
    anchor_ = p;
  }
  if (holding_) {
    const Vec3 moved = p - anchor_;
    if (moved.x * moved.x + moved.z * moved.z < 0.25f) {
      heading_ = yaw;
      return;
    }
    holding_ = false;
  }
  // In a steady turn the smoothing alone would trail the car by yawRate / turnRate: aim that much
  // ahead, so the camera swings round with the car instead of behind it.
  const float turning = rb ? followTurn * std::clamp(rb->angularVelocity().y / std::max(0.5f, turnRate), -0.5f, 0.5f) : 0.f;
  heading_ = wrapAngle(heading_ + wrapAngle(yaw + turning - heading_) * approach(turnRate, dt));
  const Vec3 back(std::sin(heading_), 0.f, std::cos(heading_));

  // Speed and boost pull the camera back and widen the view.
  const float k = std::clamp(std::abs(v->speedKmh()) / 200.f, 0.f, 1.3f);
  pull_ += (pullBack * k - pull_) * approach(2.f, dt);
  fovExtra_ += (fovGain * k + (v->boosting() ? boostFov : 0.f) - fovExtra_) * approach(3.f, dt);
  // The moment a boost starts, a short kick of the view on top, gone in about half a second.
  if (v->boosting() && !boostSeen_) kick_ = boostKick;
  boostSeen_ = v->boosting();
  kick_ *= std::exp(-7.f * dt);

  const Vec3 desired = p - back * (distance + pull_) + Vec3(0.f, height, 0.f);
  Vec3 pos = self->position();
  pos += (desired - pos) * approach(followRate, dt);
  pos.y = std::max(pos.y, p.y + 0.6f);
  pos = keepSight(p + Vec3(0.f, sightHeight, 0.f), pos);
  // Aim a little into the bend: the look point leads by bendLead seconds of the yaw rate.
  const float yawRate = rb ? rb->angularVelocity().y : 0.f;
  lead_ += (std::clamp(yawRate * bendLead, -0.35f, 0.35f) - lead_) * approach(4.f, dt);
  const Vec3 aim(std::sin(heading_ + lead_), 0.f, std::cos(heading_ + lead_));
  const Vec3 look = p + aim * lookAhead + Vec3(0.f, lookHeight, 0.f);
  Quat rot = lookRotation(look - pos);

  // Lean into turns (yaw rate to roll), and shake after a crash.
  leanNow_ += (std::clamp(yawRate / 1.2f, -1.f, 1.f) * lean - leanNow_) * approach(3.f, dt);
  rot = rot * glm::angleAxis(glm::radians(-leanNow_), Vec3(0, 0, 1));
  Vec3 shakeOffset(0.f);
  if (shake_ > 0.001f) {
    shakeTime_ += dt;
    const float a = shake_ * 0.3f;
    shakeOffset = rot * Vec3(a * std::sin(shakeTime_ * 41.f), a * std::sin(shakeTime_ * 57.f + 1.3f), 0.f);
    shake_ *= std::exp(-3.5f * dt);
  } else {
    shake_ = 0.f;
  }
  self->setPosition(pos + shakeOffset);
  self->setRotation(rot);

  if (auto* cam = self->getComponent<Camera>()) {
    if (baseFov_ < 0.f) baseFov_ = cam->fieldOfView;
    cam->fieldOfView = baseFov_ + fovExtra_ + kick_;
  }
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(ChaseCamera) {
  t.field("distance", &ChaseCamera::distance);
  t.field("height", &ChaseCamera::height);
  t.field("lookAhead", &ChaseCamera::lookAhead);
  t.field("lookHeight", &ChaseCamera::lookHeight);
  t.field("followRate", &ChaseCamera::followRate);
  t.field("turnRate", &ChaseCamera::turnRate);
  t.field("pullBack", &ChaseCamera::pullBack);
  t.field("fovGain", &ChaseCamera::fovGain);
  t.field("boostFov", &ChaseCamera::boostFov);
  t.field("boostKick", &ChaseCamera::boostKick);
  t.field("lean", &ChaseCamera::lean);
  t.field("velocityBlend", &ChaseCamera::velocityBlend);
  t.field("bendLead", &ChaseCamera::bendLead);
  t.field("followTurn", &ChaseCamera::followTurn);
  t.field("clearance", &ChaseCamera::clearance);
  t.field("minDistance", &ChaseCamera::minDistance);
  t.field("sightHeight", &ChaseCamera::sightHeight);
  t.op("dropTarget", &ChaseCamera::dropTarget);
  t.op("switchOn", &ChaseCamera::switchOn);
  t.op("switchOff", &ChaseCamera::switchOff);
}
