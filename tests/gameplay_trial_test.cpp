// A trial vehicle swapped in through a rewarded video watched to its end, in a level reached the
// way a player reaches it (first scene, menus, level button, loading screen).
#include <gtest/gtest.h>

#include "gameplay_fixture.h"

using namespace patrol::test;
using nlohmann::json;

TEST(GameplayTrial, TrialVehicleIsSwappedInThroughAWatchedVideo) {
  GameOptions opts;
  opts.args = {"--headless", "--ads", "manual"};
  const std::string toLevel =
      "until-scene MainMenu 600\nframes 2\ncall MainMenu.Play\nuntil-scene Garage 100\nframes 2\n"
      "call VehicleSelection.Play\nuntil-scene LevelSelection 100\nframes 2\n"
      "call LevelSelection.modeSelectionPanel 1\ncall LevelSelection.levelSelected 2\nuntil-scene FinalScene 400\nframes 5\n";
  GameRun run = runGame(toLevel + "dump\nad second ready rewardedVideo on\nframes 1\n"
                                  "press Canvas/HUD/TrialButton\npress Canvas/TrialCarsPanel/Card/Cars/Trial7\nframes 1\ndump\n"
                                  "ad second finish rewardedVideo finished\nframes 2\ndump\n"
                                  "zone Courses/Mode1Level2/Checkpoint1\nframes 1\ndump\n",
                        opts);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  const json &start = run.dumps[0], &offer = run.dumps[1], &swapped = run.dumps[2];
  EXPECT_EQ(start["course"], json({{"mode", 1}, {"level", 2}}));
  EXPECT_EQ(offer["statics"]["GamePlayManager.car4gpreward"], true);
  EXPECT_FLOAT_EQ(offer["timeScale"].get<float>(), 0.0001f);
  EXPECT_EQ(offer["ads"]["second"]["showing"], "rewardedVideo");
  // Watched to its end: vehicle 7 takes over where vehicle 0 stood, for this level run only.
  EXPECT_EQ(manager(swapped)["carIndex"], 7);
  EXPECT_EQ(swapped["vehicle"]["index"], 7);
  EXPECT_EQ(swapped["gameplay"]["car"], "Cars/Car7");
  EXPECT_FALSE(manager(swapped)["_cars"][0]["active"].get<bool>());
  EXPECT_FALSE(active(swapped, "gameplayCarsPanel"));
  EXPECT_EQ(swapped["timeScale"], 1.0);
  EXPECT_EQ(swapped["statics"]["GamePlayManager.car4gpreward"], false);
  EXPECT_EQ(key(swapped, "SelectedVehicleIndex"), 0);
  // The trial vehicle meets the course's zones like the one it replaced.
  EXPECT_EQ(run.last()["statics"]["GamePlayManager.checkpointTransform"], "Courses/Mode1Level2/Checkpoint1/Respawn");
}
