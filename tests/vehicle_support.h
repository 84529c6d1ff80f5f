#pragma once
// Shared by the vehicle and physics tests: content folders assembled from a test scene folder
// plus the game's vehicle table, and small readers of the dump.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/GameRun.h"

namespace patrol::test {

// A fresh content folder holding tests/content/<area>/scenes and the game's vehicles.json.
inline std::string vehicleContent(const std::string& area) {
  namespace fs = std::filesystem;
  const std::string dir = freshDir("content-" + area);
  fs::copy(fs::path(PATROL_SOURCE_DIR) / "tests" / "content" / area, dir, fs::copy_options::recursive);
  fs::copy_file(fs::path(PATROL_CONTENT_DIR) / "vehicles.json", fs::path(dir) / "vehicles.json");
  return dir;
}

inline float num(const nlohmann::json& j) { return j.get<float>(); }

// The AudioSource fields of the source playing `clip` ({} if there is none).
inline nlohmann::json audioWithClip(const nlohmann::json& dump, const std::string& clip) {
  if (!dump.contains("components") || !dump["components"].contains("AudioSource")) return {};
  for (const auto& a : dump["components"]["AudioSource"])
    if (a.contains("clip") && a["clip"] == clip) return a;
  return {};
}

inline float distance(const nlohmann::json& a, const nlohmann::json& b) {
  const float dx = num(a[0]) - num(b[0]), dy = num(a[1]) - num(b[1]), dz = num(a[2]) - num(b[2]);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace patrol::test
