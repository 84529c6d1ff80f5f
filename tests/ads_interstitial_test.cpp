// Interstitials: pending shows, reloads after close, the combined shows across the two
// networks, and the game suspended while a full-screen ad covers it. Through the real game
// with the script driving the networks.
#include <gtest/gtest.h>

#include "ads_support.h"

using namespace patrol::test;
using nlohmann::json;

namespace {
// Returns a reference into the dump, so the GameRun that holds the dump must outlive it. The dump
// is const, and operator[] on a const json object requires the member to exist: a misspelt or
// absent name is undefined behaviour, not null.
const json& inter(const json& d) { return d["ads"]["interstitial"]; }
// The pending flag is a field of the service component, apart from the networks' own state under
// "ads", so a test can tell a remembered show from one on screen. It is returned by value and does
// not depend on what component() hands back.
json pending(const json& d) { return patrol::test::component(d, "AllAdsFunctions")["showAdmobInsterstitial"]; }
}  // namespace

// Follows one interstitial from an unfilled request to the load after its close. Each network
// event is followed by a frame before the dump, so the service has handled it by the time the
// state is read.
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
  // The checks below index dumps 0 to 4, so a wrong count has to stop the test here.
  ASSERT_EQ(run.dumps.size(), 5u);
  EXPECT_EQ(pending(run.dumps[0]), true);
  EXPECT_EQ(inter(run.dumps[0])["showing"], false);
  EXPECT_EQ(inter(run.dumps[1])["showing"], true);
  EXPECT_EQ(pending(run.dumps[1]), false);
  EXPECT_EQ(inter(run.dumps[1])["loaded"], false) << "a shown interstitial has spent its ad";
  // Exact equality is meant: 30 frames ran between these dumps, and even one of them adding game
  // time would make the values differ. The real-time check that follows shows that the run itself
  // kept going.
  EXPECT_EQ(run.dumps[2]["time"], run.dumps[1]["time"]) << "no game time passes under a full-screen ad";
  EXPECT_GT(run.dumps[2]["realTime"].get<double>(), run.dumps[1]["realTime"].get<double>());
  EXPECT_EQ(inter(run.dumps[3])["showing"], false);
  EXPECT_EQ(countLog(run, "interstitial closed."), 1);
  // Compared with dump 2, taken while the ad was still up, so the frames after the close must have
  // moved the game clock.
  EXPECT_GT(run.dumps[4]["time"].get<double>(), run.dumps[2]["time"].get<double>()) << "the game resumed";
  EXPECT_EQ(inter(run.dumps[4])["loaded"], true);
  EXPECT_EQ(inter(run.dumps[4])["showing"], false);
}

// The cancel comes before the load lands. It clears only the wish to show and leaves the load
// running, which is why the ad ends up loaded but not showing.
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
  // Trace of the loads: three wait at first (start-up and two requests). The first to land shows
  // the ad and clears the pending flag, and the close starts a fourth. Two land before the second
  // dump and the last before the third, all with nothing pending.
  GameRun run = runGame(script, adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 3u);
  EXPECT_EQ(inter(run.dumps[0])["showing"], true);
  EXPECT_EQ(inter(run.dumps[1])["showing"], false) << "a later loaded event shows nothing";
  EXPECT_EQ(inter(run.dumps[2])["showing"], false);
  // All loads are spent: a fourth outcome has nothing to complete.
  GameRun more = runGame(std::string(script) + "ad primary loaded interstitial\n", adsGame());
  // The script alone completes four loads, one, then two, then one, so the appended line is a
  // fifth outcome. The automation command refuses it and the run exits with 1.
  EXPECT_EQ(more.exitCode, 1);
  EXPECT_NE(more.err.find("no load of this interstitial is waiting"), std::string::npos) << more.err;
}

