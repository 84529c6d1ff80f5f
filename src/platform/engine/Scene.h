#pragma once
// Scenes and their loading. One scene is loaded at a time, by name, replacing the current
// one at the end of the frame in which the load was asked for; objects marked
// dontDestroyOnLoad move to the survivors' list and live on.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"

namespace patrol {

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  ~Scene();
  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  GameObject* addRoot(std::unique_ptr<GameObject> obj);
  std::unique_ptr<GameObject> detachRoot(GameObject* obj);
  // Object at a '/'-joined path of names from the scene root (active or not).
  GameObject* findPath(const std::string& path) const;
  void destroyAll();

 private:
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace patrol
