// The main menu: switches and their highlights, the panels, quitting, the cash label, and the
// way to the garage, through the real scene and its buttons.
#include <gtest/gtest.h>

#include "menus_support.h"

using namespace patrol::test;
using namespace patrol::test::menus;

namespace {
// Returns a reference into the dump, so the GameRun that holds the dump must outlive it. If the
// field is missing, ref hands back one shared null object, which visible and activeSelf both read
// as false. Each check of a panel or source being hidden therefore relies on other checks seeing
// the same field visible.
const nlohmann::json& mm(const nlohmann::json& d, const std::string& f) { return ref(d, "MainMenu", f); }
}  // namespace

// With no store passed, inScene seeds nothing, so this pins the defaults. A switch counts 0 as on
// and 1 as off, the reverse of a usual flag, and that is why unset values give both switches on.
// In soundsGlow and musicglow, element 0 is the highlight of On and element 1 that of Off.
TEST(MainMenu, FirstStartShowsBothSwitchesOnAndFullVolume) {
  GameRun run = runGame("frames 1\ndump\n", inScene("MainMenu"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto& d = run.last();
  EXPECT_TRUE(activeSelf(mm(d, "soundsGlow")[0]));
  EXPECT_FALSE(activeSelf(mm(d, "soundsGlow")[1]));
  EXPECT_TRUE(activeSelf(mm(d, "musicglow")[0]));
  EXPECT_FALSE(activeSelf(mm(d, "musicglow")[1]));
  EXPECT_TRUE(visible(mm(d, "soundAudioSource")));
  EXPECT_TRUE(visible(mm(d, "musicAudioSource")));
  EXPECT_EQ(d["listenerVolume"], 1.0);
  EXPECT_EQ(d["timeScale"], 1.0);
  EXPECT_EQ(mm(d, "earning")["text"], "0");
  // The uneven capitals belong to the text the game logs and must be kept as they are.
  EXPECT_TRUE(run.logged("BG Sound ON"));
  EXPECT_TRUE(run.logged("BG Music oN"));
}

// Each case is a separate run with its own seeded store, so no value carries over from the case
// before. For {0, 1}, sound 0 lights the On highlight and keeps its source active, while music 1
// lights Off and its source is already inactive after the first frame, with no button pressed.
TEST(MainMenu, SavedSwitchesAreShownAtStart) {
  struct Case {
    int sound, music;
    // The On and Off fields are the expected highlights (elements 0 and 1), and the Active fields
    // say whether the audio source is visible.
    bool soundOn, soundOff, soundActive, musicOn, musicOff, musicActive;
    const char* comment;
  };
  const Case cases[] = {
      {1, 1, false, true, false, false, true, false, "both off"},
      {0, 1, true, false, true, false, true, false, "music off"},
      // Values from outside the game leave the sources as authored and both highlights off.
      {7, -3, false, false, true, false, false, true, "out of range"},
  };
  for (const Case& c : cases) {
    GameRun run = runGame("frames 1\ndump\n", inScene("MainMenu", {{"Sound", c.sound}, {"Music", c.music}}));
    ASSERT_EQ(run.exitCode, 0) << c.comment << run.err;
    const auto& d = run.last();
    EXPECT_EQ(activeSelf(mm(d, "soundsGlow")[0]), c.soundOn) << c.comment;
    EXPECT_EQ(activeSelf(mm(d, "soundsGlow")[1]), c.soundOff) << c.comment;
    EXPECT_EQ(visible(mm(d, "soundAudioSource")), c.soundActive) << c.comment;
    EXPECT_EQ(activeSelf(mm(d, "musicglow")[0]), c.musicOn) << c.comment;
    EXPECT_EQ(activeSelf(mm(d, "musicglow")[1]), c.musicOff) << c.comment;
    EXPECT_EQ(visible(mm(d, "musicAudioSource")), c.musicActive) << c.comment;
  }
}

// The first three dumps bracket the delay: right after the press, 11 frames on (one short of 12)
// and 13 frames on (one past it). The fourth follows the On button directly, and the fifth covers
// Off and then On within the delay.
TEST(MainMenu, SoundOffSilencesAfterTheClickAndSoundOnCancelsIt) {
  // 0.2 s of game time is 12 frames; the routine resumes in the frame that reaches it.
  GameRun run = runGame(
      "frames 1\npress Canvas/Main/Settings\npress Canvas/Settings/Card/SoundRow/Off\ndump\nframes 11\ndump\nframes 2\ndump\n"
      "press Canvas/Settings/Card/SoundRow/On\ndump\n"
      "press Canvas/Settings/Card/SoundRow/Off\nframes 5\npress Canvas/Settings/Card/SoundRow/On\nframes 30\ndump\n",
      inScene("MainMenu"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Stops here if the script ended early, because the checks below index the dumps directly.
  ASSERT_EQ(run.dumps.size(), 5u);
  EXPECT_EQ(storeValue(run.dumps[0], "Sound"), 1);
  EXPECT_TRUE(visible(mm(run.dumps[0], "soundAudioSource"))) << "the click of the off button still plays";
  EXPECT_FALSE(activeSelf(mm(run.dumps[0], "soundsGlow")[0]));
  EXPECT_TRUE(activeSelf(mm(run.dumps[0], "soundsGlow")[1]));
  EXPECT_TRUE(visible(mm(run.dumps[1], "soundAudioSource")));
  EXPECT_FALSE(visible(mm(run.dumps[2], "soundAudioSource"))) << "silenced 0.2 s after the off button";
  EXPECT_EQ(storeValue(run.dumps[3], "Sound"), 0);
  EXPECT_TRUE(visible(mm(run.dumps[3], "soundAudioSource")));
  // On within the 0.2 s: the pending silence is dropped.
  EXPECT_EQ(storeValue(run.dumps[4], "Sound"), 0);
  // The dump comes 5 + 30 = 35 frames after the Off button, well past the 12-frame delay, so a
  // silence still pending would have struck by now.
  EXPECT_TRUE(visible(mm(run.dumps[4], "soundAudioSource")));
  EXPECT_TRUE(activeSelf(mm(run.dumps[4], "soundsGlow")[0]));
}

// Calls the controller directly instead of through the buttons, to reach an index that neither of
// them is used for here. The dumps follow the off, on, off then on, and index 4 calls in that
// order. In the third, 3 + 30 frames pass after the off call, enough for an uncancelled silence to
// show.
TEST(MainMenu, SetSoundByIndex) {
  GameRun run = runGame(
      "frames 1\ncall MainMenu.SetSound 1\nframes 13\ndump\ncall MainMenu.SetSound 0\nframes 1\ndump\n"
      "call MainMenu.SetSound 1\nframes 3\ncall MainMenu.SetSound 0\nframes 30\ndump\ncall MainMenu.SetSound 4\nframes 1\ndump\n",
      inScene("MainMenu"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(storeValue(run.dumps[0], "Sound"), 1);
  EXPECT_FALSE(visible(mm(run.dumps[0], "soundAudioSource")));
  EXPECT_TRUE(activeSelf(mm(run.dumps[0], "soundsGlow")[1]));
  // storeValue also gives 0 for a key that is absent. The check means something because the dump
  // before it had 1.
  EXPECT_EQ(storeValue(run.dumps[1], "Sound"), 0);
  EXPECT_TRUE(visible(mm(run.dumps[1], "soundAudioSource")));
  EXPECT_TRUE(visible(mm(run.dumps[2], "soundAudioSource"))) << "SetSound(0) cancels the pending silence";
  // Another index is written as given and clears both highlights.
  EXPECT_EQ(storeValue(run.dumps[3], "Sound"), 4);
  EXPECT_FALSE(activeSelf(mm(run.dumps[3], "soundsGlow")[0]));
  EXPECT_FALSE(activeSelf(mm(run.dumps[3], "soundsGlow")[1]));
}

// There are no frames between a press and its dump, so the source must switch within the press
// itself. Sound differs: its source stays active for 0.2 s after Off.
TEST(MainMenu, MusicSwitchActsAtOnce) {
  GameRun run = runGame(
      "frames 1\npress Canvas/Main/Settings\npress Canvas/Settings/Card/MusicRow/Off\ndump\npress Canvas/Settings/Card/MusicRow/On\ndump\n",
      inScene("MainMenu"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(storeValue(run.dumps[0], "Music"), 1);
  EXPECT_FALSE(visible(mm(run.dumps[0], "musicAudioSource")));
  EXPECT_TRUE(activeSelf(mm(run.dumps[0], "musicglow")[1]));
  EXPECT_EQ(storeValue(run.dumps[1], "Music"), 0);
  EXPECT_TRUE(visible(mm(run.dumps[1], "musicAudioSource")));
  EXPECT_TRUE(activeSelf(mm(run.dumps[1], "musicglow")[0]));
  EXPECT_TRUE(run.logged("Music OF"));
  EXPECT_TRUE(run.logged("Music ON"));
}

TEST(MainMenu, PanelsOpenAndCloseBackToTheMainPanel) {
  GameRun run = runGame(
      "frames 1\npress Canvas/Main/Settings\ndump\npress Canvas/Settings/Card/Close\ndump\n"
      "press Canvas/Main/Exit\ndump\npress Canvas/Exit/Card/No\ndump\n"
      "press Canvas/Main/VideoOffer\ndump\npress Canvas/Video/Card/Close\ndump\n"
      "press Canvas/Main/Exit\npress Canvas/Exit/Card/MoreGames\ndump\npress Canvas/Promotions/Card/Close\ndump\n",
      inScene("MainMenu"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // One row for each dump in script order, with exactly one panel visible in each.
  struct View {
    bool main, settings, exit, video, promotions;
  };
  const View views[] = {
      {false, true, false, false, false}, {true, false, false, false, false},  // settings, closed
      {false, false, true, false, false}, {true, false, false, false, false},  // exit, no
      {false, false, false, true, false}, {true, false, false, false, false},  // video offer, closed
      {false, false, false, false, true}, {false, false, true, false, false},  // promotions from exit, back to exit
  };
  // Ties the rows to the script: a dump added without a row, or the reverse, stops here before the
  // loop can index past either list.
  ASSERT_EQ(run.dumps.size(), std::size(views));
  // Even views are taken after opening a panel and odd ones after closing it, so a failure at view
  // 7 means that closing promotions did not return to the exit dialog.
  for (size_t i = 0; i < std::size(views); ++i) {
    const auto& d = run.dumps[i];
    EXPECT_EQ(visible(mm(d, "mainmenupanel")), views[i].main) << "view " << i;
    EXPECT_EQ(visible(mm(d, "settingsPanel")), views[i].settings) << "view " << i;
    EXPECT_EQ(visible(mm(d, "exitPanel")), views[i].exit) << "view " << i;
    EXPECT_EQ(visible(mm(d, "watchVideoPanel")), views[i].video) << "view " << i;
    EXPECT_EQ(visible(mm(d, "adsPanel")), views[i].promotions) << "view " << i;
  }
}

// The dump command after the quit must not run, so there is no last dump to read and the empty
// list is itself the proof.
TEST(MainMenu, YesQuitsTheGame) {
  GameRun run = runGame("frames 1\npress Canvas/Main/Exit\npress Canvas/Exit/Card/Yes\nframes 5\ndump\n", inScene("MainMenu"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.dumps.empty()) << "nothing runs after the game quits";
}

// The store starts at 12 and is changed behind the menu's back. The label is redrawn by a frame,
// so one has to pass between each set and its dump. The text is the plain number, without
// separators, and a negative total is neither clamped nor hidden.
TEST(MainMenu, CashLabelFollowsTheStoreEveryFrame) {
  GameRun run = runGame("frames 1\nset TotalEarning 4321\nframes 1\ndump\nset TotalEarning -5\nframes 1\ndump\n",
                        inScene("MainMenu", {{"TotalEarning", 12}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(mm(run.dumps[0], "earning")["text"], "4321");
  EXPECT_EQ(mm(run.dumps[1], "earning")["text"], "-5");
}

// Escape is held for one frame and released for one, so that the second input counts as a new
// press and not as the first one still held.
TEST(MainMenu, BackKeyFollowsTheOpenPanel) {
  GameRun run = runGame(
      "frames 1\ninput key:escape 1\nframes 1\ninput key:escape 0\nframes 1\ndump\n"
      "input key:escape 1\nframes 1\ninput key:escape 0\nframes 1\ndump\n",
      inScene("MainMenu"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(visible(mm(run.dumps[0], "exitPanel"))) << "back on the main panel asks to exit";
  EXPECT_TRUE(visible(mm(run.dumps[1], "mainmenupanel"))) << "back in the exit dialog answers no";
}

// The change of scene has to be complete one frame after the press.
TEST(MainMenu, PlayLeadsToTheGarage) {
  GameRun run = runGame("frames 1\npress Canvas/Main/Play\nframes 1\ndump\n", inScene("MainMenu"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.last()["scene"], "Garage");
}
