// The ad start-up: its two switches, the creation pass, the second network's start, the
// wrappers over the service and the analytics dependency check.
#include <gtest/gtest.h>

#include <thread>

#include "ads_support.h"
#include "platform/analytics/Analytics.h"

using namespace patrol::test;
using nlohmann::json;

namespace {
// Plays short scripts through the game on the ad scenes and checks the JSON dumps: which units
// exist, under which ids, and what the service component holds afterwards. Most tests go through
// adsGame and runGame, so they see only the exit code, the error text, the log and the dumps; the
// last one calls the analytics API in this process instead. The three ids here are what the test
// switch must put in place of the configured ones, so the start-up cases compare against them
// literally.
const char* kTestBanner = "ca-app-pub-3940256099942544/6300978111";
const char* kTestInterstitial = "ca-app-pub-3940256099942544/1033173712";
const char* kTestVideo = "ca-app-pub-3940256099942544/5224354917";
}  // namespace

// Runs one scene for each combination of the two switches and dumps after a single frame, so
// creation has to be finished within that frame. The configured ids are spelled cfg-..., which
// makes a kept id easy to tell from a replaced one.
TEST(AdsStartUp, TheSwitchesChooseTheIdsAndWhetherAnythingIsCreated) {
  struct Case {
    const char* scene;
    bool created;
    const char* banner;
    const char* rectangle;
    const char* interstitial;
    const char* extra;
    const char* video;
    bool secondStarted;
  };
  const Case cases[] = {
      // Test switch: every primary id replaced, rectangles by the banner id; reelID as configured.
      {"Splash", true, kTestBanner, kTestBanner, kTestInterstitial, kTestInterstitial, kTestVideo, true},
      {"AdsProduction", true, "cfg-banner-0", "cfg-rect-4", "cfg-inter", "cfg-inter-extra", "cfg-video", true},
      // Both: the second pass reads the ids the first one overwrote.
      {"AdsBoth", true, kTestBanner, kTestBanner, kTestInterstitial, kTestInterstitial, kTestVideo, true},
      {"AdsOff", false, "", "", "", "", "", false},
  };
  for (const Case& c : cases) {
    GameRun run = runGame("frames 1\ndump\n", adsGame(c.scene));
    ASSERT_EQ(run.exitCode, 0) << c.scene << "\n" << run.err;
    const json& d = run.last();
    const json& a = d["ads"];
    EXPECT_EQ(adUnit(d, "bannerView")["created"], c.created) << c.scene;
    EXPECT_EQ(adUnit(d, "bannerView")["unitId"], c.banner) << c.scene;
    EXPECT_EQ(adUnit(d, "bannerViewRectangle4")["unitId"], c.rectangle) << c.scene;
    EXPECT_EQ(a["interstitial"]["unitId"], c.interstitial) << c.scene;
    EXPECT_EQ(a["interstitialExtra"]["unitId"], c.extra) << c.scene;
    EXPECT_EQ(a["rewardBasedVideo"]["bound"], c.created) << c.scene;
    EXPECT_EQ(a["rewardBasedVideo"]["unitId"], c.video) << c.scene;
    EXPECT_EQ(a["second"]["initialized"], c.secondStarted) << c.scene;
    // A network that was not started reports an empty game id, so AdsOff must not show cfg-game
    // even though its start-up component is in the scene.
    EXPECT_EQ(a["second"]["gameId"], c.secondStarted ? "cfg-game" : "") << c.scene;
    EXPECT_EQ(a["second"]["testMode"], false) << c.scene << ": production mode, whatever the test switch says";
    EXPECT_EQ(a["primaryInitialized"], true) << c.scene << ": the primary network starts in every case";
    EXPECT_EQ(d["statics"]["AllAdsFunctions.BannerAtLeft"], c.created) << c.scene;
    EXPECT_EQ(component(d, "AllAdsInitialize")["orgads"], false) << c.scene << ": the production switch is lowered when used";
    // Asked only where a banner was created; AdsOff has no unit whose corner could be compared.
    if (c.created) { EXPECT_EQ(adUnit(d, "bannerView")["position"], "top-left") << c.scene; }
  }
}

