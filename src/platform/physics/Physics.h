#pragma once
// Rigid bodies and colliders on the physics world (Bullet). The world steps in the engine's
// fixed step of game time; trigger entries are recorded during the step and dispatched
// after it, once per entry, to every component of both objects (onTriggerEnter).
#include "platform/engine/Collider.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/RenderPose.h"

namespace patrol {

class Rigidbody : public Component, public RenderPose {
 public:
  float mass = 1.f;  // kg
  bool isKinematic = false;
  bool useGravity = true;
  float drag = 0.f, angularDrag = 0.05f;
  Vec3 centerOfMass{0.f};  // local

  // Kinematic: the physics no longer moves the body; it follows its object's transform.
  void setKinematic(bool on);
  Vec3 velocity() const;
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;
  void setAngularVelocity(const Vec3& v);
  void addForce(const Vec3& force);  // newtons, world
  // Teleport: moves the body with its object now and clears its motion.
  void syncFromObject();
  bool renderPose(float alpha, Vec3& position, Quat& rotation) const override;

  // Owned by the physics world.
  void* body = nullptr;

 private:
  Vec3 velocity_{0.f}, angularVelocity_{0.f};
};

class BoxCollider : public Collider {
 public:
  Vec3 center{0.f};      // local
  Vec3 size{1.f, 1.f, 1.f};  // local, metres
};

// Static triangle mesh ground (roads, terrain). The mesh comes from a MeshSource on the same object.
class MeshCollider : public Collider {};

}  // namespace patrol
