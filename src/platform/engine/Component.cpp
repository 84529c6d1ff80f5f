/*
 * Carries out the parts of a component's life that need the engine: enable callbacks, type lookup,
 * delayed calls, routines and teardown. Timed work goes to the engine's scheduler under this
 * component's pointer, which is how destroyNow() finds it again. The enabledNotified_ flag pairs
 * each onDisable() with an earlier onEnable().
 */
#include "platform/engine/Component.h"

#include "platform/engine/ComponentTypes.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace patrol {

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // The new value is kept even when no callback is due now; for a scene still loading,
  // Engine::setScene() reads it after awake().
  if (!owner_ || !owner_->activeInHierarchy() || !awoken_) return;
  Engine::get().markStructureDirty();
  if (on && !enabledNotified_) {
    enabledNotified_ = true;
    onEnable();
  } else if (!on && enabledNotified_) {
    enabledNotified_ = false;
    onDisable();
  }
}

bool Component::isActiveAndEnabled() const { return enabled_ && isAlive() && owner_ && owner_->activeInHierarchy(); }

const TypeInfo* Component::typeInfo() const {
  // A null result is not cached, so an unregistered type is looked up again on each call.
  if (!type_) const_cast<Component*>(this)->type_ = findComponentType(std::type_index(typeid(*this)));
  return type_;
}

const std::string& Component::typeName() const {
  static const std::string none;
  const TypeInfo* t = typeInfo();
  return t ? componentTypeName(*t) : none;
}

void Component::invoke(const std::string& operation, float delaySeconds) {
  Engine& e = Engine::get();
  e.scheduler().invoke(this, operation, e.time().time + static_cast<double>(delaySeconds));
}

void Component::cancelInvoke(const std::string& operation) { Engine::get().scheduler().cancelInvoke(this, operation); }

RoutineId Component::startRoutine(Routine r) { return Engine::get().scheduler().start(this, std::move(r)); }
void Component::stopRoutine(RoutineId id) { Engine::get().scheduler().stop(id); }
void Component::stopAllRoutines() { Engine::get().scheduler().stopAll(this); }

void Component::destroyNow() {
  if (!isAlive()) return;
  if (enabledNotified_) {
    enabledNotified_ = false;
    onDisable();
  }
  // Only a component whose awake() ran gets onDestroy(); markDead() comes last so that both
  // callbacks still find it alive.
  if (awoken_) onDestroy();
  if (Engine* e = Engine::current()) {
    e->scheduler().stopAll(this);
    e->scheduler().cancelInvoke(this, {});
  }
  markDead();
}

void destroyComponent(Component* c) { Engine::get().destroy(c); }

}  // namespace patrol
