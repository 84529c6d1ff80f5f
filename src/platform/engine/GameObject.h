#pragma once
// A node of the scene tree: name, tag, active flag, transform, children and components.
// Objects are owned by their parent (or by the scene for roots); destruction is deferred
// to the end of the frame (Engine::destroy).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace patrol {

class Component;
class Scene;

class GameObject final : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  // --- identity
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  // Path of names from the scene root, joined by '/'.
  std::string path() const;

  // --- activity. activeInHierarchy is cached and updated on every change.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool on);

  // --- hierarchy
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  GameObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  GameObject* findChild(const std::string& name) const;
  // Re-parent, keeping the world pose. nullptr detaches to a scene root.
  void setParent(GameObject* newParent);
  GameObject* addChild(std::unique_ptr<GameObject> child);
  Scene* scene() const { return scene_; }

  // --- transform: local values relative to the parent; world values computed on demand and
  // kept until this object or one above it moves (a move marks the subtree below it).
  const Vec3& localPosition() const { return localPos_; }
  const Quat& localRotation() const { return localRot_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p) {
    localPos_ = p;
    markMoved();
  }
  void setLocalRotation(const Quat& q) {
    localRot_ = glm::normalize(q);
    markMoved();
  }
  void setLocalScale(const Vec3& s) {
    localScale_ = s;
    markMoved();
  }
  Vec3 position() const;
  Quat rotation() const;
  void setPosition(const Vec3& world);
  void setRotation(const Quat& world);
  Mat4 localToWorld() const;
  // Changes whenever the world transform may have changed (a cheap way to notice a move).
  std::uint64_t worldVersion() const {
    updateWorld();
    return worldVersion_;
  }
  // Rotate by Euler degrees about the object's own axes.
  void rotateLocal(const Vec3& eulerDegrees);
  void translateLocal(const Vec3& delta);

  // --- components
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = true) const;
  template <class T, class... Args>
  T* addComponent(Args&&... args);
  Component* addComponent(std::unique_ptr<Component> c);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  bool dontDestroyOnLoad() const { return keepOnLoad_; }
  void markDontDestroyOnLoad();

  // Engine internals.
  void attachToScene(Scene* s, bool inWorld);
  bool inWorld() const { return inWorld_; }
  void setKeepOnLoadFlag() { keepOnLoad_ = true; }
  void refreshActivation() { refreshActive(parent_ ? parent_->activeInHierarchy_ : true); }
  void destroyNow();  // recursive; marks everything dead
  void removeDeadComponents();
  std::unique_ptr<GameObject> detachChild(GameObject* c);

 private:
  friend class Component;
  void refreshActive(bool parentActive);
  // The cached world transform of this object and everything below it is out of date.
  // Invariant: below an out-of-date object, everything is out of date too.
  void markMoved();
  void updateWorld() const;

  std::string name_, tag_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // false until attached to a scene
  bool keepOnLoad_ = false;
  bool inWorld_ = false;  // in the loaded scene or among the survivors
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPos_{0.f};
  Quat localRot_{1.f, 0.f, 0.f, 0.f};
  Vec3 localScale_{1.f};
  mutable bool worldStale_ = true;
  mutable std::uint64_t worldVersion_ = 0;
  mutable Mat4 world_{1.f};
  mutable Quat worldRot_{1.f, 0.f, 0.f, 0.f};
};

}  // namespace patrol

#include "platform/engine/Component.h"

namespace patrol {
template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
  return static_cast<T*>(addComponent(std::make_unique<T>(std::forward<Args>(args)...)));
}
template <class T>
T* GameObject::getComponent() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && c->isAlive()) return t;
  return nullptr;
}
template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  auto walk = [&](auto& self, const GameObject* o) -> void {
    if (!includeInactive && !o->activeInHierarchy()) return;
    for (auto& c : o->components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->isAlive()) out.push_back(t);
    for (auto& ch : o->children_) self(self, ch.get());
  };
  walk(walk, this);
  return out;
}
}  // namespace patrol
