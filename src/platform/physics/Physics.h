#pragma once
// Rigid bodies and colliders on the physics world (Bullet). The world steps in the engine's
// fixed step of game time; trigger entries are recorded during the step and dispatched
// after it, once per entry, to every component of both objects (onTriggerEnter).
//
// What the game can rely on:
//   - A Rigidbody's object is moved by the physics after every fixed step; the renderer draws
//     it at the pose interpolated between the last two steps (RenderPose).
//   - Moving a dynamic body's object by hand (setPosition/setRotation) teleports the body at
//     the next step and clears its motion, like syncFromObject().
//   - setKinematic(true): the body stops at once and then follows its object's transform;
//     setKinematic(false): it falls and collides again, starting from rest.
//   - Colliders on a Rigidbody's object and on its children (not under another Rigidbody)
//     form that body's shape. Colliders without a Rigidbody above them are static.
//   - A trigger collider (isTrigger) reports an entry when a solid collider of a body (dynamic
//     or kinematic) starts to overlap it: onTriggerEnter(trigger) goes to every enabled
//     component of the body's object (and of the entering collider's object, if different),
//     then onTriggerEnter(entering collider) to every enabled component of the trigger's
//     object. Triggers on static objects and on bodies both work; two triggers never meet. Staying
//     inside reports nothing more; leaving and coming back is a new entry. A collider that is
//     switched off (setEnabled(false)) or whose object is inactive takes no part.
//   - Entries are delivered after the step that found them; one whose trigger, entering
//     collider or body has left the world by then (switched off, deactivated or destroyed by an
//     earlier handler) is dropped.
#include <string>

#include "platform/engine/Collider.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/RenderPose.h"
#include "platform/physics/Handle.h"

namespace patrol {

class Rigidbody : public Component, public RenderPose {
 public:
  float mass = 1.f;  // kg; 0 or less is read as 1
  bool isKinematic = false;
  bool useGravity = true;
  float drag = 0.f, angularDrag = 0.05f;  // fraction of speed lost per second, 0..1
  Vec3 centerOfMass{0.f};  // local

  // Kinematic: the physics no longer moves the body; it follows its object's transform.
  // Either switch clears the body's motion.
  void setKinematic(bool on);
  Vec3 velocity() const;  // m/s, world
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // rad/s, world
  void setAngularVelocity(const Vec3& v);
  // Newtons, world, through the centre of mass; acts on the next fixed step only.
  void addForce(const Vec3& force);
  // Teleport: moves the body with its object now and clears its motion.
  void syncFromObject();
  // Pose between the last two fixed steps (alpha 0: the older, 1: the newer).
  bool renderPose(float alpha, Vec3& position, Quat& rotation) const override;
  // Largest collision impulse (N s) the body took since the last call; 0 when none.
  float takeImpact();
  // Automation: setKinematic(on != 0).
  void SetKinematic(int on) { setKinematic(on != 0); }

  void onEnable() override;
  void onDisable() override;

  // The body's entry in the physics world while it takes part (the world owns the entry and
  // its Bullet body); empty or stale otherwise, and then the body keeps its own values.
  BodyHandle handle() const { return handle_; }

 private:
  friend class PhysicsWorld;
  BodyHandle handle_;
  Vec3 velocity_{0.f}, angularVelocity_{0.f};  // while there is no world body
  Vec3 pendingForce_{0.f};
  bool teleport_ = false;
  float impact_ = 0.f;
  Vec3 prevPos_{0.f}, currPos_{0.f};
  Quat prevRot_{1.f, 0.f, 0.f, 0.f}, currRot_{1.f, 0.f, 0.f, 0.f};
  bool havePose_ = false;
};

// The colliders the physics world builds shapes for; each holds its entry's handle while it
// takes part.
class WorldCollider : public Collider {
 public:
  ColliderHandle handle() const { return handle_; }

 private:
  friend class PhysicsWorld;
  ColliderHandle handle_;
};

// A box. A static one larger than 200 m across is built from triangles (a huge box shape
// makes wheel rays miss in single precision).
class BoxCollider : public WorldCollider {
 public:
  Vec3 center{0.f};      // local
  Vec3 size{1.f, 1.f, 1.f};  // local, metres
  void onEnable() override;
  void onDisable() override;
};

// Static triangle mesh ground (roads, terrain). The triangles come from a MeshSource on the
// same object (platform/engine/MeshSource.h: a RoadMesh, a MeshRenderer). Triangles longer
// than 16 m are split, so a big floor plane keeps wheel rays exact in single precision.
// The mesh is rebuilt when the source's meshVersion() changes, or after rebuild().
class MeshCollider : public WorldCollider {
 public:
  void rebuild();
  void onEnable() override;
  void onDisable() override;
};

// Counts the trigger entries its object takes part in (either side), for checks and tools.
class TriggerProbe : public Component {
 public:
  int entries = 0;
  std::string lastOther;  // path of the other collider's object in the latest entry
  void onTriggerEnter(Collider& other) override;
};

}  // namespace patrol
