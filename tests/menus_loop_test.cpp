// The menu loop a player walks, with the real buttons from the first scene: main menu, garage
// (buy and choose a vehicle), level selection (open mode 1, pick a level), the loading screen
// into the level; and the back buttons home again.
#include <gtest/gtest.h>

#include "menus_support.h"

using namespace patrol::test;
using namespace patrol::test::menus;

TEST(MenuLoop, FromTheFirstSceneToALevelAndBackHome) {
  const std::string script =
      "until-scene MainMenu 400\nframes 1\npress Canvas/Main/Play\nuntil-scene Garage 5\n"
      "set TotalEarning 100000\nframes 1\npress Canvas/Right\nframes 1\npress Canvas/Action/Buy\npress Canvas/Confirm/Card/Yes\nframes 1\ndump\n"
      "press Canvas/Action/Play\nuntil-scene LevelSelection 5\nframes 1\n"
      "press Canvas/Modes/Mode1\npress Canvas/Levels1/Grid/Level1\ndump\nframes 222\ndump\n"
      "frames 30\ncall GamePlayManager.Pause\ncall GamePlayManager.mainMenu\nuntil-scene MainMenu 400\nframes 1\ndump\n";
  GameRun run = runGame(script);
  // A gameplay scene that cannot be built from the content fails here, not as a skip.
  ASSERT_FALSE(run.logged("cannot load scene 'FinalScene'")) << run.err;
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_GE(run.dumps.size(), 3u);
  EXPECT_EQ(storeValue(run.dumps[0], "Vehicle1"), 1);
  EXPECT_TRUE(visible(ref(run.dumps[0], "VehicleSelection", "playButton")));
  EXPECT_EQ(storeValue(run.dumps[1], "SelectedVehicleIndex"), 1);
  EXPECT_EQ(run.dumps[1]["statics"]["LevelSelection.modeValue"], 1);
  EXPECT_EQ(run.dumps[1]["statics"]["LevelSelection.mode1lvlno"], 1);
  ASSERT_EQ(run.dumps[2]["scene"], "FinalScene") << run.err;
  ASSERT_EQ(run.dumps.size(), 4u) << run.err;
  EXPECT_EQ(run.dumps[3]["scene"], "MainMenu") << "home from the level, through the loading screen";
  EXPECT_EQ(ref(run.dumps[3], "MainMenu", "earning")["text"], std::to_string(storeValue(run.dumps[3], "TotalEarning")));
}

TEST(MenuLoop, BackButtonsLeadHome) {
  GameRun run = runGame(
      "frames 1\npress Canvas/Modes/Mode1\npress Canvas/Top/Back\npress Canvas/Top/Back\nuntil-scene Garage 2\nframes 1\n"
      "press Canvas/Top/Back\nuntil-scene MainMenu 2\nframes 1\ndump\n",
      inScene("LevelSelection"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.last()["scene"], "MainMenu");
}
