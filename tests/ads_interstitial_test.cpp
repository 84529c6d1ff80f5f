// Interstitials: pending shows, reloads after close, the combined shows across the two
// networks, and the game suspended while a full-screen ad covers it. Through the real game
// with the script driving the networks.
#include <gtest/gtest.h>

#include "ads_support.h"

using namespace patrol::test;
using nlohmann::json;

namespace {
const json& inter(const json& d) { return d["ads"]["interstitial"]; }
json pending(const json& d) { return patrol::test::component(d, "AllAdsFunctions")["showAdmobInsterstitial"]; }
}  // namespace

TEST(AdsInterstitial, AShowWithNoAdBecomesPendingAndTheLoadShowsIt) {
  const char* script =
      "frames 1\n"
      "call AllAdsFunctions.ShowInterstitail\n"
      "frames 1\ndump\n"                // 0: pending, nothing on screen
      "ad primary loaded interstitial\n"
      "frames 1\ndump\n"                // 1: the loaded handler showed it
      "frames 30\ndump\n"               // 2: still up, game time stood still
      "ad primary close interstitial\n"
      "frames 1\ndump\n"                // 3: closed; loading again
      "ad primary loaded interstitial\n"
      "frames 1\ndump\n";               // 4: loaded, not shown (nothing pending)
  GameRun run = runGame(script, adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 5u);
  EXPECT_EQ(pending(run.dumps[0]), true);
  EXPECT_EQ(inter(run.dumps[0])["showing"], false);
  EXPECT_EQ(inter(run.dumps[1])["showing"], true);
  EXPECT_EQ(pending(run.dumps[1]), false);
  EXPECT_EQ(inter(run.dumps[1])["loaded"], false) << "a shown interstitial has spent its ad";
  EXPECT_EQ(run.dumps[2]["time"], run.dumps[1]["time"]) << "no game time passes under a full-screen ad";
  EXPECT_GT(run.dumps[2]["realTime"].get<double>(), run.dumps[1]["realTime"].get<double>());
  EXPECT_EQ(inter(run.dumps[3])["showing"], false);
  EXPECT_EQ(countLog(run, "interstitial closed."), 1);
  EXPECT_GT(run.dumps[4]["time"].get<double>(), run.dumps[2]["time"].get<double>()) << "the game resumed";
  EXPECT_EQ(inter(run.dumps[4])["loaded"], true);
  EXPECT_EQ(inter(run.dumps[4])["showing"], false);
}

