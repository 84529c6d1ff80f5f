#pragma once
// The physics world of the loaded scene, as an engine system. Platform modules (the vehicle
// package) reach the Bullet objects through it; game code uses Physics.h only.
//
// Frame stages (all main thread, game time):
//   fixedStep(dt)     after every fixedUpdate(): bring new, changed and removed bodies and
//                     colliders into the world, step it in sub-steps of at most 1/60 s, write
//                     the bodies' poses to their objects, record impacts and trigger entries
//   afterFixedStep()  dispatch the recorded trigger entries (onTriggerEnter)
//   sceneWillUnload   the world and every Bullet object in it go; components that live on
//                     (survivors) are put back into the next scene's world when it first steps
//
// Bodies and colliders join when their component is enabled on an active object and leave when
// it is disabled, its object deactivated or destroyed; Bullet objects are made lazily, so the
// order of components and children on an object does not matter.
//
// Ownership: the world owns an entry for every body and collider taking part, with its Bullet
// objects, and hands the component a handle (Handle.h). Everything the world keeps about a body
// (a collider's owner, a recorded trigger entry, a Bullet body's back link) is a handle too, so
// finding a body is one table look-up, and a body that has left is noticed, never followed.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/physics/Handle.h"
#include "platform/physics/Physics.h"

class btCollisionObject;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btRaycastVehicle;

namespace patrol {

class PhysicsWorld final : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;

  // The installed world system, or nullptr (no physics: components keep their own values).
  static PhysicsWorld* instance();
  // Creates the world system and hooks it into the engine (once; later calls return it, hooked
  // into `e` if it was made for an engine that has gone). The physics module owns it until
  // uninstall().
  static PhysicsWorld& install(Engine& e);
  static void uninstall(Engine& e);

  // Called by the components (onEnable / onDisable): the component's handle is set on joining
  // and goes stale on leaving.
  void add(Rigidbody& rb);
  void remove(Rigidbody& rb);
  void add(WorldCollider& c);
  void remove(WorldCollider& c);
  // A mesh collider's triangles changed.
  void rebuild(WorldCollider& c);

  // Whether a handle names a body or collider in this world now (false once it has left).
  bool contains(BodyHandle h) const;
  bool contains(ColliderHandle h) const;
  // The component of a handle, or nullptr for a stale one.
  Rigidbody* body(BodyHandle h) const;
  WorldCollider* collider(ColliderHandle h) const;
  // The body a collider belongs to (empty for a static collider or a stale handle). Known
  // after the first step that saw both.
  BodyHandle ownerOf(ColliderHandle h) const;
  std::size_t bodyCount() const;
  std::size_t colliderCount() const;

  // --- for the vehicle package
  btDiscreteDynamicsWorld& dynamics();
  // The Bullet body of a body in the world, made now if needed; nullptr for a stale handle.
  btRigidBody* rigidBody(BodyHandle h);
  btRigidBody* rigidBody(Rigidbody& rb) { return rigidBody(rb.handle()); }
  // The Bullet body if it has been made already (nullptr otherwise or for a stale handle).
  btRigidBody* existingRigidBody(BodyHandle h) const;
  // The raycast vehicle on a body: made with the body's Bullet body (no wheels yet) when
  // create is true, gone with it. Valid until the body leaves the world: ask every step.
  btRaycastVehicle* raycastVehicle(BodyHandle h, bool create);
  btRaycastVehicle* raycastVehicle(Rigidbody& rb, bool create) { return raycastVehicle(rb.handle(), create); }
  // The handle of the body a Bullet object belongs to (empty for static ground); like every
  // handle, it is stale once the body has left the world.
  static BodyHandle handleOf(const btCollisionObject& o);
  // Whole physics steps taken since the world system was made.
  std::int64_t steps() const;
  // Wall time spent inside Bullet's own steps since the world system was made, seconds (what
  // the benchmarks set a frame's cost against).
  double bulletSeconds() const;

  // --- EngineSystem
  void fixedStep(float dt) override;
  void afterFixedStep() override;
  void sceneWillUnload(Scene&) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace patrol