// Counts the waiting loads by answering them: a scripted "loaded" with no request behind it ends
// the run with exit code 1. The same script is therefore expected to pass after two passes, and to
// fail after one pass or when an extra interstitial load is put in front.
TEST(AdsStartUp, BothSwitchesRunThePassTwiceSoTheVideoIsRequestedTwice) {
  // Two loads wait for the video; the interstitial was made again, with one load of its own.
  const char* script =
      "ad primary loaded rewardBasedVideo\nad primary loaded rewardBasedVideo\nad primary loaded interstitial\n"
      "frames 1\ndump\n";
  GameRun both = runGame(script, adsGame("AdsBoth"));
  ASSERT_EQ(both.exitCode, 0) << both.err;
  // Splash raises only the test switch, so there is one video request: the first "loaded" line
  // uses it up and the second finds nothing waiting.
  GameRun once = runGame(script, adsGame("Splash"));
  EXPECT_EQ(once.exitCode, 1) << "one pass: one load of the video";
  // The loads are now interstitial, video, video, interstitial. If the first pass's interstitial
  // request were still waiting beside the second's, both interstitial lines would be answered and
  // the run would exit with 0.
  GameRun again = runGame(std::string("ad primary loaded interstitial\n") + script, adsGame("AdsBoth"));
  EXPECT_EQ(again.exitCode, 1) << "the first pass's interstitial went with its unit";
}

TEST(AdsStartUp, TheStartUpStaysInTheFirstSceneWhileTheServiceSurvives) {
  for (const char* content : {"game", "tests"}) {
    GameOptions o = adsGame("Splash");
    // Clearing the folder drops the test content that adsGame put there while the scene stays
    // Splash; the other round keeps the test content and starts in AdsHandover.
    if (std::string(content) == "game") o.contentDir.clear();  // the scenes the game ships
    else o.scene = "AdsHandover";
    // The first dump is taken in the start-up's own scene and the second two frames after MainMenu
    // is reached, so the pair shows that the component was there and then went.
    GameRun run = runGame("frames 1\ndump\nuntil-scene MainMenu 400\nframes 2\ndump\n", o);
    ASSERT_EQ(run.exitCode, 0) << content << "\n" << run.err;
    ASSERT_EQ(run.dumps.size(), 2u) << content;
    EXPECT_FALSE(component(run.dumps[0], "AllAdsInitialize").is_null()) << content;
    EXPECT_EQ(run.last()["scene"], "MainMenu") << content;
    EXPECT_TRUE(component(run.last(), "AllAdsInitialize").is_null()) << content << ": the start-up went with its scene";
    EXPECT_FALSE(component(run.last(), "AllAdsFunctions").is_null()) << content;
    EXPECT_EQ(adUnit(run.last(), "bannerView")["created"], true) << content << ": the units stay with the service";
  }
}

// No frame is run before the call and the dump follows at once, so cfg-game can only come from the
// scene's own start-up, and the later request with other-game must not replace it.
TEST(AdsStartUp, AnAlreadyStartedSecondNetworkIsLeftAsItIs) {
  GameRun run = runGame("call AllAdsInitialize.InitReeladd \"other-game\"\ndump\n", adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.last()["ads"]["second"]["gameId"], "cfg-game");
}

