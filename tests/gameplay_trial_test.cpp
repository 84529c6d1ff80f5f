// A trial vehicle swapped in through a rewarded video watched to its end, in a level reached the
// way a player reaches it (first scene, menus, level button, loading screen).
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay_fixture.h"

using namespace patrol::test;
using nlohmann::json;

namespace {
// From the first scene through the menus to level 2 of mode 1, as a player gets there.
std::string toLevel2() {
  return "until-scene MainMenu 600\nframes 2\ncall MainMenu.Play\nuntil-scene Garage 100\nframes 2\n"
         "call VehicleSelection.Play\nuntil-scene LevelSelection 100\nframes 2\n"
         "call LevelSelection.modeSelectionPanel 1\ncall LevelSelection.levelSelected 2\nuntil-scene FinalScene 400\nframes 5\n";
}
}  // namespace

// Either network's video grants the trial: the second network's when it is ready, else the
// primary network's, whose reward swaps in the vehicle the video was watched for as well.
TEST(GameplayTrial, TrialVehicleIsSwappedInThroughAWatchedVideo) {
  struct Case {
    const char* network;
    const char* ready;     // the video made ready before the offer
    const char* watched;   // the video played to its end and closed
    const char* showing;   // what the offer shows
  };
  const Case cases[] = {
      {"second network", "ad second ready rewardedVideo on\nframes 1\n", "ad second finish rewardedVideo finished\nframes 2\n", "second"},
      {"primary network", "ad primary loaded rewardBasedVideo\nframes 1\n",
       "ad primary reward\nframes 1\nad primary close rewardBasedVideo\nframes 2\n", "primary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.network);
    GameOptions opts;
    opts.args = {"--headless", "--ads", "manual"};
    const std::string toLevel = toLevel2();
    GameRun run = runGame(toLevel + "dump\n" + c.ready +
                              "press Canvas/HUD/TrialButton\npress Canvas/TrialCarsPanel/Card/Cars/Trial7\nframes 1\ndump\n" + c.watched +
                              "dump\nzone Courses/Mode1Level2/Checkpoint1\nframes 1\ndump\n",
                          opts);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.dumps.size(), 4u);
    const json &start = run.dumps[0], &offer = run.dumps[1], &swapped = run.dumps[2];
    EXPECT_EQ(start["course"], json({{"mode", 1}, {"level", 2}}));
    EXPECT_EQ(offer["statics"]["GamePlayManager.car4gpreward"], true);
    EXPECT_FLOAT_EQ(offer["timeScale"].get<float>(), 0.0001f);
    if (std::string(c.showing) == "second") EXPECT_EQ(offer["ads"]["second"]["showing"], "rewardedVideo");
    else EXPECT_EQ(offer["ads"]["rewardBasedVideo"]["showing"], true);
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
}

// The trial vehicle can arrive in the middle of a slow-motion camera move (the trial panel is
// open over it while the video plays). The move runs to its end on the new vehicle and the chase
// camera then follows the trial vehicle; the level is not left with the camera parked.
TEST(GameplayTrial, ATrialSwappedInDuringACameraMoveGetsTheChaseCameraBack) {
  GameOptions opts;
  opts.args = {"--headless", "--ads", "manual"};
  GameRun run = runGame(toLevel2() + "zone " + zonePath(1, 2, "FinishCamera") +
                            "\nframes 20\ndump\n"
                            "ad second ready rewardedVideo on\nframes 1\n"
                            "press Canvas/HUD/TrialButton\npress Canvas/TrialCarsPanel/Card/Cars/Trial7\nframes 1\n"
                            "ad second finish rewardedVideo finished\nframes 2\ndump\ninput Vertical 1\nframes 400\ndump\n",
                        opts);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 3u);
  const json &moving = run.dumps[0], &swapped = run.dumps[1], &after = run.dumps[2];
  EXPECT_EQ(moving["gameplay"]["chaseCamera"], false);
  EXPECT_EQ(swapped["gameplay"]["car"], "Cars/Car7");
  // Swapped in mid-move: the move is still on (it was not wiped by the new vehicle's start).
  EXPECT_TRUE(swapped["statics"]["CompleteFail.lerpBoolfinish"].get<bool>() || swapped["statics"]["CompleteFail.resetlerpBoolf"].get<bool>());
  // Then it ends: normal speed, the chase camera on and behind the trial vehicle.
  EXPECT_EQ(after["gameplay"]["car"], "Cars/Car7");
  EXPECT_EQ(after["gameplay"]["chaseCamera"], true);
  EXPECT_EQ(after["timeScale"], 1.0);
  EXPECT_FALSE(after["statics"]["CompleteFail.lerpBoolfinish"].get<bool>());
  EXPECT_FALSE(after["statics"]["CompleteFail.resetlerpBoolf"].get<bool>());
  const json &car = after["gameplay"]["carPosition"], &cam = after["gameplay"]["cameraPosition"];
  const float dx = car[0].get<float>() - cam[0].get<float>(), dz = car[2].get<float>() - cam[2].get<float>();
  EXPECT_LT(std::sqrt(dx * dx + dz * dz), 20.f) << "the camera is not behind the trial vehicle";
}

// The other side of the same rule: a level started again (Restart) in the middle of a camera
// move starts with the move's flags clear and the chase camera on.
TEST(GameplayTrial, ARestartDuringACameraMoveStartsWithTheChaseCamera) {
  GameRun run = playLevel({1, 1, {}}, "frames 2\nzone " + zonePath(1, 1, "FinishCamera") +
                                          "\nframes 20\ndump\ncall GamePlayManager.Restart\nframes 240\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 2u);
  EXPECT_TRUE(run.dumps[0]["statics"]["CompleteFail.lerpBoolfinish"].get<bool>());
  const json& again = run.dumps[1];
  EXPECT_FALSE(again["statics"]["CompleteFail.lerpBoolfinish"].get<bool>());
  EXPECT_FALSE(again["statics"]["CompleteFail.resetlerpBoolf"].get<bool>());
  EXPECT_EQ(again["gameplay"]["chaseCamera"], true);
  EXPECT_EQ(again["timeScale"], 1.0);
}
