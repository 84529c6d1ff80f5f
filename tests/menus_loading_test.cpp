// The loading screens are modal: while one counts, taps, clicks, the back key and gamepad
// buttons reach nothing under it, and the level chosen is the level played. Real SDL events
// (mouse, finger, keys, gamepad) in offscreen runs, aimed at the buttons the panel covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "gameplay_fixture.h"
#include "menus_support.h"

using namespace patrol::test;
using json = nlohmann::json;

namespace {

struct Point {
  int x = -1, y = -1;
};

// The centre of a button of a dump's render list, in window pixels.
Point centre(const json& dump, const std::string& path) {
  for (auto& b : dump["render"]["buttons"])
    if (b["path"] == path) {
      const auto& r = b["rect"];
      return {static_cast<int>(r[0].get<float>() + r[2].get<float>() / 2), static_cast<int>(r[1].get<float>() + r[3].get<float>() / 2)};
    }
  ADD_FAILURE() << "no button " << path;
  return {};
}

std::string xy(Point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
std::string click(Point p) {
  return "inject mouse move " + xy(p) + "\ninject mouse down " + xy(p) + "\nframes 1\ninject mouse up " + xy(p) + "\nframes 1\n";
}
std::string tap(Point p) { return "inject finger down 1 " + xy(p) + "\nframes 1\ninject finger up 1 " + xy(p) + "\nframes 1\n"; }
std::string key(const std::string& k) { return "inject key down " + k + "\nframes 1\ninject key up " + k + "\nframes 1\n"; }
std::string pad(const std::string& b) { return "inject pad button " + b + " down\nframes 1\ninject pad button " + b + " up\nframes 1\n"; }

GameOptions offscreen(const std::string& scene, const menus::Store& store = {}) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o = menus::inScene(scene, store, gameplayContent());
  o.args = {"--offscreen", "--width", "640", "--height", "360"};
  return o;
}

}  // namespace

// Level selection: the first level is chosen by a click; everything that follows while the
// count runs aims at the other level buttons, the back button and the mode panel's way out.
TEST(ModalLoading, LevelSelectionLoadingTakesNoInputAndPlaysTheChosenLevel) {
  const menus::Store store = {{"LevelsCompletedMode1", 3}};
  const std::string open = "frames 5\npress Canvas/Modes/Mode1\nframes 20\n";
  GameRun look = runGame(open + "dump\n", offscreen("LevelSelection", store));
  ASSERT_EQ(look.exitCode, 0) << look.err;
  const json& d = look.last();
  const Point level1 = centre(d, "Canvas/Levels1/Grid/Level1"), level2 = centre(d, "Canvas/Levels1/Grid/Level2"),
              level3 = centre(d, "Canvas/Levels1/Grid/Level3"), back = centre(d, "Canvas/Top/Back");

  // Arrows give a level button the keyboard focus, then the click on level 1 starts loading.
  const std::string during = click(level2) + tap(level3) + click(back) + click(back) + tap(back) + key("Escape") + key("Escape") +
                             key("Right") + key("Return") + pad("b") + pad("back") + pad("dpright") + pad("a");
  GameRun run = runGame(open + key("Right") + key("Right") + click(level1) + "dump\n" + during + "dump\nuntil-scene FinalScene 400\nframes 2\ndump\n",
                        offscreen("LevelSelection", store));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 3u);
  EXPECT_TRUE(menus::activeSelf(menus::ref(run.dumps[0], "LevelSelection", "LoadingPanel"))) << "the click chose level 1";
  EXPECT_EQ(run.dumps[0]["statics"]["LevelSelection.mode1lvlno"], 1);
  const json& counting = run.dumps[1];
  EXPECT_EQ(counting["scene"], "LevelSelection") << "nothing left for the garage";
  EXPECT_EQ(counting["statics"]["LevelSelection.mode1lvlno"], 1) << "no tap under the loading screen chose another level";
  EXPECT_EQ(counting["statics"]["LevelSelection.modeValue"], 1);
  EXPECT_TRUE(menus::activeSelf(menus::ref(counting, "LevelSelection", "LoadingPanel")));
  EXPECT_TRUE(menus::activeSelf(menus::ref(counting, "LevelSelection", "levelselectionpanel1"))) << "back did not close the level panel";
  for (auto& b : counting["render"]["buttons"]) EXPECT_FALSE(b["focused"].get<bool>()) << b["path"] << " has the focus under the panel";
  EXPECT_EQ(run.last()["scene"], "FinalScene");
  EXPECT_EQ(run.last()["course"]["mode"], 1);
  EXPECT_EQ(run.last()["course"]["level"], 1) << "the level chosen is the level played";
}

