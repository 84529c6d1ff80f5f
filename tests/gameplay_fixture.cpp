/*
 * Launches the gameplay scene for a test and reads its results back. playLevel fills in default
 * folders, seeds the store and puts the level statics ahead of the script before handing both to
 * runGame. The dump readers turn missing data into empty, false or zero, so tests can query a dump
 * without checking its shape first.
 */
#include "gameplay_fixture.h"
#include "state/Facts.h"

#include <filesystem>

namespace patrol::test {

namespace fs = std::filesystem;

const std::string& gameplayContent() {
  static const std::string dir = [] {
    const fs::path out = fs::path(freshDir("gameplay-content")) / "content";
    fs::copy(PATROL_CONTENT_DIR, out, fs::copy_options::recursive);
    // Must come second: it lays the test files over the full copy, and without overwrite_existing
    // fs::copy would throw on a file already there.
    fs::copy(fs::path(PATROL_SOURCE_DIR) / "tests/content/gameplay", out,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return out.string();
  }();
  return dir;
}

GameRun playLevel(const LevelChoice& lvl, const std::string& script, GameOptions opts) {
  opts.scene = "FinalScene";
  if (opts.contentDir.empty()) opts.contentDir = gameplayContent();
  if (opts.dataDir.empty()) opts.dataDir = freshDir();
  if (!lvl.store.empty()) seedStore(opts.dataDir, lvl.store);
  const std::string m = std::to_string(lvl.mode);
  std::string pre = "static LevelSelection.modeValue " + m + "\n";
  // Mode 2, level 5 gives "static LevelSelection.mode2lvlno 5"; a number that is no mode sets
  // modeValue alone.
  if (patrol::facts::isMode(lvl.mode)) pre += "static LevelSelection.mode" + m + "lvlno " + std::to_string(lvl.level) + "\n";
  return runGame(pre + script, opts);
}

std::string zonePath(int mode, int level, const std::string& zone) {
  return "Courses/Mode" + std::to_string(mode) + "Level" + std::to_string(level) + "/" + zone;
}

const nlohmann::json& manager(const nlohmann::json& dump) {
  // Static because the function returns a reference, which must outlive the call.
  static const nlohmann::json none = nlohmann::json::object();
  if (!dump.contains("components") || !dump["components"].contains("GamePlayManager")) return none;
  return dump["components"]["GamePlayManager"][0];
}

bool active(const nlohmann::json& dump, const std::string& field) {
  const auto& m = manager(dump);
  return m.contains(field) && m[field].is_object() && m[field].value("active", false);
}

int key(const nlohmann::json& dump, const std::string& k) {
  return dump.contains("store") && dump["store"].contains(k) ? dump["store"][k].get<int>() : 0;
}

std::vector<std::string> events(const GameRun& run) {
  std::vector<std::string> out;
  // Joined in dump order without removing duplicates, so an event listed in two dumps appears
  // twice.
  for (auto& d : run.dumps)
    if (d.contains("analytics"))
      for (auto& e : d["analytics"]) out.push_back(e.is_string() ? e.get<std::string>() : e.dump());
  return out;
}

int countLogged(const GameRun& run, const std::string& needle) {
  int n = 0;
  // Counts matching lines, so a needle repeated within one line adds one.
  for (auto& l : run.logLines())
    if (l.find(needle) != std::string::npos) ++n;
  return n;
}

}  // namespace patrol::test
