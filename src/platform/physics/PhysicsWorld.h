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
#include <cstdint>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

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
  // into `e` if it was made for an engine that has gone).
  static PhysicsWorld& install(Engine& e);
  static void uninstall(Engine& e);

  // Called by the components (onEnable / onDisable).
  void add(Rigidbody& rb);
  void remove(Rigidbody& rb);
  void add(Collider& c);
  void remove(Collider& c);
  // A mesh collider's triangles changed.
  void rebuild(Collider& c);

  // --- for the vehicle package
  btDiscreteDynamicsWorld& dynamics();
  // The Bullet body of a registered Rigidbody, made now if needed; nullptr if not registered.
  btRigidBody* rigidBody(Rigidbody& rb);
  // The raycast vehicle on a body: made with the body's Bullet body (no wheels yet) when
  // create is true, gone with it. Valid until the body leaves the world: ask every step.
  btRaycastVehicle* raycastVehicle(Rigidbody& rb, bool create);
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
