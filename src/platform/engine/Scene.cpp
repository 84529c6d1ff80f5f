/*
 * A scene owns its root objects through roots_, and children are reached through them. Roots enter
 * by addRoot(), leave alive by detachRoot(), or end in destroyAll(), which the destructor also
 * runs.
 */
#include "platform/engine/Scene.h"

#include "platform/engine/Engine.h"

namespace patrol {

Scene::~Scene() { destroyAll(); }

GameObject* Scene::addRoot(std::unique_ptr<GameObject> obj) {
  GameObject* o = obj.get();
  roots_.push_back(std::move(obj));
  o->attachToScene(this, true);
  if (Engine* e = Engine::current()) e->markStructureDirty();
  return o;
}

// Ownership passes to the caller; null when obj is not a root here.
std::unique_ptr<GameObject> Scene::detachRoot(GameObject* obj) {
  for (auto it = roots_.begin(); it != roots_.end(); ++it)
    if (it->get() == obj) {
      auto out = std::move(*it);
      roots_.erase(it);
      return out;
    }
  return nullptr;
}

// For "A/B" the first live root named A is taken, then its child B. There is no backtracking: a
// second root named A is not tried if the first lacks B.
GameObject* Scene::findPath(const std::string& path) const {
  size_t start = 0;
  const GameObject* cur = nullptr;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const GameObject* next = nullptr;
    if (!cur) {
      for (auto& r : roots_)
        if (r->isAlive() && r->name() == part) {
          next = r.get();
          break;
        }
    } else {
      next = cur->findChild(part);
    }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<GameObject*>(cur);
}

// destroyNow() runs on every root before any is freed, and must not add or remove roots while this
// loop walks the list.
void Scene::destroyAll() {
  for (auto& r : roots_) r->destroyNow();
  roots_.clear();
}

}  // namespace patrol
