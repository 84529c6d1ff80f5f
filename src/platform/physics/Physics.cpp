// Rigid bodies and colliders as components: they join the physics world while enabled on an
// active object and keep their own values while there is no world (tests without physics).
#include "platform/physics/Physics.h"

#include <btBulletDynamicsCommon.h>

#include "platform/content/Registry.h"
#include "platform/engine/GameObject.h"
#include "platform/host/Host.h"
#include "platform/physics/PhysicsWorld.h"

namespace patrol {

namespace {
// The body's Bullet body, when it is in the world and has one (a stale handle finds none).
btRigidBody* bulletBody(const Rigidbody& rb) {
  // Looked up afresh on each call and not kept, since the body may have left the world, or the
  // world may have gone, in the meantime.
  PhysicsWorld* w = PhysicsWorld::instance();
  return w ? w->existingRigidBody(rb.handle()) : nullptr;
}
}  // namespace

// Switching in either direction stops the body. Setting the value it already has returns early and
// leaves its motion alone.
void Rigidbody::setKinematic(bool on) {
  if (isKinematic == on) return;
  isKinematic = on;
  velocity_ = angularVelocity_ = Vec3(0.f);
  if (btRigidBody* b = bulletBody(*this)) {
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
  }
}

// While a Bullet body exists its own velocity is the answer, since the simulation changes it;
// velocity_ serves only without one.
Vec3 Rigidbody::velocity() const {
  if (btRigidBody* b = bulletBody(*this)) {
    const btVector3& v = b->getLinearVelocity();
    return Vec3(v.x(), v.y(), v.z());
  }
  return velocity_;
}

// For a kinematic body only velocity_ changes and Bullet is not told. The activate call wakes a
// sleeping body, which Bullet would otherwise leave at rest despite its new velocity.
void Rigidbody::setVelocity(const Vec3& v) {
  velocity_ = v;
  if (btRigidBody* b = bulletBody(*this); b && !isKinematic) {
    b->setLinearVelocity(btVector3(v.x, v.y, v.z));
    b->activate(true);
  }
}

Vec3 Rigidbody::angularVelocity() const {
  if (btRigidBody* b = bulletBody(*this)) {
    const btVector3& v = b->getAngularVelocity();
    return Vec3(v.x(), v.y(), v.z());
  }
  return angularVelocity_;
}

void Rigidbody::setAngularVelocity(const Vec3& v) {
  angularVelocity_ = v;
  if (btRigidBody* b = bulletBody(*this); b && !isKinematic) {
    b->setAngularVelocity(btVector3(v.x, v.y, v.z));
    b->activate(true);
  }
}

// Only adds to a sum: (1, 0, 0) and then (0, 2, 0) add (1, 2, 0) to what is pending.
void Rigidbody::addForce(const Vec3& force) { pendingForce_ += force; }

// Both ends of the interpolation are set to the object's pose, so renderPose does not sweep the
// body across the jump. The velocities are dropped too, in the fields and in Bullet.
void Rigidbody::syncFromObject() {
  teleport_ = true;
  velocity_ = angularVelocity_ = Vec3(0.f);
  if (GameObject* o = gameObject()) {
    prevPos_ = currPos_ = o->position();
    prevRot_ = currRot_ = o->rotation();
  }
  if (btRigidBody* b = bulletBody(*this)) {
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
  }
}

bool Rigidbody::renderPose(float alpha, Vec3& position, Quat& rotation) const {
  GameObject* o = gameObject();
  if (!o || !havePose_) return false;
  // Moved by hand since the last step (a teleport, a kinematic move): draw it where it is.
  if (o->position() != currPos_ || o->rotation() != currRot_) return false;
  const float t = clamp01(alpha);
  // With x going from 2 to 4 and alpha 0.25 this gives 2.5. The clamp holds an alpha above 1 at
  // the current pose and not past it.
  position = prevPos_ + (currPos_ - prevPos_) * t;
  rotation = slerpClamped(prevRot_, currRot_, t);
  return true;
}

// Reading resets the value, so an impact is handed out once.
float Rigidbody::takeImpact() {
  const float v = impact_;
  impact_ = 0.f;
  return v;
}

void Rigidbody::onEnable() {
  if (auto* w = PhysicsWorld::instance()) w->add(*this);
}
void Rigidbody::onDisable() {
  if (auto* w = PhysicsWorld::instance()) w->remove(*this);
  havePose_ = false;
}

void BoxCollider::onEnable() {
  if (auto* w = PhysicsWorld::instance()) w->add(*this);
}
void BoxCollider::onDisable() {
  if (auto* w = PhysicsWorld::instance()) w->remove(*this);
}

void MeshCollider::rebuild() {
  if (auto* w = PhysicsWorld::instance()) w->rebuild(*this);
}
void MeshCollider::onEnable() {
  if (auto* w = PhysicsWorld::instance()) w->add(*this);
}
void MeshCollider::onDisable() {
  if (auto* w = PhysicsWorld::instance()) w->remove(*this);
}

// Counts calls, so a collider that enters twice counts twice. The path is kept as text and stays
// readable after the other object is gone.
void TriggerProbe::onTriggerEnter(Collider& other) {
  ++entries;
  lastOther = other.gameObject() ? other.gameObject()->path() : std::string();
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(Rigidbody) {
  t.field("mass", &Rigidbody::mass);
  t.field("isKinematic", &Rigidbody::isKinematic);
  t.field("useGravity", &Rigidbody::useGravity);
  t.field("drag", &Rigidbody::drag);
  t.field("angularDrag", &Rigidbody::angularDrag);
  t.field("centerOfMass", &Rigidbody::centerOfMass);
  t.op("SetKinematic", &Rigidbody::SetKinematic);
}

PATROL_COMPONENT(TriggerProbe) {
  t.field("entries", &TriggerProbe::entries);
  t.field("lastOther", &TriggerProbe::lastOther);
}

PATROL_COMPONENT(BoxCollider) {
  // The plain expression has the base class's member type; the cast makes it a member of
  // BoxCollider, like the other fields here.
  t.field("isTrigger", static_cast<bool BoxCollider::*>(&Collider::isTrigger));
  t.field("center", &BoxCollider::center);
  t.field("size", &BoxCollider::size);
}

PATROL_COMPONENT(MeshCollider) { t.field("isTrigger", static_cast<bool MeshCollider::*>(&Collider::isTrigger)); }

// Physics runs in every mode, headless too: it is part of the game's rules.
PATROL_HOST_INIT(physics) {
  Plugin p;
  // Must match an entry of Host::startOrder, or Host::plugins throws. It stands sixth there, after
  // render and before audio.
  p.name = "physics";
  p.start = [](Engine& e, const HostOptions&) { PhysicsWorld::install(e); };
  p.stop = [](Engine& e) { PhysicsWorld::uninstall(e); };
  Host::get().addPlugin(std::move(p));
}
