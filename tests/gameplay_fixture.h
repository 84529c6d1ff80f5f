#pragma once
// Runs the real gameplay scene headless on small test courses: the game's own content with
// content/scenes/parts/courses.json replaced by tests/content/gameplay's fifty flat courses,
// whose zones lie off the road (a vehicle standing at the start touches none; tests enter
// them with the driver's "zone" command).
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/GameRun.h"

namespace patrol::test {

// The content folder of the test courses (made once per test process).
const std::string& gameplayContent();

struct LevelChoice {
  int mode = 1, level = 1;
  std::vector<std::pair<std::string, int>> store;  // seeded before the run
};

// Starts "FinalScene" on a level (statics set as level selection would) and runs the script.
GameRun playLevel(const LevelChoice& lvl, const std::string& script, GameOptions opts = {});

// Path of a zone of the playing course: zonePath(2, 5, "Finish") = "Courses/Mode2Level5/Finish".
std::string zonePath(int mode, int level, const std::string& zone);

// The GamePlayManager fields of a dump.
const nlohmann::json& manager(const nlohmann::json& dump);
// Whether an object reference of the manager's dump is active (activeSelf).
bool active(const nlohmann::json& dump, const std::string& managerField);
// A store key of a dump (0 when missing, as the game reads it).
int key(const nlohmann::json& dump, const std::string& k);
// Analytics events named in any dump of the run.
std::vector<std::string> events(const GameRun& run);
int countLogged(const GameRun& run, const std::string& needle);

}  // namespace patrol::test
