#pragma once
// Shared bits of the menu tests: start a run in a scene with a seeded store, and read the
// controllers' scene references out of a dump.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/GameRun.h"

namespace patrol::test::menus {

using Store = std::vector<std::pair<std::string, int>>;

inline GameOptions inScene(const std::string& scene, const Store& store = {}, const std::string& contentDir = {}) {
  GameOptions o;
  o.scene = scene;
  o.contentDir = contentDir;
  if (!store.empty()) {
    o.dataDir = freshDir();
    seedStore(o.dataDir, store);
  }
  return o;
}

inline std::string menusContent() { return std::string(PATROL_SOURCE_DIR) + "/tests/content/menus"; }

// A referenced object as the dump describes it ({"path", "active", "visible", ...}).
inline const nlohmann::json& ref(const nlohmann::json& dump, const std::string& type, const std::string& field) {
  static const nlohmann::json none;
  const auto& c = dump["components"][type];
  if (!c.is_array() || c.empty() || !c[0].contains(field)) return none;
  return c[0][field];
}
inline bool visible(const nlohmann::json& r) { return r.is_object() && r.value("visible", false); }
inline bool activeSelf(const nlohmann::json& r) { return r.is_object() && r.value("active", false); }
inline int storeValue(const nlohmann::json& dump, const std::string& key) { return dump["store"].value(key, 0); }

// Every link opened and every share, over all dumps of a run.
inline std::vector<std::string> opened(const GameRun& run) {
  std::vector<std::string> out;
  for (auto& d : run.dumps)
    for (auto& u : d["opened"]) out.push_back(u.get<std::string>());
  return out;
}

// Plays asked of the scene's click source (the first audio source with the "click" clip).
inline int clickPlays(const nlohmann::json& dump) {
  for (auto& s : dump["components"]["AudioSource"])
    if (s.value("clip", nlohmann::json()) == "click") return s["playCount"].get<int>();
  return -1;
}

}  // namespace patrol::test::menus
