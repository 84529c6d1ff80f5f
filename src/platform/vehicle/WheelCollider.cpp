// Raycast wheels for code-driven cars: each WheelCollider adds one wheel to its body's
// raycast vehicle (made again with the body) and passes its torques and steer angle on before
// every physics step.
#include "platform/vehicle/WheelCollider.h"

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <cmath>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

namespace patrol {

namespace {

btRaycastVehicle* vehicleOf(Rigidbody* rb, bool create) {
  PhysicsWorld* w = PhysicsWorld::instance();
  // fixedUpdate passes create as true, while the pose, contact, rpm and disable paths pass false
  // and treat a null vehicle as having no wheel yet.
  return w && rb ? w->raycastVehicle(*rb, create) : nullptr;
}
}  // namespace

// Searches from the wheel's own object upwards, so the nearest Rigidbody wins; null when no
// ancestor has one.
Rigidbody* WheelCollider::body() const {
  for (GameObject* o = gameObject(); o; o = o->parent())
    if (auto* rb = o->getComponent<Rigidbody>()) return rb;
  return nullptr;
}

// A wheel is added when the body's vehicle is a different one or the stored index no longer fits
// it. Suspension and grip values are copied at that moment, so later edits to those fields wait
// for the next add, while torques and steering are passed on every step.
void WheelCollider::fixedUpdate() {
  Rigidbody* rb = body();
  btRaycastVehicle* v = vehicleOf(rb, true);
  if (!v) return;
  if (v != vehicle_ || wheel_ < 0 || wheel_ >= v->getNumWheels()) {
    // Hang the wheel from this object's place on the body (chassis space is centred on the
    // body's centre of mass).
    GameObject* carObj = rb->gameObject();
    const Mat4 rel = glm::inverse(carObj->localToWorld()) * gameObject()->localToWorld();
    // For example, a wheel at (0.8, 0.3, 1.2) on a body with its centre of mass at (0, 0.5, 0)
    // hangs at (0.8, -0.2, 1.2).
    const Vec3 at = Vec3(rel[3]) - rb->centerOfMass;
    btRaycastVehicle::btVehicleTuning tune;
    tune.m_suspensionStiffness = suspensionSpring;
    // Bullet takes absolute damping, and critical damping is 2 * sqrt(stiffness): the default 0.4
    // with stiffness 30 gives about 4.4 here and 5.7 for rebound.
    tune.m_suspensionCompression = suspensionDamper * 2.f * std::sqrt(suspensionSpring);
    tune.m_suspensionDamping = suspensionDamper * 2.f * std::sqrt(suspensionSpring) * 1.3f;
    tune.m_maxSuspensionTravelCm = suspensionDistance * 100.f;
    tune.m_frictionSlip = grip;
    // Caps each wheel's suspension force at four times the body's weight.
    tune.m_maxSuspensionForce = std::max(1.f, rb->mass) * 9.81f * 4.f;
    // Bullet takes forward as up cross axle, so the -X axle makes the wheel roll along +Z.
    btWheelInfo& wi = v->addWheel(btVector3(at.x, at.y, at.z), btVector3(0, -1, 0), btVector3(-1, 0, 0), suspensionDistance, radius,
                                  tune, at.z > 0.f);
    wi.m_rollInfluence = 0.1f;
    vehicle_ = v;
    wheel_ = v->getNumWheels() - 1;
  }
  const float dt = Engine::get().time().deltaTime;
  v->applyEngineForce(radius > 0.f ? motorTorque / radius : 0.f, wheel_);
  // Bullet's brake value is an impulse limit per step, not a force, hence the factor dt.
  v->setBrake(radius > 0.f ? std::abs(brakeTorque) / radius * dt : 0.f, wheel_);
  v->setSteeringValue(steerAngle * kPi / 180.f, wheel_);
  // A sleeping body would ignore the engine force.
  if (motorTorque != 0.f) v->getRigidBody()->activate(true);
}

void WheelCollider::onDisable() {
  // The wheel stays on the Bullet vehicle but does nothing more.
  if (btRaycastVehicle* v = vehicleOf(body(), false); v && v == vehicle_ && wheel_ >= 0 && wheel_ < v->getNumWheels()) {
    // Bullet keeps the last force it was given, so without this a disabled wheel would go on
    // driving or braking.
    v->applyEngineForce(0.f, wheel_);
    v->setBrake(0.f, wheel_);
  }
}

// Falls back to the object's own pose until the wheel is on the current vehicle.
void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
  position = gameObject()->position();
  rotation = gameObject()->rotation();
  btRaycastVehicle* v = vehicleOf(body(), false);
  if (!v || v != vehicle_ || wheel_ < 0 || wheel_ >= v->getNumWheels()) return;
  v->updateWheelTransform(wheel_, false);
  const btTransform& t = v->getWheelInfo(wheel_).m_worldTransform;
  const btVector3& p = t.getOrigin();
  const btQuaternion q = t.getRotation();
  position = Vec3(p.x(), p.y(), p.z());
  // Bullet stores w last, but this constructor takes it first.
  rotation = glm::normalize(Quat(q.w(), q.x(), q.y(), q.z()));
}

bool WheelCollider::isGrounded() const {
  btRaycastVehicle* v = vehicleOf(body(), false);
  return v && v == vehicle_ && wheel_ >= 0 && wheel_ < v->getNumWheels() && v->getWheelInfo(wheel_).m_raycastInfo.m_isInContact;
}

float WheelCollider::rpm() const {
  btRaycastVehicle* v = vehicleOf(body(), false);
  if (!v || v != vehicle_ || wheel_ < 0 || wheel_ >= v->getNumWheels()) return 0.f;
  const float dt = Engine::get().time().fixedDeltaTime;
  // m_deltaRotation is radians turned in one step: 0.5 at 1/60 s is 30 rad/s, about 286 rpm.
  return v->getWheelInfo(wheel_).m_deltaRotation / dt * 60.f / (2.f * kPi);
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(WheelCollider) {
  t.field("radius", &WheelCollider::radius);
  t.field("suspensionDistance", &WheelCollider::suspensionDistance);
  t.field("suspensionSpring", &WheelCollider::suspensionSpring);
  t.field("suspensionDamper", &WheelCollider::suspensionDamper);
  t.field("grip", &WheelCollider::grip);
  t.field("motorTorque", &WheelCollider::motorTorque);
  t.field("brakeTorque", &WheelCollider::brakeTorque);
  t.field("steerAngle", &WheelCollider::steerAngle);
}
