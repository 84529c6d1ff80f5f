// A scene that cannot be loaded (a damaged content file) does not leave the loading screen at
// 100% for ever: the screen says why, naming the file, one log line does too, and the player
// goes back to the scene that asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "flow/Flow.h"
#include "platform/content/FieldTraits.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "state/Handover.h"
#include "support/GameRun.h"

using namespace patrol::test;
namespace fs = std::filesystem;
using json = nlohmann::json;
using patrol::GameObject;

namespace {

std::string damagedContent(const std::string& file) {
  const fs::path dir = freshDir("content-damaged");
  fs::copy(PATROL_CONTENT_DIR, dir, fs::copy_options::recursive);
  std::ofstream(dir / file, std::ios::trunc) << "{ \"objects\": [ damaged";
  return dir.string();
}

// The text of the error the loading screen shows, "" when none is shown.
std::string errorShown(const json& dump) {
  for (auto& t : dump["components"].value("Text", json::array()))
    if (t.value("text", std::string()).rfind("CANNOT LOAD", 0) == 0) return t["text"];
  return {};
}

int linesNaming(const GameRun& run, const std::string& needle) {
  int n = 0;
  for (auto& l : run.logLines()) n += l.find(needle) != std::string::npos;
  return n;
}

}  // namespace

TEST(LoadFailure, TheErrorIsShownAndThePlayerGoesBackToTheSceneThatAsked) {
  struct Case {
    const char* damaged;  // content file
    const char* from;     // scene that shows the loading screen
    const char* leave;    // script lines that start it
    const char* to;       // the scene that fails
  };
  const Case cases[] = {
      {"scenes/parts/courses.json", "LevelSelection", "call LevelSelection.modeSelectionPanel 1\ncall LevelSelection.levelSelected 1\n", "FinalScene"},
      {"scenes/MainMenu.json", "FinalScene", "frames 5\ncall GamePlayManager.mainMenu\n", "MainMenu"},
  };
  for (const Case& c : cases) {
    GameOptions o;
    o.contentDir = damagedContent(c.damaged);
    o.scene = c.from;
    o.timeoutSeconds = 60;
    // 222 frames of count, the failed load at the end of the last; the error for 180 frames.
    GameRun run = runGame(std::string("frames 1\n") + c.leave + "frames 224\ndump\nframes 178\ndump\nframes 3\ndump\n", o);
    const std::string what = std::string(c.from) + " -> " + c.to + " with " + c.damaged + " damaged";
    ASSERT_EQ(run.exitCode, 0) << what << "\n" << run.err;
    ASSERT_EQ(run.dumps.size(), 3u) << what;
    EXPECT_EQ(run.dumps[0]["scene"], c.from) << what;
    const std::string shown = errorShown(run.dumps[0]);
    EXPECT_NE(shown.find(std::string(c.damaged) + ": "), std::string::npos) << what << ": the screen names the file: " << shown;
    EXPECT_NE(errorShown(run.dumps[1]), "") << what << ": still shown just before going back";
    EXPECT_EQ(run.dumps[2]["scene"], c.from) << what;
    EXPECT_EQ(errorShown(run.dumps[2]), "") << what << ": back in a fresh " << c.from;
    EXPECT_EQ(component(run.dumps[2], "LoadNextScene")["showPercent"], 0.0) << what << ": the scene that asked, loaded anew";
    EXPECT_EQ(linesNaming(run, c.damaged), 1) << what << ": one log line names the file";
    EXPECT_TRUE(run.logged(std::string("cannot load scene '") + c.to + "': " + c.damaged)) << what;
  }
}

TEST(LoadFailure, ASceneThatFailsToReloadItselfClosesTheScreenAndCanBeTriedAgain) {
  // In-process: the gameplay scene's replay reloads the gameplay scene; while its file is
  // damaged the loading screen shows the error, then closes over the scene as it was, and a
  // second try loads once the file is whole again.
  patrol::Engine engine;
  engine.log().setEcho(false);
  patrol::SceneLoader loader(std::string(PATROL_SOURCE_DIR) + "/tests/content/flow");
  bool damaged = false;
  engine.setSceneFactory([&](const std::string& n) {
    if (damaged) throw patrol::ContentError("scenes/" + n + ".json", "", "", "syntax error at line 1, column 1");
    return loader.load(n);
  });
  ASSERT_TRUE(engine.loadSceneNow("FinalScene"));
  patrol::GamePlayManagerStatics::loadingreplay = true;
  damaged = true;
  for (int i = 0; i < 223; ++i) engine.runFrame(1.0 / 60.0);
  EXPECT_EQ(engine.activeSceneName(), "FinalScene");
  auto* screen = engine.findObjectOfType<patrol::LoadNextScene>(true);
  ASSERT_NE(screen, nullptr);
  GameObject* label = engine.findPath("Canvas/LoadingPanel/LoadError");
  ASSERT_NE(label, nullptr);
  EXPECT_NE(label->getComponent<patrol::Text>()->text.find("scenes/FinalScene.json: "), std::string::npos);
  EXPECT_FALSE(engine.findPath("Canvas/LoadingPanel/Percent")->activeSelf()) << "the count makes way for the error";
  for (int i = 0; i < patrol::LoadNextScene::kErrorFrames; ++i) engine.runFrame(1.0 / 60.0);
  EXPECT_FALSE(engine.findPath("Canvas/LoadingPanel")->activeSelf()) << "closed";
  EXPECT_EQ(engine.findPath("Canvas/LoadingPanel/LoadError"), nullptr);
  EXPECT_TRUE(engine.findPath("Canvas/LoadingPanel/Percent")->activeSelf());
  EXPECT_FALSE(screen->loadboolonce);
  EXPECT_EQ(engine.lastLoadFailure().count, 1u) << "one failed load, one log line";

  damaged = false;
  patrol::GamePlayManagerStatics::loadingreplay = true;
  engine.findPath("Canvas/LoadingPanel")->setActive(true);
  for (int i = 0; i < 222; ++i) engine.runFrame(1.0 / 60.0);
  EXPECT_NE(engine.findObjectOfType<patrol::LoadNextScene>(true), screen) << "the gameplay scene was loaded anew";
  EXPECT_EQ(engine.lastLoadFailure().count, 1u);
}
