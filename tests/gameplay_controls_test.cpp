// In-level controls: pause and resume, leaving the level through the loading screen, respawn,
// the sound and music toggles, focus loss, keyboard shortcuts and the promotion links.
#include <gtest/gtest.h>

#include "gameplay_fixture.h"

using namespace patrol::test;
using nlohmann::json;

namespace {

int clickPlays(const json& d) {
  for (auto& a : d["components"]["AudioSource"])
    if (a["clip"] == "click") return a["playCount"].get<int>();
  return -1;
}

void expectNear(const json& v, float x, float y, float z, const std::string& what) {
  ASSERT_TRUE(v.is_array() && v.size() == 3) << what << ": " << v;
  EXPECT_NEAR(v[0].get<float>(), x, 0.05f) << what;
  EXPECT_NEAR(v[1].get<float>(), y, 0.05f) << what;
  EXPECT_NEAR(v[2].get<float>(), z, 0.05f) << what;
}

}  // namespace

TEST(GameplayControls, PauseSlowsAndMutesResumeRestores) {
  GameRun run = playLevel({1, 1, {}}, "frames 1\npress Canvas/HUD/PauseButton\ndump\npress Canvas/PausePanel/Card/ResumeButton\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(active(run.dumps[0], "levelPausePanel"));
  EXPECT_FLOAT_EQ(run.dumps[0]["timeScale"].get<float>(), 0.1f);
  EXPECT_EQ(run.dumps[0]["listenerVolume"], 0.0);
  EXPECT_FALSE(active(run.dumps[1], "levelPausePanel"));
  EXPECT_EQ(run.dumps[1]["timeScale"], 1.0);
  EXPECT_EQ(run.dumps[1]["listenerVolume"], 1.0);
}

TEST(GameplayControls, LeavingGoesThroughTheLoadingScreen) {
  struct Case {
    const char* what;
    int mode, level;
    std::vector<std::pair<std::string, int>> store;
    const char* script;  // after the level has started
    const char* scene;   // after the loading screen
    int level2;          // level played next (FinalScene only)
  };
  const Case cases[] = {
      {"next after level 3 of mode 2", 2, 3, {{"LevelsCompletedMode2", 3}}, "call GamePlayManager.Next\n", "FinalScene", 4},
      // Mode 5 goes on like the others (it used to replay the same level).
      {"next in mode 5", 5, 4, {{"LevelsCompletedMode5", 4}}, "call GamePlayManager.Next\n", "FinalScene", 5},
      {"next after the last level", 1, 10, {{"LevelsCompletedMode1", 10}}, "call GamePlayManager.Next\n", "LevelSelection", 0},
      {"restart from the completion panel", 3, 6, {}, "call GamePlayManager.LevelComplete\npress Canvas/CompletePanel/Card/RestartButton\n",
       "FinalScene", 6},
      {"home", 1, 2, {}, "press Canvas/PausePanel/Card/HomeButton\n", "MainMenu", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // "press" needs the pause panel open for the home button.
    std::string script = std::string("frames 1\n") + (std::string(c.script).find("PausePanel") != std::string::npos ? "call GamePlayManager.Pause\n" : "") +
                         c.script + "dump\nframes 221\ndump\nframes 2\ndump\n";
    GameRun run = playLevel({c.mode, c.level, c.store}, script);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(active(run.dumps[0], "loadingPanel"));
    EXPECT_EQ(run.dumps[0]["timeScale"], 1.0);
    EXPECT_EQ(run.dumps[1]["scene"], "FinalScene");  // still counting
    EXPECT_EQ(run.last()["scene"], c.scene);
    if (std::string(c.scene) == "FinalScene") {
      EXPECT_EQ(run.last()["course"]["level"], c.level2);
    }
  }
}

// The completion mutes the game; Next from the last level of a mode goes to level selection,
// which must be heard again (music, clicks).
TEST(GameplayControls, LevelSelectionAfterTheLastLevelIsNotSilent) {
  GameRun run = playLevel({1, 10, {{"LevelsCompletedMode1", 9}}},
                          "frames 1\ncall GamePlayManager.LevelComplete\ndump\ncall GamePlayManager.Next\nuntil-scene LevelSelection 300\nframes 1\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.dumps[0]["listenerVolume"], 0.0) << "the completion mutes";
  EXPECT_EQ(run.last()["scene"], "LevelSelection");
  EXPECT_EQ(run.last()["listenerVolume"], 1.0);
}

TEST(GameplayControls, OnlyTheFirstWayOutCountsOnceTheLoadingScreenIsUp) {
  // A second Next would skip a level; a Home after Next would turn the next level into the menu.
  GameRun run = playLevel({2, 3, {}}, "frames 1\ncall GamePlayManager.LevelComplete\ncall GamePlayManager.Next\n"
                                      "call GamePlayManager.Next\ncall GamePlayManager.mainMenu\ncall GamePlayManager.Restart\n"
                                      "dump\nframes 230\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.dumps[0]["statics"]["LevelSelection.mode2lvlno"], 4);
  EXPECT_EQ(run.dumps[0]["statics"]["GamePlayManager.homeclickonLoading"], false);
  EXPECT_EQ(run.dumps[0]["statics"]["GamePlayManager.loadingreplay"], false);
  EXPECT_EQ(run.last()["scene"], "FinalScene");
  EXPECT_EQ(run.last()["course"]["level"], 4);
}

TEST(GameplayControls, RestartRestoresSpeedAndVolumeAndMarksTheRestart) {
  GameRun run = playLevel({1, 1, {}}, "frames 1\ncall GamePlayManager.LevelComplete\ncall GamePlayManager.Restart\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.last()["timeScale"], 1.0);
  EXPECT_EQ(run.last()["listenerVolume"], 1.0);
  EXPECT_EQ(key(run.last(), "Loadingw"), 1);
  EXPECT_EQ(run.last()["statics"]["GamePlayManager.loadingreplay"], true);
}

TEST(GameplayControls, NextWithoutAModeOnlyRestoresSpeed) {
  GameRun run = playLevel({0, 0, {}}, "frames 1\ncall GamePlayManager.Pause\ncall GamePlayManager.Next\nframes 230\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.last()["scene"], "FinalScene");
  EXPECT_FALSE(active(run.last(), "loadingPanel"));
  EXPECT_EQ(run.last()["timeScale"], 1.0);
}

TEST(GameplayControls, RespawnReturnsToTheLastCheckpoint) {
  const std::string press = "press Canvas/HUD/RespawnButton\n";
  GameRun run = playLevel({1, 1, {}}, "frames 1\ndump\ninput key:r 1\nframes 1\ninput key:r 0\nframes 1\ndump\nzone " +
                                          zonePath(1, 1, "Checkpoint1") + "\nframes 1\ndump\n" + press + "dump\nframes 40\ndump\nframes 90\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto& d = run.dumps;
  // Without a checkpoint the button is switched off (drawn so), and R does nothing at all, not
  // even the click.
  EXPECT_EQ(manager(d[0])["respawnButton"]["interactable"], false);
  EXPECT_EQ(clickPlays(d[1]), clickPlays(d[0]));
  EXPECT_EQ(d[1]["gameplay"]["carKinematic"], false);
  EXPECT_EQ(manager(d[2])["respawnButton"]["interactable"], true) << "live once a checkpoint is collected";
  // After one: the vehicle stands on the marker, held still; the camera half a metre behind.
  const json& r = d[3];
  EXPECT_EQ(clickPlays(r), clickPlays(d[2]) + 1);
  expectNear(r["gameplay"]["carPosition"], 80.f, 0.6f, 102.f, "vehicle on the respawn marker");
  EXPECT_NEAR(r["gameplay"]["carRotation"][1].get<float>(), 90.f, 0.5f);
  expectNear(r["gameplay"]["cameraPosition"], 80.f, 0.6f, 101.5f, "camera");
  EXPECT_EQ(r["gameplay"]["carKinematic"], true);
  EXPECT_EQ(manager(r)["respawnButton"]["interactable"], false);
  // 0.5 s later the vehicle is released; 2 s after the press the button works again.
  EXPECT_EQ(d[4]["gameplay"]["carKinematic"], false);
  EXPECT_EQ(manager(d[4])["respawnButton"]["interactable"], false);
  EXPECT_EQ(manager(d[5])["respawnButton"]["interactable"], true);
}

TEST(GameplayControls, SoundAndMusicTogglesSwitchAndRemember) {
  const std::string open = "call GamePlayManager.Pause\n";
  GameRun run = playLevel({1, 1, {}}, "frames 1\n" + open + "dump\npress Canvas/PausePanel/Card/SoundToggle\n" +
                                          "press Canvas/PausePanel/Card/MusicToggle\ndump\n" +
                                          "press Canvas/PausePanel/Card/SoundToggle\npress Canvas/PausePanel/Card/MusicToggle\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto& d = run.dumps;
  // Switching off plays no click and silences the engine.
  const json& off = d[1];
  EXPECT_EQ(clickPlays(off), clickPlays(d[0]));
  EXPECT_EQ(key(off, "Sound"), 1);
  EXPECT_EQ(key(off, "Music"), 1);
  EXPECT_FALSE(active(off, "soundtick"));
  EXPECT_FALSE(active(off, "musictick"));
  EXPECT_FALSE(active(off, "soundAudioSource"));
  EXPECT_FALSE(active(off, "musicAudioSource"));
  json vc = component(off, "VehicleController", 0);
  EXPECT_EQ(vc["maxEngineVolume"], 0.0);
  EXPECT_EQ(vc["maxEnginePitch"], 1.0);
  // Switching on clicks (twice: sound and music) and restores the bounds.
  const json& on = d[2];
  EXPECT_EQ(clickPlays(on), clickPlays(off) + 2);
  EXPECT_EQ(key(on, "Sound"), 0);
  EXPECT_EQ(key(on, "Music"), 0);
  EXPECT_TRUE(active(on, "soundtick"));
  EXPECT_TRUE(active(on, "musicAudioSource"));
  vc = component(on, "VehicleController", 0);
  EXPECT_FLOAT_EQ(vc["minEnginePitch"].get<float>(), 0.75f);
  EXPECT_FLOAT_EQ(vc["maxEnginePitch"].get<float>(), 1.75f);
  EXPECT_FLOAT_EQ(vc["minEngineVolume"].get<float>(), 0.05f);
  EXPECT_FLOAT_EQ(vc["maxEngineVolume"].get<float>(), 0.85f);
}

TEST(GameplayControls, LosingFocusPausesOnlyDuringPlay) {
  struct Case {
    const char* what;
    const char* before;
    bool pauses;
  };
  const Case cases[] = {
      {"playing", "", true},
      {"completed", "call GamePlayManager.LevelComplete\n", false},
      {"failed", "call GamePlayManager.levelFailed\n", false},
      {"choosing a trial vehicle", "call GamePlayManager.unlockCarGamePlay 20\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run = playLevel({1, 1, {}}, std::string("frames 1\n") + c.before + "focus 0\nframes 1\ndump\nfocus 1\nframes 1\ndump\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(active(run.dumps[0], "levelPausePanel"), c.pauses);
    EXPECT_EQ(active(run.dumps[1], "levelPausePanel"), c.pauses);  // regaining the focus does not resume
  }
}

// The pause button asks for a full-screen ad; a pause because the window lost the focus shows
// the pause panel and asks for none. Played from the first scene, so the ad service is there.
TEST(GameplayControls, FocusLossPausesWithoutAFullScreenAd) {
  struct Case {
    const char* what;
    const char* pause;
    bool ad;
  };
  const Case cases[] = {
      {"pause button", "press Canvas/HUD/PauseButton\n", true},
      {"focus lost", "focus 0\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameOptions o;
    o.args = {"--headless", "--ads", "manual"};
    GameRun run = runGame(std::string("until-scene MainMenu 400\ncall MainMenu.Play\nuntil-scene Garage 300\ncall VehicleSelection.Play\n"
                                      "until-scene LevelSelection 300\ncall LevelSelection.modeSelectionPanel 1\ncall LevelSelection.levelSelected 1\n"
                                      "until-scene FinalScene 400\nad primary loaded interstitial\nframes 2\n") +
                              c.pause + "frames 2\ndump\n",
                          o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json& d = run.last();
    EXPECT_TRUE(active(d, "levelPausePanel"));
    EXPECT_FLOAT_EQ(d["timeScale"].get<float>(), 0.1f);
    EXPECT_EQ(d["ads"]["interstitial"]["showing"], c.ad);
    if (!c.ad) {
      EXPECT_EQ(d["ads"]["interstitial"]["loaded"], true) << "the interstitial stays for later";
    }
    EXPECT_TRUE(d["ads"]["second"]["showing"].is_null());
  }
}

TEST(GameplayControls, KeyboardShortcutsWorkLikeTheButtons) {
  const std::string esc = "input key:escape 1\nframes 1\ninput key:escape 0\nframes 1\n";
  GameRun run = playLevel({1, 1, {}}, "frames 1\n" + esc + "dump\n" + esc + "dump\n" +
                                          "call GamePlayManager.unlockCarGamePlay 20\n" + esc + "dump\n" +
                                          "zone " + zonePath(1, 1, "Checkpoint1") + "\ninput key:r 1\nframes 1\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(active(run.dumps[0], "levelPausePanel"));
  EXPECT_FALSE(active(run.dumps[1], "levelPausePanel"));
  // With the trial-car panel open, Escape closes it and play goes on at full speed.
  EXPECT_FALSE(active(run.dumps[2], "gameplayCarsPanel"));
  EXPECT_FALSE(active(run.dumps[2], "levelPausePanel"));
  EXPECT_EQ(run.dumps[2]["timeScale"], 1.0);
  // R respawns at the checkpoint just collected.
  EXPECT_EQ(run.dumps[3]["gameplay"]["carKinematic"], true);
  EXPECT_EQ(manager(run.dumps[3])["respawnButton"]["interactable"], false);
}

TEST(GameplayControls, PromotionButtonsOpenStorePages) {
  GameRun run = playLevel({1, 1, {}}, "frames 1\ncall GamePlayManager.adsbtnClicked \"towtruck\"\n"
                                      "call GamePlayManager.adsbtnClicked \"closeadspanel\"\n"
                                      "call GamePlayManager.adsbtnClicked \"monster\"\n"
                                      "call GamePlayManager.openPromoLinkA\ncall GamePlayManager.openPromoLinkB\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json& opened = run.last()["opened"];
  ASSERT_EQ(opened.size(), 3u) << opened;  // the level selection's own keys are not ours
  EXPECT_NE(opened[0].get<std::string>().find("id=com.bluesirenstudio.towtruckrescue"), std::string::npos);
  EXPECT_NE(opened[1].get<std::string>().find("highwaypursuit"), std::string::npos);
  EXPECT_NE(opened[2].get<std::string>().find("prisonbus"), std::string::npos);
}
