/*
 * Keeps the scene tree consistent: who owns a node, whether it is active, and where it is in the
 * world. Activity changes go through refreshActive(), which carries them down the tree, fires the
 * component callbacks and has the engine rebuild its cached lists. A move only marks the subtree
 * stale; world values are recomputed when read. Destruction takes two steps: destroyNow() marks
 * the subtree dead, and the memory is freed separately.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace patrol {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

// Children go before this object's own components. Left to the member order, components_ would be
// freed first, since members are destroyed in reverse of declaration.
GameObject::~GameObject() {
  // Children and components go with the object; they were notified in destroyNow().
  children_.clear();
  components_.clear();
}

std::string GameObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

GameObject* GameObject::findChild(const std::string& name) const {
  for (auto& c : children_)
    if (c->isAlive() && c->name_ == name) return c.get();
  return nullptr;
}

void GameObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  if (!inWorld_) return;  // not yet in a scene: activation happens on attach
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::refreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_ && isAlive();
  const bool changed = now != activeInHierarchy_;
  activeInHierarchy_ = now;
  Engine* e = Engine::current();
  if (changed && e) e->markStructureDirty();
  if (changed && !(e && e->activationSuspended())) {
    // By index, with the size read again each time: a callback may add a component and reallocate
    // the vector.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (!c->isAlive()) continue;
      if (now) {
        if (!c->awoken_) {
          c->awoken_ = true;
          c->awake();
        }
        // awake() may itself disable the component or deactivate this object, so both are checked
        // again here; enabledNotified_ keeps onEnable() and onDisable() in pairs.
        if (c->enabled() && !c->enabledNotified_ && activeInHierarchy_) {
          c->enabledNotified_ = true;
          c->onEnable();
        }
      } else if (c->enabledNotified_) {
        c->enabledNotified_ = false;
        c->onDisable();
      }
    }
  }
  // With the same result as before, nothing changes for the children either, so the walk stops
  // here.
  if (!changed) return;
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(activeInHierarchy_);
}

void GameObject::attachToScene(Scene* s, bool inWorld) {
  scene_ = s;
  inWorld_ = inWorld;
  for (auto& c : children_) c->attachToScene(s, inWorld);
}

void GameObject::setParent(GameObject* newParent) {
  if (newParent == parent_) return;
  // Read the world pose while the old parent is still linked; after detaching it could no longer
  // be worked out.
  const Vec3 wp = position();
  const Quat wr = rotation();
  Engine& e = Engine::get();
  std::unique_ptr<GameObject> self;
  if (parent_) {
    self = parent_->detachChild(this);
  } else if (scene_) {
    self = scene_->detachRoot(this);
  } else {
    for (auto& s : e.survivors())
      if (s.get() == this) self = nullptr;  // survivors stay roots
  }
  if (!self) return;
  markMoved();
  if (newParent) {
    parent_ = newParent;
    newParent->children_.push_back(std::move(self));
    attachToScene(newParent->scene_, newParent->inWorld_);
  } else {
    parent_ = nullptr;
    if (scene_) scene_->addRoot(std::move(self));
  }
  setPosition(wp);
  setRotation(wr);
  e.markStructureDirty();
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

GameObject* GameObject::addChild(std::unique_ptr<GameObject> child) {
  GameObject* c = child.get();
  c->parent_ = this;
  c->markMoved();
  children_.push_back(std::move(child));
  c->attachToScene(scene_, inWorld_);
  if (Engine* e = Engine::current()) e->markStructureDirty();
  if (inWorld_) c->refreshActive(activeInHierarchy_);
  return c;
}

std::unique_ptr<GameObject> GameObject::detachChild(GameObject* c) {
  for (auto it = children_.begin(); it != children_.end(); ++it)
    if (it->get() == c) {
      auto out = std::move(*it);
      children_.erase(it);
      out->parent_ = nullptr;
      out->markMoved();
      return out;
    }
  return nullptr;
}

Component* GameObject::addComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->attach(this);
  components_.push_back(std::move(c));
  if (Engine* e = Engine::current()) e->markStructureDirty();
  if (activeInHierarchy_ && !(Engine::current() && Engine::current()->activationSuspended())) {
    raw->awoken_ = true;
    raw->awake();
    if (raw->isAlive() && raw->enabled() && activeInHierarchy_ && !raw->enabledNotified_) {
      raw->enabledNotified_ = true;
      raw->onEnable();
    }
  }
  return raw;
}

void GameObject::markDontDestroyOnLoad() {
  GameObject* root = this;
  while (root->parent_) root = root->parent_;
  if (root->keepOnLoad_) return;
  Engine::get().keepOnLoad(root);
}

// Children die before their parent, and the systems are told while this object still counts as
// alive. A second call returns at once.
void GameObject::destroyNow() {
  if (!isAlive()) return;
  for (auto& ch : children_) ch->destroyNow();
  for (auto& c : components_) c->destroyNow();
  if (Engine* e = Engine::current())
    for (auto* s : e->systems()) s->objectDestroyed(*this);
  activeInHierarchy_ = false;
  inWorld_ = false;
  markDead();
}

void GameObject::removeDeadComponents() {
  std::erase_if(components_, [](const std::unique_ptr<Component>& c) { return !c->isAlive(); });
  for (auto& ch : children_) ch->removeDeadComponents();
}

// --- transform

void GameObject::markMoved() {
  if (worldStale_) return;  // everything below is already out of date
  worldStale_ = true;
  for (auto& c : children_) c->markMoved();
}

// The same arithmetic as composing the chain from the root each time, so cached and fresh
// values agree to the bit.
void GameObject::updateWorld() const {
  if (!worldStale_) return;
  const Mat4 m = glm::translate(Mat4(1.f), localPos_) * glm::mat4_cast(localRot_) * glm::scale(Mat4(1.f), localScale_);
  if (parent_) {
    // The parent must be fresh first: clearing the flag under a stale parent would break the
    // invariant that lets markMoved() stop early.
    parent_->updateWorld();
    world_ = parent_->world_ * m;
    worldRot_ = glm::normalize(parent_->worldRot_ * localRot_);
  } else {
    world_ = m;
    worldRot_ = localRot_;
  }
  worldStale_ = false;
  ++worldVersion_;
}

Mat4 GameObject::localToWorld() const {
  updateWorld();
  return world_;
}

// Needs only the parent's matrix, so this object's own may stay stale. With an unrotated parent at
// (10,0,0) scaled by 2, local (1,0,0) gives (12,0,0).
Vec3 GameObject::position() const {
  if (!parent_) return localPos_;
  parent_->updateWorld();
  return Vec3(parent_->world_ * Vec4(localPos_, 1.f));
}

Quat GameObject::rotation() const {
  updateWorld();
  return worldRot_;
}

void GameObject::setPosition(const Vec3& world) {
  if (!parent_) {
    localPos_ = world;
  } else {
    // The reverse of position(): in the example there, world (12,0,0) comes back as local (1,0,0).
    localPos_ = Vec3(glm::inverse(parent_->localToWorld()) * Vec4(world, 1.f));
  }
  markMoved();
}

void GameObject::setRotation(const Quat& world) {
  // Takes the parent's turn off from the left: with the parent at 90 degrees and 120 wanted about
  // the same axis, the local turn is 30.
  localRot_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : glm::normalize(world);
  markMoved();
}

void GameObject::rotateLocal(const Vec3& eulerDegrees) {
  localRot_ = glm::normalize(localRot_ * quatFromEuler(eulerDegrees));
  markMoved();
}

// The step follows the object's own axes but ignores its scale: turned 90 degrees about Y, a delta
// of (0,0,1) moves it by (1,0,0) in the parent's space.
void GameObject::translateLocal(const Vec3& delta) {
  localPos_ += localRot_ * delta;
  markMoved();
}

}  // namespace patrol
