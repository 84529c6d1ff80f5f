#pragma once
// Base of every scene component. The engine calls, on the main thread:
//   awake()       once, when the object is first active in the hierarchy (creation)
//   onEnable()    each time the component becomes enabled and active
//   start()       once, before the component's first update
//   fixedUpdate() every fixed step of game time (before physics)
//   update()      every frame
//   lateUpdate()  every frame, after all update work and due delayed calls/routines
//   onTriggerEnter(other) after a physics step, once per entry of this object into a trigger
//   onDisable(), onDestroy()
#include <string>

#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace patrol {

class GameObject;
class Collider;
struct TypeInfo;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject* gameObject() const { return owner_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Enabled, on an object active in the hierarchy.
  bool isActiveAndEnabled() const;

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  // The base versions note that the type has no such step, so the engine stops calling it:
  // most components (colliders, renderers, UI) have none of the three.
  virtual void fixedUpdate() { noFixedUpdate_ = true; }
  virtual void update() { noUpdate_ = true; }
  virtual void lateUpdate() { noLateUpdate_ = true; }
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // Focus of the game window (true: regained). Sent to every live component.
  virtual void onApplicationFocus(bool /*focused*/) {}

  // Registered type name ("MainMenu"); empty for unregistered components.
  const std::string& typeName() const;
  const TypeInfo* typeInfo() const;

  // Delayed call of a registered operation by name, in game time; dropped with the component.
  void invoke(const std::string& operation, float delaySeconds);
  void cancelInvoke(const std::string& operation = {});
  // Starts a timed routine owned by this component; runs until its first wait at once.
  RoutineId startRoutine(Routine r);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

  // Engine internals.
  void attach(GameObject* owner) { owner_ = owner; }
  void destroyNow();
  bool awoken_ = false, started_ = false, enabledNotified_ = false;
  bool noFixedUpdate_ = false, noUpdate_ = false, noLateUpdate_ = false;
  const TypeInfo* type_ = nullptr;

 private:
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
};

// Destroys a component at the end of the frame (a component may destroy itself this way).
void destroyComponent(Component* c);

}  // namespace patrol
