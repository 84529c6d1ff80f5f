// The placements each menu screen asks of the ad service: one banner and at most one
// rectangle per view, and the garage's reward selector with a real video.
#include <gtest/gtest.h>

#include <set>

#include "menus_support.h"

using namespace patrol::test;
using namespace patrol::test::menus;

namespace {
// The banner-type units showing, by field name.
std::set<std::string> showing(const nlohmann::json& d) {
  std::set<std::string> out;
  // A unit without a "visible" field counts as hidden. The set makes the result independent of the
  // order in which the units are listed.
  for (auto& [name, unit] : d["ads"]["units"].items())
    if (unit.value("visible", false)) out.insert(name);
  return out;
}
}  // namespace

TEST(MenuAds, EachViewShowsItsBannerAndRectangle) {
  struct Step {
    const char* action;
    std::set<std::string> units;
  };
  // The steps share one run, so each starts from the view the previous one left: closing the
  // settings needs them opened first. The empty action looks at the menu as it opens.
  const Step menu[] = {
      {"", {"bannerView1"}},
      {"call MainMenu.SettingPanelShow", {"bannerViewRectangle"}},
      {"call MainMenu.closeSettingPanel", {"bannerView1"}},
      {"call MainMenu.exit", {"bannerViewRectangle"}},
      {"call MainMenu.No", {"bannerView1"}},
  };
  std::string script = "until-scene MainMenu 400\n";
  // Each step adds exactly one dump, which ties dump i to menu[i]; the five steps fill dumps 0 to
  // 4, and the garage, level selection and chosen level follow as 5, 6 and 7.
  for (const Step& s : menu) script += std::string(s.action) + "\nframes 2\ndump\n";
  script += "call MainMenu.Play\nuntil-scene Garage 300\nframes 2\ndump\ncall VehicleSelection.Play\nuntil-scene LevelSelection 300\nframes 2\ndump\n"
            "call LevelSelection.modeSelectionPanel 1\ncall LevelSelection.levelSelected 1\nframes 2\ndump\n";
  GameRun run = runGame(script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Checked as an assertion because the fixed indexes below would read past the end if a dump were
  // missing.
  ASSERT_EQ(run.dumps.size(), std::size(menu) + 3);
  for (size_t i = 0; i < std::size(menu); ++i)
    EXPECT_EQ(showing(run.dumps[i]), menu[i].units) << "main menu step " << i << ": " << menu[i].action;
  EXPECT_EQ(showing(run.dumps[5]), std::set<std::string>{"bannerView2"}) << "garage";
  EXPECT_EQ(showing(run.dumps[6]), std::set<std::string>{"bannerView4"}) << "level selection";
  EXPECT_EQ(showing(run.dumps[7]), std::set<std::string>{"bannerViewRectangle2"}) << "a level chosen";
}

// The first dump comes one frame after Watch, with the selector still raised; the second, four
// seconds later, must find it lowered. The cash is compared exactly, so a repeated payment fails,
// and the label must show the stored total.
TEST(MenuAds, GarageVideoPaysOnceAndLowersTheSelector) {
  GameRun run = runGame(
      "until-scene MainMenu 400\ncall MainMenu.Play\nuntil-scene Garage 300\nframes 60\n"
      "press Canvas/Top/FreeCash\npress Canvas/Video/Card/Watch\nframes 1\ndump\nseconds 4\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.dumps[0]["statics"]["VehicleSelection.showrewardedvideobool"], true);
  EXPECT_EQ(storeValue(run.dumps[1], "TotalEarning"), 100);
  EXPECT_EQ(run.dumps[1]["statics"]["VehicleSelection.showrewardedvideobool"], false);
  EXPECT_EQ(ref(run.dumps[1], "VehicleSelection", "totalEarningTxt")["text"], "100");
}