// Calls the wrappers of a row in order on AllAdsInitialize, runs one frame and looks for the
// effect on AllAdsFunctions and its units, not on the component that was called.
TEST(AdsStartUp, TheWrappersReachTheService) {
  struct Case {
    const char* calls;
    const char* unit;  // banner-type unit that ends visible, "" none
    // Expected value of the service's own flag for the extra interstitial. Only LoadNextScene
    // raises it, and no row reports a load that could use it up.
    bool pendingExtra;
    bool pendingFirst;
    const char* exception;  // "" none
  };
  // Rows ending in a hide call must leave nothing visible and no flag raised. The last three pairs
  // name units the start-up does not create, and the two calls together must log one exception
  // while the run still exits with 0.
  const Case cases[] = {
      {"showAdmobBanner", "bannerView", false, false, ""},
      {"showAdmobBanner hideAdmobBanner", "", false, false, ""},
      {"showRectangle", "bannerViewRectangle", false, false, ""},
      {"showRectangle hideAdmobRectangle", "", false, false, ""},
      {"LoadNextScene", "", true, false, ""},
      {"showAdmobInterstitial", "", false, true, ""},
      {"showAdmobInterstitial hideInterstitial", "", false, false, ""},
      {"showNativeRect hideNativeRect", "", false, false, "'bannerNative' was never created"},
      {"showbaraywalabanner hidebaraywalabanner", "", false, false, "'bannerSmartCustom' was never created"},
      {"showbaraywalabannerRight hidebaraywalabannerRight", "", false, false, "'bannerSmartCustomRight' was never created"},
  };
  for (const Case& c : cases) {
    std::string script = "frames 1\n";
    std::string calls = c.calls;
    // Splits the row at its spaces, one call command per name. For "showRectangle
    // hideAdmobRectangle" the first space is at 13, giving the first name, and at moves to 14; the
    // next find returns npos, substr stops at the end of the text and at becomes the size, which
    // ends the loop.
    for (size_t at = 0; at < calls.size();) {
      size_t sp = calls.find(' ', at);
      script += "call AllAdsInitialize." + calls.substr(at, sp - at) + "\n";
      at = sp == std::string::npos ? calls.size() : sp + 1;
    }
    script += "frames 1\ndump\n";
    GameRun run = runGame(script, adsGame());
    ASSERT_EQ(run.exitCode, 0) << c.calls << "\n" << run.err;
    const json& d = run.last();
    // Looks at every unit, so a wrapper that shows the wrong one fails too. An empty c.unit
    // matches no field name and so demands that all are hidden.
    for (auto& [field, u] : d["ads"]["units"].items()) EXPECT_EQ(u["visible"], field == c.unit) << c.calls << ": " << field;
    EXPECT_EQ(component(d, "AllAdsFunctions")["showAdmobInsterstitialExtra"], c.pendingExtra) << c.calls;
    EXPECT_EQ(component(d, "AllAdsFunctions")["showAdmobInsterstitial"], c.pendingFirst) << c.calls;
    EXPECT_EQ(d["scene"], "Splash") << c.calls << ": no wrapper loads a scene";
    EXPECT_EQ(countLog(run, "Exception"), *c.exception ? 1 : 0) << c.calls;
    if (*c.exception) { EXPECT_TRUE(run.logged(c.exception)) << c.calls; }
  }
}

TEST(AdsStartUp, AnUnavailableAnalyticsDependencyIsLoggedByTheCheckAndAnAvailableOneIsNot) {
  struct Case {
    const char* answer;
    const char* line;
  };
  // The option takes the status in lower case while the log line prints it capitalised; an empty
  // line means that nothing may be logged.
  const Case cases[] = {{"available", ""},
                        {"missing", "Could not resolve all analytics dependencies: Missing"},
                        {"updating", "Could not resolve all analytics dependencies: Updating"}};
  for (const Case& c : cases) {
    GameRun run = runGame("frames 1\ndump\n", adsGame("Splash", "manual", {"--analytics-deps", c.answer}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The check's worker is done by the end of the first frame: the line is in the first dump.
    EXPECT_EQ(countLog(run, "Could not resolve all analytics dependencies"), *c.line ? 1 : 0) << c.answer;
    if (*c.line) { EXPECT_TRUE(run.logged(c.line)) << c.answer; }
  }
  // A bad option value ends with exit code 2, unlike the 1 that a failing script command gives.
  GameRun bad = runGame("frames 1\n", adsGame("Splash", "manual", {"--analytics-deps", "sometimes"}));
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("--analytics-deps: unknown status 'sometimes'"), std::string::npos) << bad.err;
}

TEST(AdsStartUp, TheDependencyCheckAndItsContinuationRunOffTheMainThread) {
  using namespace patrol::analytics;
  setPlatformDependencyStatus(DependencyStatus::Denied);
  std::thread::id ranOn;
  // Starts at a value other than the Denied set above, so a continuation that never ran would
  // leave Available here and fail the check.
  DependencyStatus seen = DependencyStatus::Available;
  DependencyTask task = checkAndFixDependencies();
  task.continueWith([&](DependencyStatus s) {
    ranOn = std::this_thread::get_id();
    seen = s;
  });
  // The continuation writes to locals of this test from another thread, so they may be read only
  // once the workers are done.
  settle();
  EXPECT_TRUE(task.completed());
  EXPECT_EQ(seen, DependencyStatus::Denied);
  EXPECT_NE(ranOn, std::this_thread::get_id());
  // Attached after completion: still on a worker, never inline.
  std::thread::id late;
  task.continueWith([&](DependencyStatus) { late = std::this_thread::get_id(); });
  settle();
  // A default thread id belongs to no thread. It would also differ from this thread's id, so this
  // check is needed to prove that the continuation ran at all.
  EXPECT_NE(late, std::thread::id());
  EXPECT_NE(late, std::this_thread::get_id());
  // The status outlives the test, so it is put back for whatever runs next in this process.
  setPlatformDependencyStatus(DependencyStatus::Available);
}
