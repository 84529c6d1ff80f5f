#pragma once
// Runs the real game (the patrol executable) headless with a script, in a fresh data folder,
// and hands back what it printed: one JSON document per "dump", standard error, the exit code.
//
//   GameRun run = runGame("frames 10\ndump\n");
//   EXPECT_EQ(run.exitCode, 0);
//   EXPECT_EQ(run.dumps.back()["scene"], "Splash");
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace patrol::test {

struct GameRun {
  int exitCode = -1;
  std::vector<nlohmann::json> dumps;
  std::string out, err;
  std::string dataDir;
  const nlohmann::json& last() const { return dumps.back(); }
  // Every log line of every dump, in order.
  std::vector<std::string> logLines() const;
  bool logged(const std::string& needle) const;
};

struct GameOptions {
  std::vector<std::string> args = {"--headless"};  // mode and extra flags
  std::string dataDir;  // "" makes a fresh one
  std::string scene;    // "" the game's first scene
  std::string contentDir;  // "" the game's own content folder
  // The run's --seed, so every run of a test draws the same rewards and ad outcomes; "" runs
  // as the player's game does (a fresh seed from the system). A --seed in `args` wins.
  std::string seed = "1";
  bool keepData = false;
  // The system language the game sees (LANG, with LC_ALL and LC_MESSAGES unset): "" is the
  // C locale, so every run speaks English whatever the machine running the tests is set to.
  std::string systemLanguage;
  int timeoutSeconds = 0;  // > 0: the game is killed after this long (exit code 137), for runs that might hang
};

GameRun runGame(const std::string& script, const GameOptions& opts = {});
// A fresh empty folder under the test temp dir.
std::string freshDir(const std::string& tag = "data");
// The rows of the game's vehicle table (content/vehicles.json): the garage's vehicle count.
int vehicleRows();
// Writes a settings store (the game's own file format) holding these values.
void seedStore(const std::string& dataDir, const std::vector<std::pair<std::string, int>>& values);
// The first live component of a type in a dump ({} if none).
nlohmann::json component(const nlohmann::json& dump, const std::string& type, size_t index = 0);

}  // namespace patrol::test
