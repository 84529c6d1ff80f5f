// The game in each of its languages: every screen and panel a player reaches has a translation
// for every word it shows; the language comes from the system until the LANGUAGE row chooses
// one, and the choice is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/locale/Locale.h"
#include "support/GameRun.h"

using patrol::test::GameOptions;
using patrol::test::GameRun;
using patrol::test::runGame;

namespace {

// From the first scene through every screen and panel, a dump on each.
const char* const kWalk[] = {
    "until-scene MainMenu 600\nframes 2\n",
    "press Canvas/Main/Settings\n",
    "press Canvas/Settings/Card/Controls\n",
    "call ControlsPage.Hide\ncall MainMenu.closeSettingPanel\npress Canvas/Main/Exit\n",
    "press Canvas/Exit/Card/MoreGames\n",
    "press Canvas/Promotions/Card/Close\nframes 20\ncall MainMenu.No\npress Canvas/Main/VideoOffer\n",
    "press Canvas/Video/Card/Close\nframes 20\npress Canvas/Main/Share\n",
    "call MainMenu.Play\nuntil-scene Garage 300\n",
    "press Canvas/Right\nframes 1\npress Canvas/Right\n",
    "press Canvas/Action/Buy\n",
    "press Canvas/NoCash/Close\nframes 20\npress Canvas/Top/FreeCash\n",
    "press Canvas/Video/Card/Close\nframes 20\nset TotalEarning 5000\nframes 1\npress Canvas/Action/Buy\n",
    "press Canvas/Confirm/Card/Cancel\nframes 20\ncall VehicleSelection.Play\nuntil-scene LevelSelection 300\n",
    "press Canvas/Modes/Mode2\n",
    "frames 300\npress Canvas/Modes/Mode1\n",
    "call LevelSelection.levelSelected 1\nframes 30\n",
    "until-scene FinalScene 400\nframes 30\n",
    "press Canvas/HUD/TrialButton\n",
    "press Canvas/TrialCarsPanel/Card/CloseButton\nframes 5\ncall GamePlayManager.Pause\n",
    "call GamePlayManager.Resume\nframes 5\ncall GamePlayManager.LevelComplete\nframes 60\n",
    "call GamePlayManager.Restart\nuntil-scene FinalScene 400\nframes 30\ncall GamePlayManager.levelFailed\nframes 120\n",
};

std::string walkScript(int languageSetting) {
  std::string s = "set Language " + std::to_string(languageSetting) + "\n";
  for (const char* step : kWalk) s += std::string(step) + "frames 15\ndump\n";
  return s;
}

}  // namespace

class LocaleScreens : public ::testing::TestWithParam<int> {};

// Every word on every screen has its translation: a string the catalogue lacks would reach the
// player in English, so the walk names each one.
TEST_P(LocaleScreens, EveryScreenHasATranslationForEveryWordItShows) {
  const int index = GetParam();
  const GameRun run = runGame(walkScript(index + 1));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), std::size(kWalk));
  EXPECT_EQ(run.last()["scene"], "FinalScene");
  const auto& loc = run.last()["locale"];
  EXPECT_EQ(loc["language"], patrol::locale::languages()[static_cast<size_t>(index)].code);
  for (const auto& s : loc["missing"]) ADD_FAILURE() << "no translation of '" << s.get<std::string>() << "'";
  EXPECT_FALSE(run.logged("the game speaks English")) << "the catalogue was not read";
}

INSTANTIATE_TEST_SUITE_P(Locale, LocaleScreens, ::testing::Range(1, static_cast<int>(patrol::locale::languages().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(patrol::locale::languages()[static_cast<size_t>(i.param)].code);
                         });

TEST(LocaleChoice, TheSystemsLanguageUntilTheLanguageRowChoosesOneWhichIsKept) {
  GameOptions o;
  o.systemLanguage = "fr_FR.UTF-8";
  o.keepData = true;
  const std::string open = "until-scene MainMenu 600\nframes 2\npress Canvas/Main/Settings\nframes 20\ndump\n";
  GameRun first = runGame(open + "press Canvas/Settings/Card/LanguageRow/Choice\nframes 2\ndump\n", o);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(first.dumps.size(), 2u);
  EXPECT_EQ(first.dumps[0]["locale"]["language"], "fr") << "the system's language";
  EXPECT_TRUE(first.logged("language: fr (the system's)"));
  // The row steps on from the language in force and saves the choice.
  EXPECT_EQ(first.dumps[1]["locale"]["language"], "de");
  EXPECT_EQ(first.dumps[1]["store"]["Language"], 5);
  EXPECT_TRUE(first.logged("language: de (chosen)"));

  o.dataDir = first.dataDir;
  o.systemLanguage = "it_IT.UTF-8";
  GameRun second = runGame(open, o);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.last()["locale"]["language"], "de") << "the choice wins over the system's";

  GameOptions unknown;
  unknown.systemLanguage = "ja_JP.UTF-8";
  GameRun third = runGame(open + "set Language 99\nframes 2\ndump\n", unknown);
  ASSERT_EQ(third.exitCode, 0) << third.err;
  EXPECT_EQ(third.dumps[0]["locale"]["language"], "en") << "a language the game does not speak falls back to English";
  EXPECT_EQ(third.dumps[1]["locale"]["language"], "en") << "so does a saved value out of range";
}

// A damaged catalogue is a content error naming its file and line; the game plays on in English.
TEST(LocaleChoice, ADamagedCatalogueIsNamedAndTheGameSpeaksEnglish) {
  namespace fs = std::filesystem;
  const std::string content = patrol::test::freshDir("content");
  fs::copy(PATROL_CONTENT_DIR, content, fs::copy_options::recursive);
  {
    std::ofstream po(content + "/locale/es.po", std::ios::trunc);
    po << "msgid \"PLAY\"\nmsgstr \"JUGAR\n";
  }
  GameOptions o;
  o.contentDir = content;
  o.systemLanguage = "es_ES.UTF-8";
  GameRun run = runGame("until-scene MainMenu 600\nframes 2\ndump\n", o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.logged("content/locale/es.po: line 2: expected a quoted string; the game speaks English")) << run.err;
  EXPECT_EQ(run.last()["locale"]["language"], "en");
  EXPECT_EQ(run.last()["scene"], "MainMenu");
}
