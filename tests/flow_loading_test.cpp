// The loading screen: a fixed count of 222 frames, then one load chosen from the active scene
// and, leaving a level, from the hand-over statics and the progress keys.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "support/GameRun.h"

using namespace patrol::test;

namespace {

const std::string kFlow = std::string(PATROL_SOURCE_DIR) + "/tests/content/flow";
const std::string kFlowAd = std::string(PATROL_SOURCE_DIR) + "/tests/content/flow_ad";

GameOptions inScene(const std::string& scene, const std::string& content = kFlow) {
  GameOptions o;
  o.scene = scene;
  o.contentDir = content;
  return o;
}

nlohmann::json loader(const nlohmann::json& dump) { return component(dump, "LoadNextScene"); }

}  // namespace

TEST(LoadingScreen, CountsEveryPercentAndLoadsInThe222ndFrame) {
  std::string script;
  for (int i = 0; i < 222; ++i) script += "frames 1\ndump\n";
  GameRun run = runGame(script, inScene("Garage"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 222u);
  // Frames 1..221 stay in the scene; the load issued in frame 222 replaces it at that frame's end.
  for (int i = 0; i < 221; ++i) ASSERT_EQ(run.dumps[i]["scene"], "Garage") << "frame " << i + 1;
  EXPECT_EQ(run.dumps[221]["scene"], "LevelSelection");
  // The label shows 0% first and then every whole percentage up to 100%.
  std::set<std::string> seen;
  for (int i = 0; i < 221; ++i) seen.insert(loader(run.dumps[i])["loadingShow"]["text"].get<std::string>());
  EXPECT_EQ(loader(run.dumps[0])["loadingShow"]["text"], "0%");
  for (int p = 0; p <= 99; ++p) EXPECT_TRUE(seen.count(std::to_string(p) + "%")) << p << "% never shown";
  EXPECT_EQ(loader(run.dumps[220])["loadboolonce"], false);
}

TEST(LoadingScreen, LastFrameShowsOneHundred) {
  // Run 221 frames, then look at the state the 222nd frame leaves behind by
  // staying in a scene that has no destination.
  GameRun run = runGame("frames 221\ndump\nframes 1\ndump\nframes 30\ndump\n", inScene("Workshop"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(loader(run.dumps[0])["loadboolonce"], false);
  const auto done = loader(run.dumps[1]);
  EXPECT_EQ(done["loadboolonce"], true);
  EXPECT_EQ(done["loadingShow"]["text"], "100%");
  EXPECT_EQ(done["showloadingbar"]["value"], 100.0);
  // A scene of no known name loads nothing and stays at 100%.
  EXPECT_EQ(run.dumps[2]["scene"], "Workshop");
  EXPECT_EQ(loader(run.dumps[2])["loadingShow"]["text"], "100%");
}

TEST(LoadingScreen, TimeScaleZeroDoesNotStopTheCount) {
  // In-process: the count has no time base, so a stopped game still loads after 222 frames.
  patrol::Engine engine;
  patrol::SceneLoader loader(kFlow);
  engine.setSceneFactory([&](const std::string& n) { return loader.load(n); });
  ASSERT_TRUE(engine.loadSceneNow("MainMenu"));
  engine.time().timeScale = 0.f;
  for (int i = 0; i < 221; ++i) engine.runFrame(1.0 / 60.0);
  EXPECT_EQ(engine.activeSceneName(), "MainMenu");
  EXPECT_EQ(engine.time().time, 0.0);
  engine.runFrame(1.0 / 60.0);
  EXPECT_EQ(engine.activeSceneName(), "Garage");
}

TEST(LoadingScreen, DestinationsByActiveScene) {
  struct Case {
    const char* scene;
    const char* statics;  // script lines run before the count starts
    const char* store;    // "KEY VALUE" pairs, one a line
    const char* expect;
    const char* comment;
  };
  const Case cases[] = {
      {"Splash", "", "", "MainMenu", "first scene"},
      {"MainMenu", "", "", "Garage", "menu"},
      {"Garage", "", "", "LevelSelection", "garage"},
      {"LevelSelection", "", "", "FinalScene", "level choice"},
      {"FinalScene", "static GamePlayManager.homeclickonLoading true\n", "", "MainMenu", "home button"},
      {"FinalScene", "static GamePlayManager.loadingreplay true\n", "", "FinalScene", "replay"},
      {"FinalScene", "static GamePlayManager.homeclickonLoading true\nstatic GamePlayManager.loadingreplay true\n", "",
       "MainMenu", "home wins over replay"},
      {"FinalScene", "static LevelSelection.modeValue 2\n", "LevelsCompletedMode2 9", "FinalScene", "mode unfinished: next level"},
      {"FinalScene", "static LevelSelection.modeValue 2\n", "LevelsCompletedMode2 10", "LevelSelection", "mode finished"},
      {"FinalScene", "static LevelSelection.modeValue 0\n", "", "LevelSelection", "no mode"},
      {"FinalScene", "static LevelSelection.modeValue 6\n", "", "LevelSelection", "mode out of range"},
  };
  for (const Case& c : cases) {
    std::string script = c.statics;
    std::string store = c.store;
    if (!store.empty()) script += "set " + store + "\n";
    script += "frames 222\ndump\n";
    GameRun run = runGame(script, inScene(c.scene));
    ASSERT_EQ(run.exitCode, 0) << c.comment << ": " << run.err;
    EXPECT_EQ(run.last()["scene"], c.expect) << c.comment;
  }
}

TEST(LoadingScreen, HomeAndReplayBothSetClearsOnlyHome) {
  GameRun run = runGame(
      "static GamePlayManager.homeclickonLoading true\nstatic GamePlayManager.loadingreplay true\nframes 222\ndump\n",
      inScene("FinalScene"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.last()["scene"], "MainMenu");
  EXPECT_EQ(run.last()["statics"]["GamePlayManager.homeclickonLoading"], false);
  EXPECT_EQ(run.last()["statics"]["GamePlayManager.loadingreplay"], true);
}

TEST(FirstScene, DelayedCallsLoadTheMenuAtFourPointEightSeconds) {
  // 4.8 s of game time is frame 288 at 1/60 s.
  GameRun run = runGame("frames 287\ndump\nframes 1\ndump\n", inScene("Splash", kFlowAd));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.dumps[0]["scene"], "Splash");
  EXPECT_EQ(run.dumps[1]["scene"], "MainMenu");
}

TEST(FirstScene, RoutineWinsWhenBothPathsAreInTheScene) {
  GameRun run = runGame("frames 240\ndump\nframes 100\ndump\n", inScene("SplashBoth", kFlowAd));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.dumps[0]["scene"], "MainMenu");
  // The delayed calls died with the first scene: nothing loads again.
  EXPECT_EQ(run.dumps[1]["scene"], "MainMenu");
  EXPECT_EQ(run.dumps[1]["frame"], 340);
}
