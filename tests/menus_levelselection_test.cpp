// Mode and level selection: mode locks and messages, level unlocks from progress, the bonus
// popup, the hand-over statics, back navigation and the loading screen, in the real scene.
#include <gtest/gtest.h>

#include <cmath>

#include "menus_support.h"

using namespace patrol::test;
using namespace patrol::test::menus;

namespace {
// Returns by reference, so the GameRun that holds the dump must stay alive while the result is in
// use.
const nlohmann::json& ls(const nlohmann::json& d, const std::string& f) { return ref(d, "LevelSelection", f); }

// Which of the ten lock overlays of a mode are still shown.
std::vector<bool> locks(const nlohmann::json& d, int mode) {
  // The scene lists the overlays in level order, so index j of the result stands for level j + 1.
  std::vector<bool> out;
  for (auto& r : ls(d, "Mode" + std::to_string(mode) + "LockLevels")) out.push_back(activeSelf(r));
  return out;
}
// Expected overlay pattern; firstLocked is a zero-based index, not a level number. lockedFrom(4)
// leaves indices 0 to 3 false and sets 4 to 9, so levels 1 to 4 are open. 0 locks all ten and 10
// locks none; a negative value would write in front of the vector.
std::vector<bool> lockedFrom(int firstLocked) {
  std::vector<bool> v(10, false);
  for (int j = firstLocked; j < 10; ++j) v[j] = true;
  return v;
}
}  // namespace