// The gameplay scene: Restart from the pause panel starts the loading screen; clicks and taps
// on the panel's resume, sound, music and home buttons, Escape, P, R and the gamepad's
// buttons change nothing while it counts, and the same level is played again.
TEST(ModalLoading, GameplayLoadingTakesNoInputAndReplaysTheLevel) {
  const LevelChoice level{2, 3, {{"Sound", 0}, {"Music", 0}}};
  GameRun look = playLevel(level, "frames 2\ncall GamePlayManager.Pause\nframes 2\ndump\n", offscreen("FinalScene"));
  ASSERT_EQ(look.exitCode, 0) << look.err;
  const json& d = look.last();
  auto at = [&](const char* name) { return centre(d, std::string("Canvas/PausePanel/Card/") + name); };
  const Point resume = at("ResumeButton"), restart = at("RestartButton"), home = at("HomeButton"), sound = at("SoundToggle"),
              music = at("MusicToggle");

  const std::string during = click(resume) + tap(sound) + click(music) + click(home) + tap(restart) + key("Escape") + key("P") +
                             key("R") + pad("b") + pad("start") + pad("a");
  GameRun run = playLevel(level, "frames 2\n" + click(centre(look.last(), "Canvas/HUD/PauseButton")) + click(restart) + "dump\n" + during +
                                     "dump\nframes 230\ndump\n",
                          offscreen("FinalScene"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 3u);
  EXPECT_TRUE(active(run.dumps[0], "loadingPanel")) << "the click on Restart started the loading screen";
  const json& counting = run.dumps[1];
  EXPECT_EQ(counting["scene"], "FinalScene");
  EXPECT_TRUE(active(counting, "levelPausePanel")) << "resume was not pressed";
  EXPECT_EQ(key(counting, "Sound"), 0) << "the sound toggle under the loading screen was not pressed";
  EXPECT_EQ(key(counting, "Music"), 0) << "the music toggle under the loading screen was not pressed";
  EXPECT_EQ(counting["statics"]["GamePlayManager.homeclickonLoading"], false) << "home was not pressed";
  EXPECT_EQ(counting["statics"]["GamePlayManager.loadingreplay"], true);
  EXPECT_EQ(run.last()["scene"], "FinalScene");
  EXPECT_EQ(run.last()["course"]["level"], 3) << "the level is played again";
}

// The frame that issues the load is seen as it stands: the last picture of the loading screen
// reads 100% (the new scene replaces it at that frame's end, before it would be drawn).
TEST(LoadingScreen, TheLastPictureReadsOneHundredPercent) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o = menus::inScene("LevelSelection");
  o.args = {"--offscreen", "--width", "640", "--height", "360"};
  const GameRun run =
      runGame("frames 2\ncall LevelSelection.modeSelectionPanel 1\ncall LevelSelection.levelSelected 1\nuntil-scene FinalScene 400\ndump\n", o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json& leaving = run.last()["render"]["leaving"];
  EXPECT_EQ(leaving["scene"], "LevelSelection");
  EXPECT_NE(std::find(leaving["labels"].begin(), leaving["labels"].end(), "100%"), leaving["labels"].end()) << leaving.dump();
}
