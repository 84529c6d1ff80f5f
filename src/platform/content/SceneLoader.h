#pragma once
// Scene files: JSON describing objects, their components and field values.
//
//   { "templates": { "LevelButton": { "name": "Level${n}", "components": [...] } },
//     "objects": [
//       { "name": "Canvas", "active": true, "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1],
//         "tag": "", "components": [ { "type": "Canvas" } ],
//         "children": [
//           { "use": "LevelButton", "with": { "n": 1 } },
//           { "repeat": { "var": "n", "from": 2, "to": 10 }, "object": { "use": "LevelButton" } },
//           { "repeat": { "var": "n", "from": 1, "over": {"$data": "vehicles.json", "pointer": "/vehicles"} },
//             "object": { "use": "Car" } },
//           { "include": "parts/hud.json" } ] } ] }
//
// A component field may take its value from a data file:
//   "prices": {"$data": "vehicles.json", "pointer": "/vehicles", "pluck": "price"}
//   "cars": {"$data": "vehicles.json", "pointer": "/vehicles", "each": "Cars/Car${index}"}
// ("each": one value per record of the array, ${index} its place). A "repeat" may run "over" the
// places of such an array, so a scene grows with its table.
// An object with "pick": "KEY" builds, of its children, only the one named by the game's
// choice for KEY at this load (SceneLoader::setChooser); with no choice, or one naming none of
// them, it builds them all. A reference into a child left out is null.
// Strings may hold ${var}, ${var+K}, ${var-K}, ${var*K}; a string that is only one such
// expression becomes a number. References are object paths from the scene root.
// Every error names the file, the object path and the field (ContentError).
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Scene.h"

namespace patrol {

using json = nlohmann::json;

// Arrays and objects within each other that any content file may hold: every walk over content
// checks this first, without recursion, so a deeper file never reaches a recursive step.
constexpr int kMaxContentNesting = 256;
bool nestedWithinLimit(const json& doc);

class SceneLoader {
 public:
  explicit SceneLoader(std::string contentDir) : contentDir_(std::move(contentDir)) {}
  // content/scenes/<name>.json. Throws ContentError.
  std::unique_ptr<Scene> load(const std::string& sceneName) const;
  std::unique_ptr<Scene> loadFile(const std::string& file, const std::string& sceneName) const;
  std::unique_ptr<Scene> loadJson(const json& doc, const std::string& file, const std::string& sceneName) const;
  // Builds one object spec under parent (nullptr: a new root of the active scene) at run time.
  GameObject* instantiate(const json& spec, GameObject* parent, const std::string& file = "<runtime>") const;
  // Reads and parses a content file, with the line and column of a syntax error.
  json readJson(const std::string& relOrAbsPath) const;
  const std::string& contentDir() const { return contentDir_; }
  // The game's choice for a "pick" key, asked at each load that meets it ("" for none).
  static void setChooser(const std::string& key, std::function<std::string()> choose);
  static std::string choice(const std::string& key);

 private:
  std::string contentDir_;
};

}  // namespace patrol