TEST(AdsInterstitial, CancellingAPendingShowLetsTheLoadCompleteSilently) {
  GameRun run = runGame(
      "call AllAdsFunctions.ShowInterstitail\ncall AllAdsFunctions.HideAdmobInterstitial\n"
      "ad primary loaded interstitial\nframes 1\ndump\n",
      adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(inter(run.last())["showing"], false);
  EXPECT_EQ(inter(run.last())["loaded"], true);
}

TEST(AdsInterstitial, TwoRequestsStartTwoLoadsAndOnlyTheFirstLoadShows) {
  // The start-up's own load, then one load per request.
  const char* script =
      "call AllAdsFunctions.ShowInterstitail\ncall AllAdsFunctions.ShowInterstitail\n"
      "ad primary loaded interstitial\nframes 1\ndump\n"
      "ad primary close interstitial\nframes 1\n"
      "ad primary loaded interstitial\nad primary loaded interstitial\nframes 1\ndump\n"
      "ad primary loaded interstitial\nframes 1\ndump\n";  // the close's load
  GameRun run = runGame(script, adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 3u);
  EXPECT_EQ(inter(run.dumps[0])["showing"], true);
  EXPECT_EQ(inter(run.dumps[1])["showing"], false) << "a later loaded event shows nothing";
  EXPECT_EQ(inter(run.dumps[2])["showing"], false);
  // All loads are spent: a fourth outcome has nothing to complete.
  GameRun more = runGame(std::string(script) + "ad primary loaded interstitial\n", adsGame());
  EXPECT_EQ(more.exitCode, 1);
  EXPECT_NE(more.err.find("no load of this interstitial is waiting"), std::string::npos) << more.err;
}

TEST(AdsInterstitial, CombinedShowsChooseTheNetworkInTheirOwnOrder) {
  struct Case {
    const char* name;
    const char* setup;
    const char* call;
    const char* secondShowing;  // "" for none
    bool primaryShowing;
    bool pendingAfter;
  };
  const Case cases[] = {
      {"second ready: primary untouched", "ad second ready default on\nad primary loaded interstitial\n", "showReelAdMobInterstital",
       "default", false, false},
      {"second not ready: first unit shows", "ad primary loaded interstitial\n", "showReelAdMobInterstital", "", true, false},
      {"second not ready, no ad: pending", "", "showReelInterstital", "", false, true},
      {"same steps under the other name", "ad second ready default on\n", "showAdMobReelInterstital", "default", false, false},
      {"extra loaded, first empty: pending on the first", "ad primary loaded interstitialExtra\n", "showAdMobInterstitalReel", "",
       false, true},
      {"extra empty, second ready: the second shows", "ad second ready default on\n", "showAdMobInterstitalReel", "default", false,
       false},
      {"extra empty, second not ready: nothing", "ad primary loaded interstitial\n", "showAdMobInterstitalReel", "", false, false},
  };
  for (const Case& c : cases) {
    GameRun run = runGame(std::string("frames 1\n") + c.setup + "frames 1\ncall AllAdsFunctions." + c.call + "\nframes 1\ndump\n", adsGame());
    ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
    const json& d = run.last();
    const json& second = d["ads"]["second"]["showing"];
    if (*c.secondShowing) {
      EXPECT_EQ(second, c.secondShowing) << c.name;
    } else {
      EXPECT_TRUE(second.is_null()) << c.name;
    }
    EXPECT_EQ(inter(d)["showing"], c.primaryShowing) << c.name;
    EXPECT_EQ(pending(d), c.pendingAfter) << c.name;
  }
}

TEST(AdsInterstitial, ShowsBeforeTheUnitsExistLogAndTheSecondNetworkStillServes) {
  const char* script =
      "call AllAdsFunctions.ShowInterstitail\ncall AllAdsFunctions.ShowInterstitailExtra\n"
      "call AllAdsFunctions.showReelAdMobInterstital\n"
      "call AllAdsInitialize.InitReeladd \"late-game\"\nad second ready default on\nframes 1\n"
      "call AllAdsFunctions.showAdMobInterstitalReel\nframes 1\ndump\n";
  GameRun run = runGame(script, adsGame("AdsOff"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(countLog(run, "Exception: the ad unit 'interstitial' was never created (context: AllAdsFunctions)"), 2);
  EXPECT_EQ(countLog(run, "Exception: the ad unit 'interstitialExtra' was never created"), 1);
  EXPECT_EQ(run.last()["ads"]["second"]["showing"], "default");
  EXPECT_EQ(pending(run.last()), false);
}

TEST(AdsInterstitial, TheSecondNetworksDefaultPlacementSuspendsTheGameUntilItFinishes) {
  const char* script =
      "ad second ready default on\nframes 1\ncall AllAdsFunctions.showReelAdMobInterstital\nframes 1\ndump\n"
      "frames 20\ndump\n"
      "ad second finish default finished\nframes 2\ndump\n";
  GameRun run = runGame(script, adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.dumps[0]["ads"]["second"]["showing"], "default");
  EXPECT_EQ(run.dumps[1]["time"], run.dumps[0]["time"]);
  EXPECT_TRUE(run.dumps[2]["ads"]["second"]["showing"].is_null());
  EXPECT_GT(run.dumps[2]["time"].get<double>(), run.dumps[1]["time"].get<double>());
  EXPECT_EQ(run.dumps[2]["ads"]["second"]["ready"]["default"], false) << "in manual mode nothing loads again by itself";
}
