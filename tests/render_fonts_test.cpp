// The cut-down fonts of the browser build: a walk through every screen and panel of the game,
// drawn with them, needs no glyph they lack, in English and in the languages whose words need
// letters English has none of; the same walk with fonts that lack some names them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/GameRun.h"

using namespace patrol::test;

namespace {

// From the first scene through the menus, the garage, level selection and a level's panels,
// every ad unit filled (their texts are drawn too).
std::string walk() {
  std::string s = "frames 1\n";
  for (const char* u : {"bannerView", "bannerView1", "bannerView2", "bannerView3", "bannerView4", "bannerView5", "bannerView6",
                        "bannerViewRectangle", "bannerViewRectangle1", "bannerViewRectangle2", "bannerViewRectangle3",
                        "bannerViewRectangle4"})
    s += std::string("ad primary loaded ") + u + "\n";
  const char* steps[] = {
      "until-scene MainMenu 600\n",
      "press Canvas/Main/Settings\n",
      "press Canvas/Settings/Card/Controls\n",
      "call ControlsPage.Hide\ncall MainMenu.closeSettingPanel\n",
      "press Canvas/Main/Exit\n",
      "press Canvas/Exit/Card/MoreGames\n",
      "press Canvas/Promotions/Card/Close\nframes 20\ncall MainMenu.No\n",
      "press Canvas/Main/VideoOffer\n",
      "press Canvas/Video/Card/Close\nframes 20\npress Canvas/Main/Share\n",
      "call MainMenu.Play\nuntil-scene Garage 300\n",
      "press Canvas/Right\nframes 1\npress Canvas/Right\n",
      "press Canvas/Action/Buy\n",
      "press Canvas/NoCash/Close\nframes 20\npress Canvas/Top/FreeCash\n",
      "press Canvas/Video/Card/Close\nframes 20\nset TotalEarning 5000\nframes 1\npress Canvas/Action/Buy\n",
      "press Canvas/Confirm/Card/Cancel\nframes 20\ncall VehicleSelection.Play\nuntil-scene LevelSelection 300\n",
      "press Canvas/Modes/Mode1\n",
      "call LevelSelection.levelSelected 2\n",
      "until-scene FinalScene 400\nframes 30\n",
      "press Canvas/HUD/TrialButton\n",
      "press Canvas/TrialCarsPanel/Card/CloseButton\nframes 5\ncall GamePlayManager.Pause\n",
      "call GamePlayManager.Resume\nframes 5\ncall GamePlayManager.LevelComplete\n",
      "call GamePlayManager.Restart\n",
      "frames 260\ncall GamePlayManager.levelFailed\n",
  };
  for (const char* step : steps) s += std::string(step) + "frames 15\n";
  return s + "dump\n";
}

GameRun drawnWith(const std::string& fonts, const std::string& script) {
  GameOptions o;
  o.args = {"--offscreen", "--width", "960", "--height", "540", "--ads", "manual", "--fonts", fonts};
  return runGame(script, o);
}

}  // namespace

TEST(FontSubset, EveryScreenDrawsWithTheCutDownFonts) {
#ifndef PATROL_FONT_SUBSET_DIR
  GTEST_SKIP() << "the cut-down fonts are not made here (no pyftsubset)";
#else
  const GameRun run = drawnWith(PATROL_FONT_SUBSET_DIR, walk());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto& render = run.last()["render"];
  EXPECT_EQ(std::filesystem::path(render["font"].get<std::string>()).parent_path(), std::filesystem::path(PATROL_FONT_SUBSET_DIR));
  EXPECT_EQ(render["missingGlyphs"], nlohmann::json::array()) << "characters drawn that the cut-down fonts lack";
  EXPECT_EQ(run.last()["scene"], "FinalScene") << "the walk ended early";

  // Cyrillic, and the Latin letters of Polish and Turkish, come from the catalogues alone.
  for (const int language : {7, 8, 9}) {
    const GameRun in = drawnWith(PATROL_FONT_SUBSET_DIR, "set Language " + std::to_string(language) + "\n" + walk());
    ASSERT_EQ(in.exitCode, 0) << in.err;
    EXPECT_EQ(in.last()["render"]["missingGlyphs"], nlohmann::json::array()) << "characters drawn that the cut-down fonts lack, language " << language;
    EXPECT_EQ(in.last()["scene"], "FinalScene") << "the walk ended early, language " << language;
  }

  // The check sees a missing glyph: fonts of printable ASCII only lack the settings panel's minus.
  const std::string ascii = freshDir("ascii-fonts");
  for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
    const std::string cmd = std::string("pyftsubset ") + PATROL_FONT_SUBSET_DIR + "/" + f + " --unicodes=20-7E --output-file=" + ascii + "/" + f +
                            " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  const GameRun bare = drawnWith(ascii, "until-scene MainMenu 600\npress Canvas/Main/Settings\nframes 20\ndump\n");
  ASSERT_EQ(bare.exitCode, 0) << bare.err;
  EXPECT_EQ(bare.last()["render"]["missingGlyphs"], nlohmann::json::array({"U+2212"}));
#endif
}
