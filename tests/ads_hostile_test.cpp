// Ad networks that misbehave as real ones do: no fill, random latency, odd failure messages,
// events delivered twice, out of order, for shows that never happened, and from several
// threads at once. Whatever they send, a reward is granted once per watched video and never
// otherwise, and the game is never left suspended. Seeded runs of the real game with hostile
// network settings (--ads FILE), exact sequences in-process, and the monkey on top.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "ads_inprocess.h"
#include "ads_support.h"
#include "platform/ads/AdHostile.h"
#include "platform/ads/AdJobs.h"
#include "platform/ads/AdWorld.h"
#include "platform/engine/SettingsStore.h"

using namespace patrol;
using namespace patrol::test;
using nlohmann::json;

namespace {

std::string settingsFile(const std::string& text) {
  const std::string path = freshDir("ads-hostile") + "/ads.json";
  std::ofstream(path) << text;
  return path;
}

int cash(const json& d) { return d["store"].value("TotalEarning", 0); }
const json& tally(const json& d) { return d["ads"]["network"]; }

// Offers a rewarded video with the garage's cash flag and a trial flag raised, lets it play,
// then asks for a full-screen ad; so many times. The garage flag always comes first, so a
// second reward for one video (or a reward for none) lowers the trial flag or adds cash.
std::string offerLoop(int offers) {
  std::string s = "set TotalEarning 0\nseconds 1\n";
  for (int i = 0; i < offers; ++i)
    s += "static VehicleSelection.showrewardedvideobool true\nstatic GamePlayManager.car2gpreward true\n"
         "call AllAdsFunctions.ShowRewardedReelADS\nseconds 2.5\ndump\n"
         "call AllAdsFunctions.showReelAdMobInterstital\nseconds 1.5\n";
  // A show still waiting for its load would come up whenever a load lands (a stray close
  // starts one): cancel it, so that by the end nothing is left to show.
  return s + "call AllAdsFunctions.HideAdmobInterstitial\nseconds 2\ndump\nframes 30\ndump\n";
}

// Lengths short enough that every video and full-screen ad is over by the next dump, even
// with a second of jitter.
const char* kTimings = R"("mode": "auto", "loadLatency": 0.2, "readyLatency": 0.3, "videoSeconds": 0.5, "fullScreenSeconds": 0.4)";

struct HostileCase {
  const char* name;
  const char* settings;                // members beside kTimings
  std::vector<const char*> happened;   // tally members that must be above 0
  bool watched;                        // some video ends watched
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const HostileCase kCases[] = {
    {"FillZero", R"("fillRate": 0, "oddMessages": 1)", {"oddMessages"}, false},
    {"RandomLatencyAndLoadFailures", R"("fillRate": 0.5, "jitter": 1.0, "oddMessages": 0.5)", {"oddMessages"}, true},
    {"EveryEventTwice", R"("duplicates": 1)", {"duplicated"}, true},
    {"OutOfOrder", R"("disorder": 1, "jitter": 0.5)", {"disordered"}, true},
    {"StrayEvents", R"("strays": 6)", {"strays"}, true},
    {"SkippedVideosTwice", R"("videoResult": "skipped", "duplicates": 1, "strays": 3)", {"duplicated", "strays", "videosUnwatched"}, false},
    {"FailedVideosOutOfOrder", R"("videoResult": "failed", "disorder": 1, "strays": 3)", {"disordered", "videosUnwatched"}, false},
    {"AllAtOnceOnFourThreads",
     R"("fillRate": 0.7, "jitter": 1.0, "duplicates": 1, "disorder": 0.5, "strays": 6, "oddMessages": 0.5, "callbackThreads": 4)",
     {"duplicated", "disordered", "strays", "oddMessages"}, true},
};

}  // namespace

// ---------------------------------------------------------------- seeded runs of the real game

class AdsHostileRun : public ::testing::TestWithParam<HostileCase> {};

TEST_P(AdsHostileRun, EveryWatchedVideoPaysOnceAndNothingElsePays) {
  const HostileCase& c = GetParam();
  for (const char* seed : {"11", "12", "13"}) {
    SCOPED_TRACE(std::string(c.name) + ", seed " + seed);
    const std::string file = settingsFile(std::string("{") + kTimings + ", " + c.settings + "}");
    GameRun run = runGame(offerLoop(10), adsGame("Splash", file, {"--seed", seed, "--verbose"}));
    ASSERT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
    ASSERT_EQ(run.dumps.size(), 12u);
    for (size_t i = 0; i < run.dumps.size(); ++i) {
      const json& d = run.dumps[i];
      EXPECT_EQ(cash(d), 100 * tally(d)["videosWatched"].get<int>()) << "dump " << i << ": " << tally(d);
      EXPECT_TRUE(d["statics"]["GamePlayManager.car2gpreward"].get<bool>()) << "dump " << i << ": a second reward for one video";
    }
    EXPECT_EQ(countLog(run, "trial vehicle"), 0);
    const json& end = run.dumps[10];
    for (const char* what : c.happened) EXPECT_GT(tally(end)[what].get<int>(), 0) << what;
    if (c.watched) { EXPECT_GT(tally(end)["videosWatched"].get<int>(), 0); }
    else { EXPECT_EQ(cash(end), 0); }
    // Nothing left on screen, and the game runs on.
    EXPECT_TRUE(end["ads"]["second"]["showing"].is_null());
    EXPECT_EQ(end["ads"]["rewardBasedVideo"]["showing"], false);
    EXPECT_EQ(end["ads"]["interstitial"]["showing"], false);
    EXPECT_NEAR(run.dumps[11]["time"].get<double>() - end["time"].get<double>(), 0.5, 1e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(AdsHostile, AdsHostileRun, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

TEST(AdsHostile, WithOneCallbackThreadTheSameSeedGivesTheSameMisbehaviour) {
  const std::string file = settingsFile(std::string("{") + kTimings +
                                        R"(, "fillRate": 0.6, "jitter": 1, "duplicates": 0.5, "disorder": 0.5, "strays": 4, "oddMessages": 0.5})");
  GameRun a = runGame(offerLoop(6), adsGame("Splash", file, {"--seed", "31"}));
  GameRun b = runGame(offerLoop(6), adsGame("Splash", file, {"--seed", "31"}));
  GameRun other = runGame(offerLoop(6), adsGame("Splash", file, {"--seed", "32"}));
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(a.dumps.size(), b.dumps.size());
  for (size_t i = 0; i < a.dumps.size(); ++i) EXPECT_EQ(a.dumps[i], b.dumps[i]) << "dump " << i;
  EXPECT_NE(tally(a.last()), tally(other.last())) << "another seed, other misbehaviour";
}

TEST(AdsHostile, MisbehaviourSwitchedOffDrawsNothingAndPlaysAsTheDefault) {
  const std::string off = settingsFile(
      R"({"jitter": 0, "duplicates": 0, "disorder": 0, "strays": 0, "oddMessages": 0, "callbackThreads": 1})");
  GameRun plain = runGame(offerLoop(4), adsGame("Splash", "auto", {"--seed", "5"}));
  GameRun zeros = runGame(offerLoop(4), adsGame("Splash", off, {"--seed", "5"}));
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(plain.dumps.size(), zeros.dumps.size());
  for (size_t i = 0; i < plain.dumps.size(); ++i) EXPECT_EQ(plain.dumps[i], zeros.dumps[i]) << "dump " << i;
  EXPECT_EQ(tally(plain.last())["videosWatched"], 4);
}

TEST(AdsHostile, ABadMisbehaviourSettingNamesTheFileAndTheField) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"duplicates": 1.5})", "field 'duplicates': expected a number from 0"},
      {R"({"strays": -1})", "field 'strays'"},
      {R"({"jitter": "lots"})", "field 'jitter': expected a number"},
      {R"({"callbackThreads": 0})", "field 'callbackThreads': expected a whole number from 1 to 16, got 0"},
      {R"({"callbackThreads": 2.5})", "field 'callbackThreads'"},
  };
  for (const Case& c : cases) {
    const std::string path = settingsFile(c.text);
    GameRun run = runGame("frames 1\n", adsGame("Splash", path));
    EXPECT_EQ(run.exitCode, 2) << c.text;
    EXPECT_NE(run.err.find("ad settings file '" + path + "', " + c.message), std::string::npos) << c.text << "\n" << run.err;
  }
}

// The whole game, every scene, against misbehaving networks: the monkey's invariants (at most
// one banner and one rectangle visible, cash never negative, progress never lowered) hold.
class AdsHostileMonkey : public ::testing::TestWithParam<const char*> {};

TEST_P(AdsHostileMonkey, EveryInvariantHolds) {
  const std::string file = settingsFile(
      R"({"mode": "auto", "fillRate": 0.6, "loadLatency": 0.3, "readyLatency": 0.5, "videoSeconds": 1, "fullScreenSeconds": 0.5,
          "jitter": 0.5, "duplicates": 0.5, "disorder": 0.5, "strays": 2, "oddMessages": 0.5, "callbackThreads": 3})");
  GameOptions o;
  o.args = {"--headless", "--ads", file, "--monkey", "1500", "--seed", GetParam()};
  GameRun run = runGame("", o);
  ASSERT_EQ(run.exitCode, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
  EXPECT_NE(run.out.find("monkey: 1500 events, every invariant held"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(AdsHostile, AdsHostileMonkey, ::testing::Values("21", "22"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string("Seed") + i.param; });

// ---------------------------------------------------------------- exact sequences, in-process

namespace {

struct HostileFixture : AdsFixture {
  std::shared_ptr<ads::UnitState> video;

  void SetUp() override {
    AdsFixture::SetUp();
    ads::SecondNetwork::initialize("g", false);
    ads->RequestRewardBasedVideo("v");
    ads->initAdmobInterstitial("i");
    video = ads::PrimaryRewardedVideo::instance().state();
    frames(1);
  }
  static void offMain(const std::function<void()>& fn) { std::thread(fn).join(); }
  int cash() { return engine.store().getInt("TotalEarning"); }
  void raiseFlags() {
    VehicleSelectionStatics::showrewardedvideobool = true;
    GamePlayManagerStatics::car2gpreward = true;
  }
  static ads::ShowResult result(const std::string& word) {
    ads::ShowResult r = ads::ShowResult::Failed;
    EXPECT_TRUE(ads::parseShowResult(word, r)) << word;
    return r;
  }
  // Runs steps separated by spaces: game calls, the networks' own events and stray events
  // (raised off the main thread with nothing changed in the networks).
  void play(const std::string& steps) {
    std::istringstream in(steps);
    for (std::string s; in >> s;) {
      SCOPED_TRACE(s);
      const std::string arg = s.find(':') == std::string::npos ? "" : s.substr(s.find(':') + 1);
      const std::string word = s.substr(0, s.find(':'));
      if (word == "frame") frames(1);
      else if (word == "show") ads->ShowRewardedReelADS();
      else if (word == "video-loaded") ASSERT_EQ(ads::automation::primaryLoaded(video), "");
      else if (word == "second-ready") ASSERT_EQ(ads::automation::secondReady(ads::kRewardedPlacementId, true), "");
      else if (word == "reward") ASSERT_EQ(ads::automation::primaryReward(), "");
      else if (word == "close") ASSERT_EQ(ads::automation::primaryClose(video), "");
      else if (word == "finish") ASSERT_EQ(ads::automation::secondFinish(ads::kRewardedPlacementId, result(arg)), "");
      else if (word == "stray-reward") offMain([&] { ads::stray::primary(video, ads::stray::PrimaryEvent::Rewarded); });
      else if (word == "stray-close") offMain([&] { ads::stray::primary(video, ads::stray::PrimaryEvent::Closed); });
      else if (word == "stray-opening") offMain([&] { ads::stray::primary(video, ads::stray::PrimaryEvent::Opening); });
      else if (word == "stray-started") offMain([] { ads::stray::secondStarted(ads::kRewardedPlacementId); });
      else if (word == "stray-finish") offMain([&] { ads::stray::secondFinished(ads::kRewardedPlacementId, result(arg)); });
      else FAIL() << "unknown step " << s;
    }
  }
  // Between cases: every waiting load of the primary video fills, and the video is shown,
  // watched with no flag raised and closed, so the next case starts with it spent, one load
  // waiting, nothing owed.
  void settle() {
    while (ads::automation::primaryLoaded(video).empty()) frames(1);
    frames(1);
    if (!ads::PrimaryRewardedVideo::instance().isLoaded()) return;
    VehicleSelectionStatics::showrewardedvideobool = false;
    GamePlayManagerStatics::car2gpreward = false;
    ads->ShowAdMobVideo();
    ASSERT_EQ(ads::automation::primaryReward(), "");
    ASSERT_EQ(ads::automation::primaryClose(video), "");
    frames(2);
  }
  void expectRunning() {
    EXPECT_FALSE(engine.suspended());
    const double before = engine.time().time;
    frames(2);
    EXPECT_GT(engine.time().time, before) << "the game was left suspended";
  }
};

}  // namespace

using AdsHostileEvents = HostileFixture;

TEST_F(AdsHostileEvents, OutOfOrderTwiceOrForNoShowARewardIsGrantedOncePerWatchedVideo) {
  struct Case {
    const char* name;
    const char* steps;
    int cash;
  };
  const Case cases[] = {
      {"a reward for a video never shown", "stray-reward frame", 0},
      {"a finished video never shown", "stray-finish:finished frame", 0},
      {"primary: the reward twice", "video-loaded frame show frame reward stray-reward frame close frame", 100},
      {"primary: every event twice", "video-loaded frame show stray-opening frame reward stray-reward close stray-close frame", 100},
      // A reward after the close belongs to the show closed (a late reward): it pays, once.
      {"primary: closed before opened, a reward after the close", "video-loaded frame show close frame stray-reward frame", 100},
      {"primary: closed, then the reward twice", "video-loaded frame show frame close stray-reward stray-reward frame", 100},
      {"primary: a stray reward just before the show, then skipped", "video-loaded frame stray-reward show frame close frame", 0},
      {"second: finished twice", "second-ready frame show frame finish:finished stray-finish:finished frame", 100},
      {"second: finished before started", "second-ready frame show finish:finished frame stray-started frame", 100},
      {"second: skipped, then finished", "second-ready frame show frame finish:skipped stray-finish:finished frame", 0},
      {"second: failed twice", "second-ready frame show frame finish:failed stray-finish:failed frame", 0},
      {"second: a stray finished just before the show, then skipped", "second-ready frame stray-finish:finished show frame finish:skipped frame", 0},
      {"second: a finished long after the video's own", "second-ready frame show frame finish:finished frame frame stray-finish:finished frame", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.store().setInt("TotalEarning", 0);
    raiseFlags();
    play(c.steps);
    EXPECT_EQ(cash(), c.cash);
    EXPECT_EQ(VehicleSelectionStatics::showrewardedvideobool, c.cash == 0) << "the garage flag is lowered only by a paid video";
    EXPECT_TRUE(GamePlayManagerStatics::car2gpreward) << "a second reward reached the trial flag";
    expectRunning();
    settle();
  }
}

TEST_F(AdsHostileEvents, ClosesTwiceStaleOrBeforeTheOpeningNeverLeaveTheGameSuspended) {
  ASSERT_EQ(ads::automation::primaryLoaded(ads->interstitial->state()), "");
  frames(1);
  ads->ShowInterstitail();
  ASSERT_TRUE(engine.suspended());
  auto unit = ads->interstitial->state();
  std::uint64_t serial = 0;
  {
    std::lock_guard<std::mutex> lock(ads::AdWorld::get().mutex());
    serial = unit->showSerial;
  }
  // A close of an earlier show and a stray close change nothing: the ad is still up.
  ads::AdWorld::get().deliverNow(ads::Network::Primary, [&] { ads::primary::close(unit, serial - 1); });
  offMain([&] { ads::stray::primary(unit, ads::stray::PrimaryEvent::Closed); });
  frames(1);
  EXPECT_TRUE(engine.suspended());
  GameObject* overlay = engine.findPath("AdNetworks/PrimaryInterstitial");
  ASSERT_NE(overlay, nullptr);
  auto* button = overlay->getComponent<ads::AdOverlay>();
  ASSERT_NE(button, nullptr);
  // The real close arrives twice, then the player's press of the close button comes late.
  for (int i = 0; i < 2; ++i) ads::AdWorld::get().deliverNow(ads::Network::Primary, [&] { ads::primary::close(unit, serial); });
  EXPECT_FALSE(engine.suspended());
  button->Close();
  frames(1);
  offMain([&] { ads::stray::primary(unit, ads::stray::PrimaryEvent::Opening); });
  expectRunning();

  // The second network: finished twice, then a stale finish.
  ASSERT_EQ(ads::automation::secondReady(ads::kDefaultPlacementId, true), "");
  frames(1);
  ads->showReelAdMobInterstital();
  ASSERT_TRUE(engine.suspended());
  std::uint64_t show = 0;
  {
    std::lock_guard<std::mutex> lock(ads::AdWorld::get().mutex());
    show = ads::AdWorld::get().second.showSerial;
  }
  for (int i = 0; i < 2; ++i)
    ads::AdWorld::get().deliverNow(ads::Network::Second, [&] { ads::second::finish(ads::kDefaultPlacementId, show, ads::ShowResult::Finished); });
  ads::AdWorld::get().deliverNow(ads::Network::Second, [&] { ads::second::finish(ads::kDefaultPlacementId, show - 1, ads::ShowResult::Skipped); });
  offMain([] { ads::stray::secondStarted(ads::kDefaultPlacementId); });
  expectRunning();
}

// Several threads fire the networks' callbacks at once, all the time, while the game shows
// and ends real videos on both networks: each watched video pays exactly once. The threads
// send only what cannot pass for the end of an unwatched video (rewards, finished, starts,
// readies, errors, loads), so the count is exact. Run under ThreadSanitizer too.
TEST_F(AdsHostileEvents, SeveralThreadsFiringCallbacksAtOncePayOncePerWatchedVideo) {
  std::atomic<bool> stop{false};
  std::atomic<int> fired{0};
  auto inter = ads->interstitial->state();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = t; !stop.load(); ++i) {
        switch (i % 8) {
          case 0: ads::stray::primary(video, ads::stray::PrimaryEvent::Rewarded); break;
          case 1: ads::stray::secondFinished(ads::kRewardedPlacementId, ads::ShowResult::Finished); break;
          case 2: ads::stray::primary(video, ads::stray::PrimaryEvent::Opening); break;
          case 3: ads::stray::secondStarted(ads::kRewardedPlacementId); break;
          case 4: ads::stray::secondReady(ads::kDefaultPlacementId); break;
          case 5: ads::stray::secondError(std::string("No fill \xff\n") + std::to_string(i)); break;
          case 6: ads::stray::primary(inter, ads::stray::PrimaryEvent::Loaded); break;
          default: ads::stray::secondFinished(ads::kDefaultPlacementId, ads::ShowResult::Finished); break;
        }
        ++fired;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
  engine.store().setInt("TotalEarning", 0);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    raiseFlags();
    if (round % 2 == 0) play("second-ready frame show frame finish:finished frame");
    else play("video-loaded frame show frame reward close frame frame");
    EXPECT_EQ(cash(), 100 * (round + 1));
    EXPECT_TRUE(GamePlayManagerStatics::car2gpreward);
    if (HasFailure()) break;
  }
  // On a loaded machine the firing threads may barely have run during the rounds: give them
  // the chance to fire their share before stopping them (bounded, so a hang still fails).
  for (int wait = 0; fired.load() <= 40 && wait < 3000; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    frames(1);
  }
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_GT(fired.load(), 40);
  frames(1);
  EXPECT_EQ(cash(), 100 * 40) << "nothing more once the threads stopped";
  expectRunning();
}
