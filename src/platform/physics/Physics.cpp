// Rigid bodies and colliders: component registration and the parts that work without a world.
#include "platform/physics/Physics.h"

#include "platform/content/Registry.h"
#include "platform/engine/GameObject.h"

namespace patrol {

void Rigidbody::setKinematic(bool on) { isKinematic = on; }
Vec3 Rigidbody::velocity() const { return velocity_; }
void Rigidbody::setVelocity(const Vec3& v) { velocity_ = v; }
Vec3 Rigidbody::angularVelocity() const { return angularVelocity_; }
void Rigidbody::setAngularVelocity(const Vec3& v) { angularVelocity_ = v; }
void Rigidbody::addForce(const Vec3&) {}
void Rigidbody::syncFromObject() {
  velocity_ = Vec3(0.f);
  angularVelocity_ = Vec3(0.f);
}
bool Rigidbody::renderPose(float, Vec3&, Quat&) const { return false; }

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(Rigidbody) {
  t.field("mass", &Rigidbody::mass);
  t.field("isKinematic", &Rigidbody::isKinematic);
  t.field("useGravity", &Rigidbody::useGravity);
  t.field("drag", &Rigidbody::drag);
  t.field("angularDrag", &Rigidbody::angularDrag);
  t.field("centerOfMass", &Rigidbody::centerOfMass);
}

PATROL_COMPONENT(BoxCollider) {
  t.field("isTrigger", static_cast<bool BoxCollider::*>(&Collider::isTrigger));
  t.field("center", &BoxCollider::center);
  t.field("size", &BoxCollider::size);
}

PATROL_COMPONENT(MeshCollider) { t.field("isTrigger", static_cast<bool MeshCollider::*>(&Collider::isTrigger)); }