// showReelAdMobInterstital, showReelInterstital and showAdMobReelInterstital try the second
// network first and fall back to the first unit, which goes pending when empty.
// showAdMobInterstitalReel asks the extra unit instead: if that has an ad, the show goes to the
// first unit, otherwise to the second network or nowhere.
TEST(AdsInterstitial, CombinedShowsChooseTheNetworkInTheirOwnOrder) {
  struct Case {
    const char* name;
    const char* setup;
    const char* call;
    const char* secondShowing;  // "" for none
    bool primaryShowing;
    // Concerns the first unit's flag only; the extra unit has a flag of its own.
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
    // The frame between setup and call lets the loaded and ready events take effect before the
    // service chooses a network.
    GameRun run = runGame(std::string("frames 1\n") + c.setup + "frames 1\ncall AllAdsFunctions." + c.call + "\nframes 1\ndump\n", adsGame());
    ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
    const json& d = run.last();
    const json& second = d["ads"]["second"]["showing"];
    // With no ad up the dump holds null, not an empty string, so "" in the table needs its own
    // check.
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
  // One line comes from ShowInterstitail, the other from showReelAdMobInterstital, which falls
  // back to the first unit because the second network is not ready yet.
  EXPECT_EQ(countLog(run, "Exception: the ad unit 'interstitial' was never created (context: AllAdsFunctions)"), 2);
  // ShowInterstitailExtra, and showAdMobInterstitalReel asking whether it has an ad.
  EXPECT_EQ(countLog(run, "Exception: the ad unit 'interstitialExtra' was never created"), 2);
  // The failed question about the extra unit counts as "no ad", so the call goes on to the second
  // network, initialized late by InitReeladd.
  EXPECT_EQ(run.last()["ads"]["second"]["showing"], "default");
  // A show of a unit that does not exist must not be remembered, or the flag would stay raised
  // with no load to answer it.
  EXPECT_EQ(pending(run.last()), false);
}

// Same clock check as for the primary interstitial, on the other network: 20 frames under the ad
// add no game time, and the clock moves again after the finish.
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

// The service starts no full-screen ad while one covers the app: a pending show that loads
// under a cover waits until the cover closes, then shows; a request made under a cover (a
// pause that the cover's loss of focus brought about) shows nothing and leaves nothing pending.
TEST(AdsInterstitial, OneFullScreenAdAtATime) {
  struct Case {
    const char* name;
    const char* cover;    // puts a full-screen ad up
    const char* request;  // made while it is up
    const char* close;    // closes it
    // False in every row: a second-network request made under a cover is dropped, not postponed.
    bool secondAfter;     // a second-network ad follows the close
    bool firstAfter;      // the first interstitial follows the close
  };
  // In the first two rows the interstitial is already pending when the video goes up, and its load
  // lands under the cover, so it shows after the close. In the last two the request itself is made
  // under the cover, with ads ready to serve it, and nothing may follow.
  const Case cases[] = {
      {"a pending interstitial over the second network's rewarded video",
       "call AllAdsFunctions.ShowInterstitail\nad second ready rewardedVideo on\nframes 1\ncall AllAdsFunctions.ShowRewardedReelADS\n",
       "ad primary loaded interstitial\n", "ad second finish rewardedVideo finished\n", false, true},
      {"a pending interstitial over the primary rewarded video",
       "call AllAdsFunctions.ShowInterstitail\nad primary loaded rewardBasedVideo\nframes 1\ncall AllAdsFunctions.ShowRewardedReelADS\n",
       "ad primary loaded interstitial\n", "ad primary close rewardBasedVideo\n", false, true},
      {"a pause under an interstitial, the second network ready",
       "ad primary loaded interstitial\nframes 1\ncall AllAdsFunctions.ShowInterstitail\nad second ready default on\n",
       "call AllAdsFunctions.showReelAdMobInterstital\n", "ad primary close interstitial\n", false, false},
      {"a level failed under the second network's ad",
       "ad second ready default on\nframes 1\ncall AllAdsFunctions.showReelAdMobInterstital\nad primary loaded interstitialExtra\n"
       "ad primary loaded interstitial\n",
       "call AllAdsFunctions.showAdMobInterstitalReel\ncall AllAdsFunctions.ShowInterstitailExtra\n",
       "ad second finish default finished\n", false, false},
  };
  for (const Case& c : cases) {
    // Three dumps per case: with the cover up, after the request, and after the close. Three
    // frames follow the request and the close, leaving time for an unwanted ad to appear.
    std::string script = std::string("frames 1\n") + c.cover + "frames 1\ndump\n" + c.request + "frames 3\ndump\n" + c.close +
                         "frames 3\ndump\n";
    GameRun run = runGame(script, adsGame());
    ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
    ASSERT_EQ(run.dumps.size(), 3u) << c.name;
    const json& before = run.dumps[0];
    const json& under = run.dumps[1];
    const json& after = run.dumps[2];
    // Counts the full-screen ads on screen. The second network adds at most one, whichever
    // placement is showing, and each of the three primary units adds its own.
    auto up = [](const json& d) {
      int n = d["ads"]["second"]["showing"].is_null() ? 0 : 1;
      for (const char* u : {"interstitial", "interstitialExtra", "rewardBasedVideo"}) n += d["ads"][u]["showing"].get<bool>() ? 1 : 0;
      return n;
    };
    EXPECT_EQ(up(before), 1) << c.name;
    EXPECT_EQ(up(under), 1) << c.name << ": a second full-screen ad came up over the first";
    // A count of 1 would also hold if one ad had replaced another, so this check and the next
    // require the same state as before the request.
    EXPECT_EQ(under["ads"]["second"]["showing"], before["ads"]["second"]["showing"]) << c.name;
    EXPECT_EQ(inter(under)["showing"], inter(before)["showing"]) << c.name;
    EXPECT_EQ(after["ads"]["second"]["showing"].is_null(), !c.secondAfter) << c.name;
    EXPECT_EQ(inter(after)["showing"], c.firstAfter) << c.name << ": the pending show after the cover closed";
    // Holds for both kinds of row: a postponed show clears its flag when it comes up, and a
    // dropped request never leaves one raised.
    EXPECT_EQ(pending(after), false) << c.name;
    EXPECT_EQ(component(after, "AllAdsFunctions")["showAdmobInsterstitialExtra"], false) << c.name;
  }
}
