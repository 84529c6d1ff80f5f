// The ad service's instance rules and its nineteen banner-type units, through the real game
// with the networks driven by the script (--ads manual).
#include <gtest/gtest.h>

#include "ads_support.h"

using namespace patrol::test;
using nlohmann::json;

namespace {
// The start-up gives this same id to each of the units it creates, so the rows need no id column
// of their own.
const char* kTestBanner = "ca-app-pub-3940256099942544/6300978111";
}

TEST(AdsService, StartUpCreatesTheTwelveUnitsHiddenAtTheirCornersAndNoOthers) {
  GameRun run = runGame("frames 1\ndump\n", adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json& d = run.last();
  // The created column separates the twelve start-up units from the seven that exist only on
  // demand. The dump lists size and corner for both kinds, so these columns are checked even where
  // nothing was created.
  struct Row {
    const char* field;
    bool created;
    int w, h;
    const char* position;
  };
  const Row rows[] = {
      {"bannerView", true, 320, 50, "top-left"},
      {"bannerView1", true, 468, 60, "top"},
      {"bannerView2", true, 468, 60, "top"},
      {"bannerView3", true, 468, 60, "top"},
      {"bannerView4", true, 468, 60, "bottom"},  // the only banner at the bottom edge
      {"bannerView5", true, 468, 60, "top"},
      {"bannerView6", true, 468, 60, "top"},
      {"bannerViewRectangle", true, 300, 250, "bottom-left"},
      {"bannerViewRectangle1", true, 200, 200, "bottom-left"},  // the square
      {"bannerViewRectangle2", true, 300, 250, "bottom-left"},
      {"bannerViewRectangle3", true, 300, 250, "bottom-left"},
      {"bannerViewRectangle4", true, 300, 250, "bottom-left"},
      {"bannerViewRectangleQuit", false, 300, 250, "bottom-left"},
      {"bannerViewRectanglePause", false, 300, 250, "bottom-left"},
      {"bannerViewRectangleWinLose", false, 300, 250, "bottom-left"},
      {"bannerNative", false, 300, 250, "bottom-left"},
      {"bannerNativeExtra", false, 200, 200, "bottom-left"},
      {"bannerSmartCustom", false, 468, 60, "top-left"},
      {"bannerSmartCustomRight", false, 468, 60, "bottom-right"},
  };
  // Comparing the counts first closes a gap: the loop looks only at the fields listed here, so an
  // additional unit in the dump would otherwise go unnoticed.
  ASSERT_EQ(d["ads"]["units"].size(), std::size(rows));
  for (const Row& r : rows) {
    const json& u = adUnit(d, r.field);
    EXPECT_EQ(u["created"], r.created) << r.field;
    EXPECT_EQ(u["size"], json::array({r.w, r.h})) << r.field;
    EXPECT_EQ(u["position"], r.position) << r.field;
    EXPECT_EQ(u["visible"], false) << r.field;
    EXPECT_EQ(u["loaded"], false) << r.field << ": nothing fills until the script says so";
    EXPECT_EQ(u["unitId"], r.created ? kTestBanner : "") << r.field;
  }
  EXPECT_EQ(d["statics"]["AllAdsFunctions.BannerAtLeft"], true);
}

TEST(AdsService, CreatingAUnitAgainReplacesItLoadingAndHiddenAndExistingUnitsKeepTheirCorner) {
  // Four dumps: the first unit shown and loaded, the unit just after its replacement, the state
  // after units were created with BannerAtLeft lowered, and the replacement once its own load is
  // completed.
  const char* script =
      "call AllAdsFunctions.showBanner\n"
      "ad primary loaded bannerView\n"
      "frames 1\ndump\n"
      "call AllAdsFunctions.initAdmobBanner \"second-id\"\n"
      "dump\n"
      "static AllAdsFunctions.BannerAtLeft false\n"
      "call AllAdsFunctions.initAdmobBanner4 \"right-id\"\n"
      "call AllAdsFunctions.initAdmobBannerCustomRight \"extra\"\n"
      "dump\n"
      // The replaced unit's own load is still waiting; the old unit's is gone with it.
      "ad primary loaded bannerView\n"
      "frames 1\ndump\n";
  GameRun run = runGame(script, adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  EXPECT_EQ(adUnit(run.dumps[0], "bannerView")["visible"], true);
  EXPECT_EQ(adUnit(run.dumps[0], "bannerView")["loaded"], true);
  const json& again = adUnit(run.dumps[1], "bannerView");
  EXPECT_EQ(again["unitId"], "second-id");
  // Neither the load state nor the visibility is carried over from the replaced unit, so a caller
  // that wants the new one on screen has to show it again.
  EXPECT_EQ(again["loaded"], false);
  EXPECT_EQ(again["visible"], false) << "a new unit starts hidden, whatever the old one was doing";
  // The corner is chosen when the unit is created: bannerView4 was at the bottom from the start-up
  // and moves to the top right only because it was created again after the static changed.
  EXPECT_EQ(adUnit(run.dumps[2], "bannerView4")["position"], "top-right");
  EXPECT_EQ(adUnit(run.dumps[2], "bannerSmartCustomRight")["position"], "top-right");
  EXPECT_EQ(adUnit(run.dumps[2], "bannerView")["position"], "top-left") << "lowering BannerAtLeft moves no unit";
  // The load that the script completes here belongs to the replacement.
  EXPECT_EQ(adUnit(run.dumps[3], "bannerView")["loaded"], true);
}

TEST(AdsService, ShowOfAnUncreatedUnitLogsOneExceptionRecordAndHideDoesNothing) {
  GameRun run = runGame(
      "frames 1\ndump\ncall AllAdsFunctions.showNative\ncall AllAdsFunctions.hideNative\n"
      "call AllAdsFunctions.hidebaraBannerRight\ndump\n",
      adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The first dump stands before the calls and the second after them. One show and two hides were
  // called on units that do not exist, and only the show may leave a record.
  const json& log = run.dumps[1]["log"];
  ASSERT_EQ(log.size(), 1u) << log.dump();
  EXPECT_EQ(log[0], "Exception: the ad unit 'bannerNative' was never created (context: AllAdsFunctions)");
}

TEST(AdsService, ADuplicateServiceFromALaterSceneIsDestroyedAndStopsListening) {
  // AdsHandover loads the test MainMenu after 4 s; that scene brings a second service.
  GameRun run = runGame("until-scene MainMenu 400\nframes 2\ndump\n", adsGame("AdsHandover"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json& d = run.last();
  // Stops the test before the next line indexes the key, which a const json object does not allow
  // when the key is absent.
  ASSERT_TRUE(d["components"].contains("AllAdsFunctions"));
  EXPECT_EQ(d["components"]["AllAdsFunctions"].size(), 1u);
  // One live component is not enough: a destroyed duplicate that stayed registered would react to
  // the second network's results as well, so the listener count is checked separately.
  EXPECT_EQ(d["ads"]["second"]["listeners"], 1) << "the destroyed duplicate no longer listens";
  EXPECT_EQ(adUnit(d, "bannerView")["created"], true) << "the first service and its units live on";
}

TEST(AdsService, LookupBeforeTheServicesOwnCreationFindsItAndTheServiceStillStarts) {
  // The start-up sits before the service in the scene and reaches it through Instance.
  GameRun run = runGame("frames 1\ndump\n", adsGame("AdsLookupFirst"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json& d = run.last();
  // The lookup marks the instance before the service's creation step has run. If that step took
  // the mark for a sign of another service, it would skip its own set-up and no listener would be
  // registered.
  EXPECT_EQ(d["ads"]["second"]["listeners"], 1) << "the service's creation step ran after the lookup marked it";
  EXPECT_EQ(adUnit(d, "bannerViewRectangle4")["created"], true);
  EXPECT_EQ(d["components"]["AllAdsFunctions"].size(), 1u);
}

TEST(AdsService, WithNoServiceEveryCallDoesNothingAndLogsOncePerKind) {
  // Two of the calls are repeated on purpose. Each message must still appear once, so the log
  // stays short when a screen keeps calling a missing service, while a different operation still
  // gets a line of its own.
  const char* script =
      "frames 1\n"
      "call AllAdsInitialize.showAdmobBanner\ncall AllAdsInitialize.showAdmobBanner\n"
      "call AllAdsInitialize.admobVideoShow\ncall AllAdsInitialize.LoadNextScene\ncall AllAdsInitialize.LoadNextScene\n"
      "frames 1\ndump\n";
  GameRun run = runGame(script, adsGame("NoService"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(countLog(run, "no ad service in this run; showBanner does nothing"), 1);
  EXPECT_EQ(countLog(run, "no ad service in this run; ShowInterstitailExtra does nothing"), 1);
  EXPECT_EQ(countLog(run, "no ad service in this run; ShowAdMobVideo does nothing"), 1);
  EXPECT_EQ(countLog(run, "no ad service in this run; initAdmobBanner does nothing"), 1);
  // A missing service is a normal way to run, so it must be reported with plain lines and not with
  // exception records.
  EXPECT_EQ(countLog(run, "Exception"), 0);
  EXPECT_EQ(adUnit(run.last(), "bannerView")["created"], false);
}

TEST(AdsService, TheGameStartedPastTheFirstSceneRunsWithoutAdService) {
  // The options are built by hand because the scene is the point here: the run begins in the
  // garage, so the scene that would have brought the service was never loaded.
  GameOptions opts;
  opts.args = {"--headless", "--ads", "manual"};
  opts.scene = "Garage";
  GameRun run = runGame("frames 30\ndump\n", opts);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.last()["scene"], "Garage");
  // The garage calls the banner selector by itself, without the script asking for it. The call
  // must pass harmlessly and be mentioned once over the 30 frames.
  EXPECT_EQ(countLog(run, "no ad service in this run; showOnebannerAtATime does nothing"), 1);
  EXPECT_EQ(run.last()["ads"]["second"]["listeners"], 0);
}
