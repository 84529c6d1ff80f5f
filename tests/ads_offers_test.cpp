// A rewarded offer with no video ready on either network: the player is told so ("No video
// right now", the garage's own notice or the service's) for 2 s of real time, and the offer's
// panel stays up and usable, on every screen that offers a video.
#include <gtest/gtest.h>

#include "ads_support.h"

using namespace patrol::test;
using nlohmann::json;

namespace {

const char* kToMainMenu = "until-scene MainMenu 600\nframes 2\n";
const char* kToGarage = "until-scene MainMenu 600\nframes 2\ncall MainMenu.Play\nuntil-scene Garage 100\nframes 30\n";
const char* kToLevels =
    "until-scene MainMenu 600\nframes 2\ncall MainMenu.Play\nuntil-scene Garage 100\nframes 2\n"
    "call VehicleSelection.Play\nuntil-scene LevelSelection 100\nframes 30\n";
const char* kToLevel =
    "until-scene MainMenu 600\nframes 2\ncall MainMenu.Play\nuntil-scene Garage 100\nframes 2\n"
    "call VehicleSelection.Play\nuntil-scene LevelSelection 100\nframes 2\n"
    "call LevelSelection.modeSelectionPanel 1\ncall LevelSelection.levelSelected 2\nuntil-scene FinalScene 400\nframes 5\n";

}  // namespace

TEST(AdsOffers, NoVideoReadyShowsTheNoticeForTwoSecondsAndThePanelStaysUsable) {
  struct Case {
    const char* name;
    const char* reach;
    const char* open;   // opens the offer's panel
    const char* watch;  // the offer
    const char* close;  // closes the panel
  };
  const Case cases[] = {
      {"main menu", kToMainMenu, "press Canvas/Main/VideoOffer\n", "press Canvas/Video/Card/Watch\n", "press Canvas/Video/Card/Close\n"},
      {"garage", kToGarage, "press Canvas/Top/FreeCash\n", "press Canvas/Video/Card/Watch\n", "press Canvas/Video/Card/Close\n"},
      {"level selection", kToLevels, "press Canvas/Top/VideoOffer\n", "press Canvas/Video/Card/Watch\n",
       "press Canvas/Video/Card/Close\n"},
      {"trial cars", kToLevel, "press Canvas/HUD/TrialButton\n", "press Canvas/TrialCarsPanel/Card/Cars/Trial7\n",
       "press Canvas/TrialCarsPanel/Card/CloseButton\n"},
  };
  GameOptions o;
  o.args = {"--headless", "--ads", "none"};  // nothing ever fills; the second network never gets ready
  for (const Case& c : cases) {
    // The offer, then (real time) 1.5 s and 2.2 s later; the offer again; the panel closed.
    const std::string script = std::string(c.reach) + c.open + "frames 20\ndump\n" + c.watch + "frames 1\ndump\n" +
                               "frames 90\ndump\nframes 40\ndump\n" + c.watch + "frames 1\ndump\n" + c.close + "frames 20\ndump\n";
    GameRun run = runGame(script, o);
    ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
    ASSERT_EQ(run.dumps.size(), 6u) << c.name;
    const bool told[] = {false, true, true, false, true};
    const char* when[] = {"before the offer", "at the offer", "1.5 s after", "2.2 s after", "asked again"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(run.dumps[i]["ads"]["noVideoNotice"].get<bool>(), told[i]) << c.name << ": " << when[i];
    EXPECT_EQ(countLog(run, "ads: no rewarded video is ready; the player is told so"), 2) << c.name;
    EXPECT_EQ(run.dumps[5]["timeScale"], 1.0) << c.name << ": the panel closed and play goes on";
  }
}