TEST(LevelSelection, FreshProgressOpensOnlyModeOneLevelOne) {
  // The locked modes are pressed from 5 down to 2 and mode 1 comes last, because opening it hides
  // the mode panel that holds the other buttons. Dumps 0 to 3 are therefore the refusals and dump
  // 4 is the open level panel.
  std::string script = "frames 1\n";
  for (int m = 5; m >= 2; --m) script += "press Canvas/Modes/Mode" + std::to_string(m) + "\ndump\n";
  script += "press Canvas/Modes/Mode1\ndump\n";
  GameRun run = runGame(script, inScene("LevelSelection"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // In the order of the presses: messages[i] belongs to mode 5 - i, so index 0 is mode 5 and index
  // 3 is mode 2.
  const char* messages[] = {"Please finish all levels of four modes to unlock this mode.",
                            "Please finish all levels of three modes to unlock this mode.",
                            "Please finish all levels of two modes to unlock this mode.",
                            "Please finish all levels of first mode to unlock this mode."};
  for (int i = 0; i < 4; ++i) {
    const auto& d = run.dumps[i];
    EXPECT_EQ(ls(d, "showMessageUnlockLevels")["text"], messages[i]);
    EXPECT_TRUE(visible(ls(d, "showMessageUnlockLevels")));
    EXPECT_TRUE(visible(ls(d, "modeselecitonpanel"))) << "a locked mode changes no view";
    // Zero means no mode has been chosen; a refused press must not record one.
    EXPECT_EQ(d["statics"]["LevelSelection.modeValue"], 0);
  }
  const auto& open = run.dumps[4];
  EXPECT_EQ(open["statics"]["LevelSelection.modeValue"], 1);
  EXPECT_FALSE(visible(ls(open, "modeselecitonpanel")));
  EXPECT_TRUE(visible(ls(open, "levelselectionpanel1")));
  // Nothing completed still opens level 1, so the first overlay expected is index 1. The overlay
  // and the button's interactable flag are separate states, and both are checked.
  EXPECT_EQ(locks(open, 1), lockedFrom(1));
  EXPECT_EQ(ls(open, "alllevelsbtns")[0]["interactable"], true);
  EXPECT_EQ(ls(open, "alllevelsbtns")[1]["interactable"], false);
  EXPECT_TRUE(activeSelf(ls(open, "lvl2modelockimage")));
  EXPECT_TRUE(run.logged("Completed Levels --->>> 0"));
}

TEST(LevelSelection, LockMessageHidesAfterFiveSeconds) {
  // The two dumps fall on either side of the limit: 4.9 s after the press the message must still
  // be there, and at 5.1 s it must be gone.
  GameRun run = runGame("frames 1\npress Canvas/Modes/Mode3\nseconds 4.9\ndump\nseconds 0.2\ndump\n", inScene("LevelSelection"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(visible(ls(run.dumps[0], "showMessageUnlockLevels")));
  EXPECT_FALSE(visible(ls(run.dumps[1], "showMessageUnlockLevels")));
}

TEST(LevelSelection, LevelsUnlockUpToTheHighestCompletedPlusOne) {
  // completed is the saved number of finished levels; firstLocked is the overlay index handed to
  // lockedFrom. Three completed levels give index 4, since the level after the last finished one
  // is open too.
  struct Case {
    int mode, completed, firstLocked;
    const char* comment;
  };
  const Case cases[] = {
      {1, 3, 4, "three done: levels 1 to 4"},
      {1, 9, 10, "nine done: all ten"},
      {1, 10, 10, "mode finished: exactly the ten"},
      {1, 25, 10, "more than ten from outside the game: still the ten"},
      {1, -2, 0, "negative from outside the game: nothing unlocks"},
      {4, 0, 1, "an open later mode starts at its level 1"},
  };
  for (const Case& c : cases) {
    const std::string m = std::to_string(c.mode);
    Store store = {{"LevelsCompletedMode" + m, c.completed}};
    // Mode 1 needs no unlock key. A later mode without this entry would refuse the press, and its
    // level panel would not open.
    if (c.mode > 1) store.push_back({"Unlockmode" + m, 1});
    GameRun run = runGame("frames 1\npress Canvas/Modes/Mode" + m + "\ndump\n", inScene("LevelSelection", store));
    ASSERT_EQ(run.exitCode, 0) << c.comment << run.err;
    EXPECT_EQ(locks(run.last(), c.mode), lockedFrom(c.firstLocked)) << c.comment;
    EXPECT_TRUE(visible(ls(run.last(), "levelselectionpanel" + m))) << c.comment;
  }
}

TEST(LevelSelection, UnlockedModesHideTheirLockImages) {
  // Mode 3 has no saved key and mode 5 has the value 2, which gives two different ways of being
  // locked beside the two modes that are open.
  GameRun run = runGame("frames 1\ndump\n", inScene("LevelSelection", {{"Unlockmode2", 1}, {"Unlockmode4", 1}, {"Unlockmode5", 2}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto& d = run.last();
  EXPECT_FALSE(activeSelf(ls(d, "lvl2modelockimage")));
  EXPECT_TRUE(activeSelf(ls(d, "lvl3modelockimage")));
  EXPECT_FALSE(activeSelf(ls(d, "lvl4modelockimage")));
  EXPECT_TRUE(activeSelf(ls(d, "lvl5modelockimage"))) << "any value but 1 is locked";
}

// CashRewarded holds 1 while a bonus is waiting and 2 once its popup has been shown. The first
// dump proves that a locked mode 2 leaves the 1 untouched. Unlocking it in the running scene must
// then bring up the popup within a frame, and the waits of 2.9 s and 0.2 s bracket the moment it
// hides.
TEST(LevelSelection, BonusPopupShowsOnceWhenItsModeIsOpen) {
  // Mode 1's bonus waits for mode 2 to open; mode 5's needs nothing.
  GameRun run = runGame("frames 1\ndump\nset Unlockmode2 1\nframes 1\ndump\nseconds 2.9\ndump\nseconds 0.2\ndump\n",
                        inScene("LevelSelection", {{"CashRewarded1", 1}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(visible(ls(run.dumps[0], "showModeUnlockReward")));
  EXPECT_EQ(storeValue(run.dumps[0], "CashRewarded1"), 1);
  EXPECT_TRUE(visible(ls(run.dumps[1], "showModeUnlockReward")));
  EXPECT_EQ(storeValue(run.dumps[1], "CashRewarded1"), 2);
  EXPECT_TRUE(run.logged("unlock check..."));
  EXPECT_TRUE(visible(ls(run.dumps[2], "showModeUnlockReward")));
  EXPECT_FALSE(visible(ls(run.dumps[3], "showModeUnlockReward"))) << "hidden 3 s later";

  // The popup appears in the first frame with no Unlockmode key set. Four seconds is well past its
  // display time, so the second dump shows it hidden and the saved value still at 2.
  GameRun five = runGame("frames 1\ndump\nseconds 4\ndump\n", inScene("LevelSelection", {{"CashRewarded5", 1}}));
  ASSERT_EQ(five.exitCode, 0) << five.err;
  EXPECT_TRUE(visible(ls(five.dumps[0], "showModeUnlockReward")));
  EXPECT_EQ(storeValue(five.dumps[0], "CashRewarded5"), 2);
  EXPECT_FALSE(visible(ls(five.dumps[1], "showModeUnlockReward")));
  EXPECT_EQ(storeValue(five.dumps[1], "CashRewarded5"), 2) << "shown once in the life of the saved data";
}

TEST(LevelSelection, ALevelButtonRecordsTheLevelAndStartsTheLoadingScreen) {
  // Five completed levels in mode 2 open levels 1 to 6, so level 4 can be pressed.
  GameRun run = runGame(
      "frames 1\npress Canvas/Modes/Mode2\npress Canvas/Levels2/Grid/Level4\ndump\nframes 221\ndump\n",
      inScene("LevelSelection", {{"Unlockmode2", 1}, {"LevelsCompletedMode2", 5}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto& d = run.dumps[0];
  EXPECT_EQ(d["statics"]["LevelSelection.modeValue"], 2);
  // The level goes into the static of the chosen mode; mode 1's static has to stay at zero.
  EXPECT_EQ(d["statics"]["LevelSelection.mode2lvlno"], 4);
  EXPECT_EQ(d["statics"]["LevelSelection.mode1lvlno"], 0);
  EXPECT_TRUE(visible(ls(d, "LoadingPanel")));
  EXPECT_EQ(component(run.dumps[1], "LoadNextScene")["loadboolonce"], false) << "222 frames of loading screen";
}

TEST(LevelSelection, EnteringForgetsTheEarlierChoice) {
  // A level recorded before, then a level call with no level panel open: nothing is recorded
  // and the loading screen still starts.
  GameRun run = runGame("frames 1\ndump\ncall LevelSelection.levelSelected 3\ndump\n", inScene("LevelSelection"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Covers the mode and the level number of each of the five modes; the name is printed to tell
  // which one failed.
  for (const char* s : {"modeValue", "mode1lvlno", "mode2lvlno", "mode3lvlno", "mode4lvlno", "mode5lvlno"})
    EXPECT_EQ(run.dumps[0]["statics"][std::string("LevelSelection.") + s], 0) << s;
  // The call passed level 3, but with no mode panel open there is no mode to record it under.
  EXPECT_EQ(run.dumps[1]["statics"]["LevelSelection.mode1lvlno"], 0);
  EXPECT_TRUE(visible(ls(run.dumps[1], "LoadingPanel")));
}

TEST(LevelSelection, StaticsAreClearedOnEveryVisit) {
  // Statics set by an earlier visit (through the driver) are cleared when the scene is created.
  GameRun run = runGame("static LevelSelection.modeValue 3\nstatic LevelSelection.mode3lvlno 7\nframes 1\n"
                        "call LevelSelection.BacktoGarageScene\nframes 1\ncall VehicleSelection.Play\nframes 1\ndump\n",
                        inScene("LevelSelection"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Proves that the trip through the garage ended back here. Without this check, the zeros below
  // would say nothing about a second visit.
  EXPECT_EQ(run.last()["scene"], "LevelSelection");
  EXPECT_EQ(run.last()["statics"]["LevelSelection.modeValue"], 0);
  EXPECT_EQ(run.last()["statics"]["LevelSelection.mode3lvlno"], 0);
}

TEST(LevelSelection, BackGoesToTheModesThenToTheGarage) {
  // The same button does two things: the first press closes the level panel, and the second leaves
  // the scene, which is given a frame to change.
  GameRun run = runGame("frames 1\npress Canvas/Modes/Mode1\npress Canvas/Top/Back\ndump\npress Canvas/Top/Back\nframes 1\ndump\n",
                        inScene("LevelSelection"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(visible(ls(run.dumps[0], "modeselecitonpanel")));
  EXPECT_FALSE(visible(ls(run.dumps[0], "levelselectionpanel1")));
  EXPECT_EQ(run.dumps[0]["statics"]["LevelSelection.modeValue"], 1) << "back keeps the mode";
  EXPECT_EQ(run.dumps[1]["scene"], "Garage");
}

TEST(LevelSelection, ClicksPlayOnlyWithSoundOnAndSourcesFollowTheSwitches) {
  // clicks is the total over the three calls in the script: Locked, mode 1 and mode 9.
  struct Case {
    int sound, music;
    bool soundActive, musicActive;
    int clicks;
  };
  // A saved 0 is on and 1 is off. Other values split the two rules: the sources stay active for
  // anything but 1, while clicks need exactly 0, so 7 gives an active source and no click. With
  // sound on, the total is 2 because mode 9 is silent.
  const Case cases[] = {{0, 0, true, true, 2}, {1, 1, false, false, 0}, {7, 9, true, true, 0}};
  for (const Case& c : cases) {
    GameRun run = runGame("frames 1\ncall LevelSelection.Locked\ncall LevelSelection.modeSelectionPanel 1\ncall LevelSelection.modeSelectionPanel 9\ndump\n",
                          inScene("LevelSelection", {{"Sound", c.sound}, {"Music", c.music}}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(visible(ls(run.last(), "soundAudioSource")), c.soundActive) << c.sound;
    EXPECT_EQ(visible(ls(run.last(), "musicAudioSource")), c.musicActive) << c.music;
    EXPECT_EQ(clickPlays(run.last()), c.clicks) << "sound " << c.sound << "; a mode outside 1 to 5 makes no sound";
  }
}

TEST(LevelSelection, SelectedLevelImageHighlightsOnlyANumberInRange) {
  struct Case {
    int number;
    int highlighted;  // index, -1 none
  };
  // The saved number counts from 1 and the button index from 0, so 3 highlights index 2 and 10
  // highlights index 9. 0, 11 and -4 lie outside and highlight nothing.
  const Case cases[] = {{0, -1}, {3, 2}, {10, 9}, {11, -1}, {-4, -1}};
  for (const Case& c : cases) {
    GameRun run = runGame("frames 1\ncall LevelSelection.selectedLevelImg\ndump\n",
                          inScene("LevelSelection", {{"selectedLevelNumber", c.number}, {"LevelsCompletedMode1", 0}}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Sprites are not in a reference's description: take the images of mode 1's colour in scene
    // order (its mode card, then its ten level buttons) and see which carries the highlight.
    std::vector<std::string> sprites;
    // Red and blue are compared with a tolerance because the colour is stored as fractions. An
    // image without a sprite is kept as an empty string, so that the later positions do not shift.
    for (auto& img : run.last()["components"]["Image"])
      if (std::abs(img["color"][0].get<double>() - 0x2f / 255.0) < 1e-3 && std::abs(img["color"][2].get<double>() - 1.0) < 1e-3)
        sprites.push_back(img["sprite"].is_string() ? img["sprite"].get<std::string>() : "");
    // One mode card plus ten buttons. This has to stop the test on a mismatch, because the loop
    // below reads up to index 10.
    ASSERT_EQ(sprites.size(), 11u);
    for (int k = 0; k < 10; ++k)
      EXPECT_EQ(sprites[1 + k], k == c.highlighted ? "gradient" : "rounded") << "number " << c.number << ", button " << k;
  }
}
