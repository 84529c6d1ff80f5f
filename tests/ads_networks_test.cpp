// The two simulated ad networks: their behaviour settings (auto, manual, none, a settings
// file), the full-screen ads and videos that suspend the game and their on-screen buttons,
// events on the SDK threads, and deterministic runs.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "ads_inprocess.h"
#include "ads_support.h"
#include "platform/ads/AdWorld.h"

using namespace patrol;
using namespace patrol::test;
using nlohmann::json;

namespace {

std::string writeFile(const std::string& name, const std::string& text) {
  const std::string path = freshDir("ads-settings") + "/" + name;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a game is started on the path.
  std::ofstream(path) << text;
  return path;
}

}  // namespace

// ---------------------------------------------------------------- behaviour settings

TEST(AdsNetworks, AutoLoadsFillAfterAShortDelayAndTheSecondNetworkGetsReady) {
  // The dumps fall at frames 20, 40 and 70, which at 60 frames a second is about 0.33, 0.67 and
  // 1.17 s. The primary units fill between the first two, the second network gets ready between
  // the last two.
  GameRun run = runGame("frames 20\ndump\nframes 20\ndump\nframes 30\ndump\n", adsGame("Splash", "auto"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(adUnit(run.dumps[0], "bannerView")["loaded"], false);
  EXPECT_EQ(run.dumps[0]["ads"]["interstitial"]["loaded"], false);
  EXPECT_EQ(adUnit(run.dumps[1], "bannerView")["loaded"], true);
  EXPECT_EQ(run.dumps[1]["ads"]["interstitial"]["loaded"], true);
  EXPECT_EQ(run.dumps[1]["ads"]["rewardBasedVideo"]["loaded"], true);
  // At 0.67 s the primary network has filled but the second has not: the two networks run on
  // separate delays.
  EXPECT_EQ(run.dumps[1]["ads"]["second"]["ready"]["rewardedVideo"], false);
  EXPECT_EQ(run.dumps[2]["ads"]["second"]["ready"]["rewardedVideo"], true);
  EXPECT_EQ(run.dumps[2]["ads"]["second"]["ready"]["default"], true);
}

TEST(AdsNetworks, AutoHeadlessClosesAFullScreenAdAfterOneSecondAndPlaysAVideoForTwo) {
  // The first 70 frames let both networks finish loading. The interstitial is then seen after 1,
  // 51 and 66 frames (0.85 s is still up, 1.1 s is over), and the video after 1, 111 and 126
  // frames (1.85 s still playing, 2.1 s finished).
  const char* script =
      "frames 70\n"
      "call AllAdsFunctions.ShowInterstitail\nframes 1\ndump\n"  // 0
      "frames 50\ndump\n"                                          // 1: still up
      "frames 15\ndump\n"                                          // 2: closed after 1 s
      "static VehicleSelection.showrewardedvideobool true\nset TotalEarning 0\n"
      "call AllAdsFunctions.ShowRewardedReelADS\nframes 1\ndump\n"  // 3
      "frames 110\ndump\n"                                          // 4: still playing
      "frames 15\ndump\n";                                          // 5: finished, paid
  GameRun run = runGame(script, adsGame("Splash", "auto"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.dumps[0]["ads"]["interstitial"]["showing"], true);
  EXPECT_EQ(run.dumps[1]["ads"]["interstitial"]["showing"], true);
  EXPECT_EQ(run.dumps[2]["ads"]["interstitial"]["showing"], false);
  // Both networks have a rewarded video by now, and the service picks the second network's.
  EXPECT_EQ(run.dumps[3]["ads"]["second"]["showing"], "rewardedVideo");
  EXPECT_EQ(run.dumps[4]["ads"]["second"]["showing"], "rewardedVideo");
  // The flag was raised before the show, yet nothing is paid while the video still plays; the 100
  // arrives with its end.
  EXPECT_EQ(run.dumps[4]["store"].value("TotalEarning", 0), 0);
  EXPECT_TRUE(run.dumps[5]["ads"]["second"]["showing"].is_null());
  EXPECT_EQ(run.dumps[5]["store"].value("TotalEarning", 0), 100);
  // Game time stood still for both ads: 70 + the frames between them, not the ads' 2.9 s.
  EXPECT_LT(run.dumps[5]["time"].get<double>(), 1.5);
  // The script runs 70 + 1 + 50 + 15 + 1 + 110 + 15 = 262 frames, about 4.4 s of real time.
  // Without the roughly 3 s of ads, about 1.4 s of game time is left, just under the bound above.
  EXPECT_GT(run.dumps[5]["realTime"].get<double>(), 4.0);
}

TEST(AdsNetworks, ManualLeavesEverythingWaitingAndNoneFillsNothing) {
  // Five seconds is well past the automatic delays, so a unit that is still not loaded is not
  // merely late.
  GameRun manual = runGame("seconds 5\ndump\n", adsGame("Splash", "manual"));
  GameRun none = runGame("seconds 5\ndump\n", adsGame("Splash", "none"));
  for (GameRun* run : {&manual, &none}) {
    ASSERT_EQ(run->exitCode, 0) << run->err;
    const json& a = run->last()["ads"];
    EXPECT_EQ(a["units"]["bannerView"]["loaded"], false);
    EXPECT_EQ(a["interstitial"]["loaded"], false);
    EXPECT_EQ(a["second"]["ready"]["default"], false);
    EXPECT_EQ(a["second"]["ready"]["rewardedVideo"], false);
  }
  // The dumps of the two modes look alike; the log tells them apart. A manual load stays pending
  // and reports nothing, while with no fill the load fails.
  EXPECT_EQ(countLog(manual, "HandleRewardBasedVideoFailedToLoad"), 0);
  // The rewarded video is loaded again 2 s after a failure (its load fails at 0.5 s, again at 3 s).
  EXPECT_EQ(countLog(none, "HandleRewardBasedVideoFailedToLoad event received with message: No fill"), 2);
}

TEST(AdsNetworks, ASettingsFileInjectsFaultsAndTimings) {
  // The two latencies are set far apart to show that each steers its own network. At frame 60 (1
  // s) the placement is ready after 0.1 s but the interstitial still waits; at frame 130 (about
  // 2.2 s) its 2 s load has landed.
  const std::string slow = writeFile("slow.json", R"({"mode": "auto", "loadLatency": 2.0, "readyLatency": 0.1})");
  GameRun run = runGame("frames 60\ndump\nframes 70\ndump\n", adsGame("Splash", slow));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.dumps[0]["ads"]["interstitial"]["loaded"], false);
  EXPECT_EQ(run.dumps[0]["ads"]["second"]["ready"]["default"], true);
  EXPECT_EQ(run.dumps[1]["ads"]["interstitial"]["loaded"], true);

  // Only the fill rate is given, so the other settings keep their defaults. Three seconds would be
  // enough for either network to fill if it could.
  const std::string empty = writeFile("empty.json", R"({"fillRate": 0})");
  GameRun dry = runGame("seconds 3\ndump\n", adsGame("Splash", empty));
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(dry.last()["ads"]["rewardBasedVideo"]["loaded"], false);
  EXPECT_EQ(dry.last()["ads"]["second"]["ready"]["rewardedVideo"], false);

  const std::string skip = writeFile("skip.json", R"({"videoResult": "skipped", "videoSeconds": 0.5})");
  // The video lasts 0.5 s and the dump comes 40 frames, about 0.67 s, after the offer, so it has
  // ended by itself with the configured result.
  GameRun skipped = runGame(
      "frames 70\nstatic VehicleSelection.showrewardedvideobool true\ncall AllAdsFunctions.ShowRewardedReelADS\nframes 40\ndump\n",
      adsGame("Splash", skip));
  ASSERT_EQ(skipped.exitCode, 0) << skipped.err;
  EXPECT_TRUE(skipped.last()["ads"]["second"]["showing"].is_null());
  // A paid video lowers this flag, so finding it still raised shows that the skipped one paid
  // nothing.
  EXPECT_EQ(skipped.last()["statics"]["VehicleSelection.showrewardedvideobool"], true);
}

TEST(AdsNetworks, ABadSettingsFileStopsTheStartWithTheFileAndTheField) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The cases cover a number out of range, an unknown word, an unknown member, a wrong type, a
  // negative seed, text that does not parse and a root that is not an object. The last three have
  // no field to name, so their message describes the whole file.
  const Case cases[] = {
      {R"({"fillRate": 2})", "field 'fillRate': expected a number from 0"},
      {R"({"mode": "sometimes"})", "field 'mode': expected \"auto\", \"manual\" or \"none\""},
      {R"({"latency": 1})", "field 'latency': unknown setting"},
      {R"({"videoResult": 3})", "field 'videoResult'"},
      {R"({"seed": -1})", "field 'seed'"},
      {"{not json", "not valid JSON"},
      {R"({"fillRate": 1e400})", "not valid JSON"},  // beyond a double's range
      {"[1, 2]", "expected a JSON object"},
  };
  for (const Case& c : cases) {
    const std::string path = writeFile("bad.json", c.text);
    GameRun run = runGame("frames 1\n", adsGame("Splash", path));
    // Exit code 2 marks a start refused over its settings; an error in a script ends with 1, as
    // the script tests below expect.
    EXPECT_EQ(run.exitCode, 2) << c.text;
    EXPECT_NE(run.err.find("ad settings file '" + path + "'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.text << "\n" << run.err;
  }
  // A file that cannot be opened is reported in different words from one with bad content, but
  // stops the start with the same code.
  GameRun missing = runGame("frames 1\n", adsGame("Splash", "/nonexistent/ads.json"));
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("cannot open '/nonexistent/ads.json'"), std::string::npos) << missing.err;
}

TEST(AdsNetworks, TheSameSeedAndScriptGiveTheSameRun) {
  // With a fill rate of one half, chance decides whether a load fills. Equal dumps therefore show
  // that the seed fixes those outcomes, which a rate of 0 or 1 could not show.
  const std::string half = writeFile("half.json", R"({"fillRate": 0.5, "loadLatency": 0.2})");
  const char* script =
      "frames 40\ncall AllAdsFunctions.ShowInterstitail\nframes 100\ndump\n"
      "call AllAdsFunctions.ShowRewardedReelADS\nframes 200\ndump\n";
  GameRun a = runGame(script, adsGame("Splash", half, {"--seed", "7"}));
  GameRun b = runGame(script, adsGame("Splash", half, {"--seed", "7"}));
  ASSERT_EQ(a.exitCode, 0) << a.err;
  // The sizes must match before the loop, which indexes both lists by the length of the first.
  ASSERT_EQ(a.dumps.size(), b.dumps.size());
  for (size_t i = 0; i < a.dumps.size(); ++i) EXPECT_EQ(a.dumps[i], b.dumps[i]) << "dump " << i;
}

// ---------------------------------------------------------------- what is on screen

TEST(AdsNetworks, AFullScreenAdCanBeClosedOnlyAfterItsCountdown) {
  const char* script =
      "ad primary loaded interstitial\nframes 1\ncall AllAdsFunctions.ShowInterstitail\nframes 2\n"
      "press AdNetworks/PrimaryInterstitial/Close\n";
  GameRun early = runGame(script, adsGame());
  // Pressing an inactive object is a script error that ends the run with 1. The message also shows
  // that the Close button already exists during the countdown and is merely inactive.
  EXPECT_EQ(early.exitCode, 1);
  EXPECT_NE(early.err.find("object 'AdNetworks/PrimaryInterstitial/Close' is not active"), std::string::npos) << early.err;

  // The same steps, but waiting 3.1 s instead of 2 frames, which is past the countdown, so the
  // press is accepted.
  GameRun later = runGame(
      "ad primary loaded interstitial\nframes 1\ncall AllAdsFunctions.ShowInterstitail\nseconds 3.1\n"
      "press AdNetworks/PrimaryInterstitial/Close\nframes 2\ndump\n",
      adsGame());
  ASSERT_EQ(later.exitCode, 0) << later.err;
  EXPECT_EQ(later.last()["ads"]["interstitial"]["showing"], false);
  // One press must give one closed event, not a second from some other path that ends the ad.
  EXPECT_EQ(countLog(later, "interstitial closed."), 1);
}

TEST(AdsNetworks, ASkippedVideoPaysNothingAndAWatchedOneClosesWithItsReward) {
  // Only the primary network's video is loaded here, so the offer falls to it, and the buttons
  // pressed below are the ones on its overlay.
  const char* offer =
      "static VehicleSelection.showrewardedvideobool true\nset TotalEarning 0\n"
      "ad primary loaded rewardBasedVideo\nframes 1\ncall AllAdsFunctions.ShowRewardedReelADS\nframes 2\n";
  GameRun skip = runGame(std::string(offer) + "press AdNetworks/PrimaryRewardedVideo/Skip\nframes 2\ndump\n", adsGame());
  ASSERT_EQ(skip.exitCode, 0) << skip.err;
  EXPECT_EQ(skip.last()["ads"]["rewardBasedVideo"]["showing"], false);
  EXPECT_EQ(skip.last()["store"].value("TotalEarning", 0), 0);
  // The offer's flag is kept along with the unchanged cash: a skipped video does not use up the
  // offer.
  EXPECT_EQ(skip.last()["statics"]["VehicleSelection.showrewardedvideobool"], true);

  // The reward event does not take the video off the screen; it stays until Close is pressed, and
  // the payment is checked after that.
  GameRun watched = runGame(std::string(offer) + "ad primary reward\nframes 2\npress AdNetworks/PrimaryRewardedVideo/Close\nframes 2\ndump\n",
                            adsGame());
  ASSERT_EQ(watched.exitCode, 0) << watched.err;
  EXPECT_EQ(watched.last()["ads"]["rewardBasedVideo"]["showing"], false);
  EXPECT_EQ(watched.last()["store"].value("TotalEarning", 0), 100);

  // On the second network the result comes with the end of the ad, with no separate reward event.
  // This script sets no cash, so the flag that stays raised is the proof that nothing was paid.
  GameRun second = runGame(
      "static VehicleSelection.showrewardedvideobool true\nad second ready rewardedVideo on\nframes 1\n"
      "call AllAdsFunctions.ShowRewardedReelADS\nframes 2\npress AdNetworks/SecondNetworkAd/Skip\nframes 2\ndump\n",
      adsGame());
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_TRUE(second.last()["ads"]["second"]["showing"].is_null());
  EXPECT_EQ(second.last()["statics"]["VehicleSelection.showrewardedvideobool"], true);
}

// The network's video promises nothing: it counts down to its end and says it is complete.
// What the video earned is the game's to tell (the cash ledger and its listeners); an offer
// that earns nothing gets nothing.
TEST(AdsNetworks, AWatchedVideoEndsOnVideoCompleteAndOnlyAnOfferThatPaysPays) {
  struct Case {
    const char* name;
    const char* offer;  // the flag raised before the video
    int cash;
    // How many log lines with a cash gain the run must have.
    int ledgerLines;
  };
  const Case cases[] = {
      {"no offer raised (the main menu's video)", "", 0, 0},
      {"the garage's offer", "static VehicleSelection.showrewardedvideobool true\n", 100, 1},
  };
  // Collects the text of each label in the dump's render list, in order.
  auto labels = [](const json& dump) {
    std::vector<std::string> out;
    for (const json& l : dump["render"]["labels"]) out.push_back(l["text"].get<std::string>());
    return out;
  };
  // Compares only the start of a label, since the countdown text goes on with a changing number.
  // Searching backwards from position 0 can match only at the very beginning.
  auto has = [](const std::vector<std::string>& texts, const std::string& prefix) {
    for (const std::string& t : texts)
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  };
  // Drawn, so the dump lists the labels on screen.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o = adsGame();
  // This assignment replaces the whole argument list, so the ad mode has to be given again beside
  // the drawing options.
  o.args = {"--offscreen", "--width", "640", "--height", "360", "--ads", "manual"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run = runGame(std::string("set TotalEarning 0\n") + c.offer +
                              "ad primary loaded rewardBasedVideo\nframes 1\ncall AllAdsFunctions.ShowRewardedReelADS\nframes 2\ndump\n"
                              "ad primary reward\nframes 2\ndump\npress AdNetworks/PrimaryRewardedVideo/Close\nframes 2\ndump\n",
                          o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.dumps.size(), 3u);
    // The first dump is taken while the video plays, the second after the reward event but before
    // Close, so both texts come from the same overlay.
    const auto playing = labels(run.dumps[0]), ended = labels(run.dumps[1]);
    EXPECT_TRUE(has(playing, "Video ends in ")) << testing::PrintToString(playing);
    EXPECT_TRUE(has(ended, "Video complete")) << testing::PrintToString(ended);
    for (const auto* texts : {&playing, &ended})
      for (const char* promise : {"Reward earned", "Reward in"}) EXPECT_FALSE(has(*texts, promise)) << "the network promises no reward";
    EXPECT_EQ(run.last()["store"].value("TotalEarning", 0), c.cash);
    // Counting the gains catches a payment that the final balance alone could hide, such as one
    // followed by a deduction.
    EXPECT_EQ(countLog(run, "TotalEarning +"), c.ledgerLines);
  }
}

TEST(AdsNetworks, ScriptEventsThatCannotHappenAreScriptErrors) {
  struct Case {
    const char* line;
    const char* error;
  };
  // Each line is well formed up to one wrong thing: a unit not on screen, never created or
  // unknown, a placement in the wrong state, a bad switch word or an unknown network.
  const Case cases[] = {
      {"ad primary close interstitial", "interstitial: this interstitial is not on screen"},
      {"ad primary reward", "the rewarded video was never shown"},
      {"ad primary loaded bannerNative", "the unit 'bannerNative' was never created"},
      {"ad primary loaded nothing", "unknown unit 'nothing'"},
      {"ad primary close bannerView", "a banner-type unit has nothing to close"},
      {"ad second finish rewardedVideo finished", "placement 'rewardedVideo' is not showing"},
      {"ad second ready elsewhere on", "unknown placement 'elsewhere'"},
      {"ad second ready default maybe", "ad second ready needs on or off"},
      {"ad tertiary ready", "ad needs primary or second"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh game, so a unit or show from one line cannot make the next one valid.
    GameRun run = runGame(std::string(c.line) + "\n", adsGame());
    EXPECT_EQ(run.exitCode, 1) << c.line;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.line << "\n" << run.err;
  }
  // This line is accepted by the parser, but the run starts from "AdsOff", where the second
  // network was not initialized, so the event has nothing to act on.
  GameRun off = runGame("ad second ready default on\n", adsGame("AdsOff"));
  EXPECT_NE(off.err.find("the second network is not initialized"), std::string::npos) << off.err;
}

// ---------------------------------------------------------------- threads, in-process

using AdsThreads = AdsFixture;

TEST_F(AdsThreads, EventsArriveOnTheSdkThreadAndTheirEffectRunsAtTheNextFrame) {
  const std::thread::id main = std::this_thread::get_id();
  ads::PrimaryBanner banner("u", ads::standardBanner, ads::AdPosition::Top);
  // The handler runs on the network's thread, so its counters are atomic. The plain counter below
  // is changed only by the posted task, which runs on the main thread.
  std::atomic<int> onMain{0}, off{0};
  int effects = 0;
  // Handlers follow this pattern: on the network's thread they only hand a task to the main queue,
  // and the task makes the change.
  banner.onAdLoaded().add([&] {
    (std::this_thread::get_id() == main ? onMain : off)++;
    engine.mainQueue().post([&] { ++effects; });
  });
  banner.loadAd(ads::AdRequest::Builder().build());
  ASSERT_EQ(ads::automation::primaryLoaded(banner.state()), "");
  EXPECT_EQ(off.load(), 1) << "delivered, and handed over, before the call returned";
  EXPECT_EQ(onMain.load(), 0);
  EXPECT_EQ(effects, 0);
  // Running a frame empties the main queue, and only then does the posted effect happen.
  frames(1);
  EXPECT_EQ(effects, 1);
}

TEST_F(AdsThreads, ADestroyedServiceIsNeverCalledByTheSecondNetwork) {
  // A second service (a duplicate) listens until it is destroyed, while the network keeps
  // reporting placements from its thread.
  ads::SecondNetwork::initialize("g", false);
  // The clash between destruction and a callback depends on timing, so it is tried 50 times.
  for (int round = 0; round < 50; ++round) {
    GameObject* dup = engine.createObject("Dup");
    dup->addComponent<AllAdsFunctions>();  // destroys itself at the end of the frame
    // The fixture's own service and the duplicate, which is still registered because its
    // destruction waits for the end of the frame.
    EXPECT_EQ(ads::SecondNetwork::listenerCount(), 2);
    std::thread sdk([] {
      for (int i = 0; i < 20; ++i) {
        // Readiness alternates, on at i = 0 and off at i = 19, so there are changes to report
        // while the main thread destroys the duplicate.
        ads::automation::secondReady(ads::kDefaultPlacementId, i % 2 == 0);
      }
    });
    frames(1);
    // The thread must be joined before its object goes out of scope, or the program would
    // terminate.
    sdk.join();
    EXPECT_EQ(ads::SecondNetwork::listenerCount(), 1);
  }
}

TEST_F(AdsThreads, TheGameIsSuspendedExactlyWhileAFullScreenAdIsUp) {
  ads->initAdmobInterstitial("i");
  frames(1);
  ASSERT_EQ(ads::automation::primaryLoaded(ads->interstitial->state()), "");
  frames(1);
  ads->ShowInterstitail();
  EXPECT_TRUE(engine.suspended());
  // Taken after the show, so that exact equality can be asked below: suspended frames must add
  // nothing to game time.
  const double before = engine.time().time;
  frames(10);
  EXPECT_EQ(engine.time().time, before);
  ASSERT_EQ(ads::automation::primaryClose(ads->interstitial->state()), "");
  // The close lifts the suspension before it returns, without waiting for a frame; the next frame
  // then moves game time on.
  EXPECT_FALSE(engine.suspended());
  frames(1);
  EXPECT_GT(engine.time().time, before);
}

// One full-screen ad covers the app at a time: a network asked to show another, of its own or
// of the other network, refuses with the failure it reports for a show that cannot happen (the
// primary network's failed-to-show event, the second network's error), and keeps its ad.
TEST_F(AdsThreads, ANetworkRefusesAFullScreenShowWhileAnotherAdCoversTheApp) {
  // Records the network's errors. They may arrive on its own thread, so both the callback and the
  // later check take the mutex.
  struct Errors : ads::SecondNetworkListener {
    std::mutex m;
    std::vector<std::string> errors;
    void onPlacementReady(const std::string&) override {}
    void onNetworkError(const std::string& message) override {
      std::lock_guard<std::mutex> lock(m);
      errors.push_back(message);
    }
    void onPlacementStarted(const std::string&) override {}
    void onPlacementFinished(const std::string&, ads::ShowResult) override {}
  } listener;
  ads::SecondNetwork::addListener(&listener);
  ads::SecondNetwork::initialize("g", false);
  ads::PrimaryInterstitial first("i"), other("j");
  ads::PrimaryRewardedVideo& video = ads::PrimaryRewardedVideo::instance();
  std::atomic<int> refusedFirst{0}, refusedOther{0}, refusedVideo{0};
  std::string message;
  first.onAdFailedToShow().add([&](const std::string&) { ++refusedFirst; });
  // The text is stored before the count goes up, so once the count reads 1 the message is
  // complete.
  other.onAdFailedToShow().add([&](const std::string& m) {
    message = m;
    ++refusedOther;
  });
  video.onAdFailedToShow().add([&](const std::string&) { ++refusedVideo; });
  // Everything is loaded or ready before the first show, so the covering ad is the only reason
  // left for a refusal.
  for (auto* u : {&first, &other}) {
    u->loadAd(ads::AdRequest::Builder().build());
    ASSERT_EQ(ads::automation::primaryLoaded(u->state()), "");
  }
  video.loadAd(ads::AdRequest::Builder().build(), "v");
  ASSERT_EQ(ads::automation::primaryLoaded(video.state()), "");
  ASSERT_EQ(ads::automation::secondReady(ads::kDefaultPlacementId, true), "");
  ASSERT_EQ(ads::automation::secondReady(ads::kRewardedPlacementId, true), "");

  // Under the primary interstitial: the other interstitial, the video and both placements.
  first.show();
  ASSERT_TRUE(first.isShowing());
  other.show();
  video.show();
  ads::SecondNetwork::show();
  ads::SecondNetwork::show(ads::kRewardedPlacementId);
  frames(1);
  EXPECT_FALSE(other.isShowing());
  EXPECT_FALSE(video.isShowing());
  EXPECT_EQ(ads::SecondNetwork::showing(), "");
  EXPECT_EQ(refusedOther.load(), 1);
  EXPECT_EQ(refusedVideo.load(), 1);
  EXPECT_EQ(message, ads::kCoveredMessage);
  EXPECT_TRUE(other.isLoaded() && video.isLoaded()) << "a refused show keeps its ad";
  EXPECT_TRUE(ads::SecondNetwork::isReady() && ads::SecondNetwork::isReady(ads::kRewardedPlacementId));
  {
    std::lock_guard<std::mutex> lock(listener.m);
    // One error for each of the two placements asked for, in the order of the calls, so the
    // default placement's comes first.
    ASSERT_EQ(listener.errors.size(), 2u);
    EXPECT_EQ(listener.errors[0], "can't show placement 'default' while another ad is open");
  }

  // Under the second network's video: the primary units refuse.
  ASSERT_EQ(ads::automation::primaryClose(first.state()), "");
  // The roles are now swapped: the second network covers the app and the primary units are
  // refused.
  ads::SecondNetwork::show(ads::kRewardedPlacementId);
  ASSERT_EQ(ads::SecondNetwork::showing(), ads::kRewardedPlacementId);
  other.show();
  video.show();
  frames(1);
  EXPECT_FALSE(other.isShowing());
  EXPECT_FALSE(video.isShowing());
  // The counters run on from the first part, so 2 means one more refusal, not two.
  EXPECT_EQ(refusedOther.load(), 2);
  EXPECT_EQ(refusedVideo.load(), 2);
  // This interstitial was shown once, with nothing else up, so it must not have been refused.
  EXPECT_EQ(refusedFirst.load(), 0);

  // Once the cover has gone, the kept ad shows.
  ASSERT_EQ(ads::automation::secondFinish(ads::kRewardedPlacementId, ads::ShowResult::Finished), "");
  // No new load was asked for: the ad that shows is the one kept through both refusals.
  other.show();
  EXPECT_TRUE(other.isShowing());
  // The listener is a local object registered by address, so it has to be removed before the test
  // returns.
  ads::SecondNetwork::removeListener(&listener);
}
