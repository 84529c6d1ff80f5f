#pragma once
// Shared by the ad tests: runs of the game on the ad test scenes (tests/content/ads), with
// the networks driven by the script unless a test asks otherwise.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/GameRun.h"

namespace patrol::test {

inline GameOptions adsGame(const std::string& scene = "Splash", const std::string& mode = "manual",
                           const std::vector<std::string>& extra = {}) {
  GameOptions o;
  o.args = {"--headless", "--ads", mode};
  o.args.insert(o.args.end(), extra.begin(), extra.end());
  o.contentDir = std::string(PATROL_SOURCE_DIR) + "/tests/content/ads";
  o.scene = scene;
  return o;
}

inline const nlohmann::json& adUnit(const nlohmann::json& dump, const std::string& field) { return dump["ads"]["units"][field]; }

// How many lines of all the run's dumps contain needle.
inline int countLog(const GameRun& run, const std::string& needle) {
  int n = 0;
  for (auto& l : run.logLines()) n += l.find(needle) != std::string::npos ? 1 : 0;
  return n;
}

}  // namespace patrol::test
