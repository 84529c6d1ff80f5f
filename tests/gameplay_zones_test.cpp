// The course's trigger zones as the driven vehicle enters them: crash, finish, checkpoints,
// the slow-motion camera zones and the controls caption.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay_fixture.h"

using namespace patrol::test;
using nlohmann::json;

namespace {

std::string zone(const std::string& name, int mode = 1, int level = 1) { return "zone " + zonePath(mode, level, name) + "\n"; }

int chimePlays(const json& d) {
  int n = 0;
  for (auto& a : d["components"]["AudioSource"])
    if (a["clip"] == "chime") n += a["playCount"].get<int>();
  return n;
}

json flashAnimator(const json& d) {
  for (auto& a : d["components"]["Animator"])
    if (a["states"] == json::array({"Flash"})) return a;
  return {};
}

float distance(const json& a, const std::vector<float>& b) {
  float s = 0;
  for (int i = 0; i < 3; ++i) s += (a[i].get<float>() - b[i]) * (a[i].get<float>() - b[i]);
  return std::sqrt(s);
}

}  // namespace

TEST(GameplayZones, CrashFailsTheLevelOneAndAHalfSecondsLater) {
  GameRun run = playLevel({2, 4, {}}, "frames 1\n" + zone("Crash1", 2, 4) + "dump\nframes 80\ndump\n" + zone("Crash2", 2, 4) +
                                          "frames 20\ndump\n" + zone("Crash2", 2, 4) + "frames 100\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json& at0 = run.dumps[0];
  EXPECT_FALSE(active(at0, "respawnButton"));
  EXPECT_FALSE(at0["gameplay"]["chaseCamera"].is_null());
  EXPECT_FALSE(active(at0, "levelFailPanel"));
  EXPECT_FALSE(active(run.dumps[1], "levelFailPanel"));  // 80 frames: 1.33 s
  EXPECT_TRUE(active(run.dumps[2], "levelFailPanel"));   // 100 frames: past 1.5 s
  EXPECT_EQ(run.dumps[2]["statics"]["GamePlayManager.isLevelFailed"], true);
  // A second crash within 1.5 s schedules a second failure that finds the latch set; one after
  // the failure is not even noticed.
  EXPECT_EQ(countLogged(run, "when crash triggered..."), 2);
  EXPECT_EQ(events(run), (std::vector<std::string>{"car_0_selected", "lvl_mode20_lose"}));
  // Failure changes no key, no time scale, no volume.
  EXPECT_EQ(run.last()["timeScale"], 1.0);
  EXPECT_EQ(run.last()["listenerVolume"], 1.0);
  EXPECT_EQ(key(run.last(), "LevelsCompletedMode2"), 0);
}

TEST(GameplayZones, FinishSlowsTheGameAndCompletesSixRealSecondsLater) {
  GameRun run = playLevel({1, 3, {{"TotalEarning", 100}}},
                          "frames 1\n" + zone("Finish", 1, 3) + "dump\nframes 340\ndump\nframes 40\ndump\n" +
                              zone("Finish", 1, 3) + "frames 400\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.dumps[0]["timeScale"].get<float>(), 0.1f);
  EXPECT_TRUE(run.logged("when finish triggered..."));
  EXPECT_FALSE(active(run.dumps[1], "LevelCompletePanel"));
  const json& done = run.dumps[2];
  EXPECT_TRUE(active(done, "LevelCompletePanel"));
  EXPECT_EQ(done["listenerVolume"], 0.0);
  EXPECT_EQ(key(done, "LevelsCompletedMode1"), 3);
  const int cash = key(done, "TotalEarning");
  EXPECT_GE(cash, 500);
  EXPECT_LE(cash, 599);
  // The finish zone again after the completion: the latch holds, nothing is paid twice.
  EXPECT_EQ(key(run.last(), "TotalEarning"), cash);
  EXPECT_EQ(countLogged(run, "when finish triggered..."), 1);
}


TEST(GameplayZones, CrashAndFinishTogetherRunBothOutcomes) {
  // The finish slows the game to 0.1, so the failure 1.5 s of game time after the crash comes
  // 15 s later, after the completion (whose progress the failure event then reports).
  GameRun run = playLevel({3, 2, {}}, "frames 1\n" + zone("Crash1", 3, 2) + zone("Finish", 3, 2) +
                                          "frames 1000\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(active(run.last(), "levelFailPanel"));
  EXPECT_TRUE(active(run.last(), "LevelCompletePanel"));
  EXPECT_EQ(events(run), (std::vector<std::string>{"car_0_selected", "lvl_mode32_win", "lvl_mode32_lose"}));
}

TEST(GameplayZones, CheckpointIsCollectedOnceAndTheLatestIsTheRespawnPoint) {
  GameRun run = playLevel({1, 1, {}}, "frames 1\n" + zone("Checkpoint1") + "dump\nframes 14\ndump\n" + zone("Checkpoint1") +
                                          zone("Checkpoint2") + "frames 1\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json& first = run.dumps[0];
  EXPECT_EQ(first["statics"]["GamePlayManager.checkpointTransform"], zonePath(1, 1, "Checkpoint1/Respawn"));
  EXPECT_EQ(chimePlays(first), 1);
  EXPECT_TRUE(active(first, "cameraFlash"));
  EXPECT_EQ(flashAnimator(first)["state"], "Flash");
  EXPECT_FALSE(active(run.dumps[1], "cameraFlash"));  // 0.2 s later
  // Checkpoint1 is hidden now (its entry is not seen again); Checkpoint2 takes over.
  const json& last = run.dumps[2];
  EXPECT_EQ(last["statics"]["GamePlayManager.checkpointTransform"], zonePath(1, 1, "Checkpoint2/Respawn"));
  EXPECT_EQ(chimePlays(last), 2);
  EXPECT_EQ(countLogged(run, "CHECKPOINT"), 2);
  int collected = 0;
  for (auto& c : last["components"]["Checkpoint"]) collected += c["isCheckpointCollected"].get<bool>();
  EXPECT_EQ(collected, 2);
}

TEST(GameplayZones, CheckpointWithoutItsPartsIsReportedAndIgnored) {
  GameRun run = playLevel({1, 1, {}}, "frames 1\n" + zone("BrokenSavepoint") + zone("Billboard") + "frames 1\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(countLogged(run, "Savepoint zone 'Courses/Mode1Level1/BrokenSavepoint' needs a Checkpoint"), 1);
  EXPECT_TRUE(run.last()["statics"]["GamePlayManager.checkpointTransform"].is_null());
  EXPECT_FALSE(run.logged("CHECKPOINT"));
}

TEST(GameplayZones, CameraZonesRunTheSlowMotionMoveOnce) {
  struct Case {
    const char* zone;
    float slow;
  };
  const Case cases[] = {{"JumpCamera1", 0.35f}, {"FinishCamera", 0.25f}};
  const std::vector<float> cine = {20, 6, 100};  // CameraCine of the test courses
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    // Approach 1.8 s of game time (at 0.25 about 7.2 s of real time), then a short return.
    GameRun run = playLevel({1, 1, {}}, "frames 2\ndump\n" + zone(c.zone) + "frames 30\ndump\nframes 600\ndump\n" + zone(c.zone) +
                                            "frames 1\ndump\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json &before = run.dumps[0], &during = run.dumps[1], &after = run.dumps[2], &again = run.dumps[3];
    EXPECT_FLOAT_EQ(during["timeScale"].get<float>(), c.slow);
    EXPECT_EQ(during["gameplay"]["chaseCamera"], false);
    EXPECT_LT(distance(during["gameplay"]["cameraPosition"], cine), distance(before["gameplay"]["cameraPosition"], cine) - 10.f);
    EXPECT_EQ(after["timeScale"], 1.0);
    EXPECT_EQ(after["gameplay"]["chaseCamera"], true);
    // The zone's collider was switched off on entry: entering again does nothing.
    EXPECT_EQ(again["timeScale"], 1.0);
    EXPECT_EQ(again["gameplay"]["chaseCamera"], true);
  }
}

TEST(GameplayZones, ControlsCaptionZoneHidesTheCaptionAndStillsItsButton) {
  GameRun run = playLevel({1, 1, {}}, "frames 1\ndump\n" + zone("ControlsHint") + "frames 1\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(active(run.dumps[0], "gamePlayText"));
  EXPECT_EQ(manager(run.dumps[0])["gamePlayButton"]["interactable"], true);
  EXPECT_FALSE(active(run.dumps[1], "gamePlayText"));
  EXPECT_EQ(manager(run.dumps[1])["gamePlayButton"]["interactable"], false);
}
