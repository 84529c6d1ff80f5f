// Rewarded videos: the offer, the six handlers of the primary network's video, and the reward
// dispatch (one reward per watched video, whichever network served it). Through the real game
// with the script driving the networks; the vehicle swap in-process.
#include <gtest/gtest.h>

#include <fstream>

#include "ads_inprocess.h"
#include "ads_support.h"
#include "gameplay/GamePlayManager.h"
#include "platform/engine/SettingsStore.h"

using namespace patrol;
using namespace patrol::test;
using nlohmann::json;

namespace {

// The starting 50 makes each outcome readable in one number: 150 means the 100 was paid on top, 50
// means no cash was paid. The video is made ready a frame before the call, so the offer finds it.
const char* kOffer =
    "set TotalEarning 50\n"
    "ad second ready rewardedVideo on\nframes 1\n"
    "call AllAdsFunctions.ShowRewardedReelADS\nframes 1\n";

// A store without TotalEarning counts as 0 instead of failing the test.
int cash(const json& d) { return d["store"].value("TotalEarning", 0); }
// The name must be in the dump: operator[] on a const json does not add or check an absent key, so
// a misspelt flag is undefined behaviour, not a test failure.
bool flag(const json& d, const std::string& name) { return d["statics"][name].get<bool>(); }

}  // namespace

// A finished video spends one flag: the garage's comes before a trial's, and of two trials the
// lower number goes first. Trials are not paid in cash, so their cases stay at 50. Skipped and
// failed videos leave their flag raised.
TEST(AdsRewarded, TheSecondNetworksFinishedVideoPaysTheFirstRaisedFlag) {
  struct Case {
    const char* name;
    // Names are separated by single spaces; an empty string raises no flag.
    const char* flags;  // statics raised before the offer
    const char* end;
    int cash;
    const char* stillRaised;  // "" none
    const char* lowered;      // "" none
  };
  const Case cases[] = {
      {"garage: 100 cash", "VehicleSelection.showrewardedvideobool", "finished", 150, "", "VehicleSelection.showrewardedvideobool"},
      {"skipped pays nothing", "VehicleSelection.showrewardedvideobool", "skipped", 50, "VehicleSelection.showrewardedvideobool", ""},
      {"failed pays nothing", "GamePlayManager.car2gpreward", "failed", 50, "GamePlayManager.car2gpreward", ""},
      {"garage before trial: the trial waits", "VehicleSelection.showrewardedvideobool GamePlayManager.car4gpreward", "finished", 150,
       "GamePlayManager.car4gpreward", "VehicleSelection.showrewardedvideobool"},
      {"lower trial number first", "GamePlayManager.car5gpreward GamePlayManager.car3gpreward", "finished", 50,
       "GamePlayManager.car5gpreward", "GamePlayManager.car3gpreward"},
      {"no flag: nothing", "", "finished", 50, "", ""},
  };
  for (const Case& c : cases) {
    std::string script;
    // The list holds one element, so this runs once; it gives f a std::string copy of the flags to
    // split.
    for (std::string f : {std::string(c.flags)}) {
      size_t at = 0;
      // Splits at spaces. For the garage-and-trial case the first space is at 38, so characters 0
      // to 37 make the first command and at moves to 39; no further space is found, the rest makes
      // the second command and the loop breaks. Empty flags never enter the loop.
      while (at < f.size()) {
        size_t sp = f.find(' ', at);
        std::string one = f.substr(at, sp == std::string::npos ? std::string::npos : sp - at);
        if (!one.empty()) script += "static " + one + " true\n";
        if (sp == std::string::npos) break;
        at = sp + 1;
      }
    }
    // The flags go ahead of the offer, so they are already raised when the video is shown and
    // ends.
    script += kOffer;
    // The first dump catches the video while it shows, the second comes a frame after its end; the
    // cash and flag checks read the second.
    script += std::string("dump\nad second finish rewardedVideo ") + c.end + "\nframes 1\ndump\n";
    GameRun run = runGame(script, adsGame());
    ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
    // Without this check the cases that expect no payment would also pass if no video had ever
    // come up.
    EXPECT_EQ(run.dumps[0]["ads"]["second"]["showing"], "rewardedVideo") << c.name;
    const json& d = run.last();
    EXPECT_EQ(cash(d), c.cash) << c.name;
    // An empty name starts with the terminating zero, so the check is skipped for cases that name
    // no flag.
    if (*c.stillRaised) { EXPECT_TRUE(flag(d, c.stillRaised)) << c.name; }
    if (*c.lowered) { EXPECT_FALSE(flag(d, c.lowered)) << c.name; }
  }
}

// The flag outlives the video it was raised for: a skip does not lower it, and an ad of another
// placement cannot spend it, however fully it is watched.
TEST(AdsRewarded, AFlagLeftBySkippedVideoIsPaidByTheNextFinishedOneAndTheDefaultPlacementPaysNothing) {
  const char* script =
      "static VehicleSelection.showrewardedvideobool true\n"
      "set TotalEarning 0\n"
      "ad second ready rewardedVideo on\nframes 1\ncall AllAdsFunctions.ShowRewardedReelADS\nframes 1\n"
      "ad second finish rewardedVideo skipped\nframes 1\n"
      // A full-screen ad of the default placement, watched to its end.
      "ad second ready default on\nframes 1\ncall AllAdsFunctions.showReelAdMobInterstital\nframes 1\n"
      "ad second finish default finished\nframes 1\ndump\n"
      // Any later offer (here with no flag of its own) pays the garage's flag.
      "ad second ready rewardedVideo on\nframes 1\ncall AllAdsFunctions.ShowRewardedReelADS\nframes 1\n"
      "ad second finish rewardedVideo finished\nframes 1\ndump\n";
  GameRun run = runGame(script, adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // This dump follows both the skipped video and the finished default ad, so 0 cash with the flag
  // still up rules out a payment by either.
  EXPECT_EQ(cash(run.dumps[0]), 0);
  EXPECT_TRUE(flag(run.dumps[0], "VehicleSelection.showrewardedvideobool"));
  EXPECT_EQ(cash(run.dumps[1]), 100);
  EXPECT_FALSE(flag(run.dumps[1], "VehicleSelection.showrewardedvideobool"));
}

// The second network is not made ready before the first offer, so that offer falls to the primary
// video.
TEST(AdsRewarded, ThePrimaryVideoIsTheFallbackAndItsRewardPaysOnceLikeTheSecondNetworks) {
  const char* script =
      "static VehicleSelection.showrewardedvideobool true\nset TotalEarning 0\n"
      "ad primary loaded rewardBasedVideo\nframes 1\n"
      "call AllAdsFunctions.ShowRewardedReelADS\nframes 1\ndump\n"
      "ad primary reward\nframes 1\ndump\n"
      "ad primary close rewardBasedVideo\nframes 1\ndump\n"
      // A later second-network video with no flag raised pays nothing more.
      "ad second ready rewardedVideo on\nframes 1\ncall AllAdsFunctions.ShowRewardedReelADS\nframes 1\n"
      "ad second finish rewardedVideo finished\nframes 1\ndump\n";
  GameRun run = runGame(script, adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  EXPECT_EQ(run.dumps[0]["ads"]["rewardBasedVideo"]["showing"], true);
  // The 100 arrives with the reward event, while the video is still up; the close comes only after
  // this dump.
  EXPECT_EQ(cash(run.dumps[1]), 100);
  EXPECT_FALSE(flag(run.dumps[1], "VehicleSelection.showrewardedvideobool"));
  EXPECT_EQ(run.dumps[2]["ads"]["rewardBasedVideo"]["showing"], false);
  // The first payment lowered the flag, so the second network's finished video finds nothing to
  // pay and the cash stays at 100.
  EXPECT_EQ(cash(run.dumps[3]), 100);
  // The script sends only the load, the reward and the close; the opened and started events come
  // from showing the video. One load and one show must give one line each.
  for (const char* line : {"HandleRewardBasedVideoLoaded event received.", "HandleRewardBasedVideoOpened event received",
                           "HandleRewardBasedVideoStarted event received", "HandleRewardBasedVideoClosed event received"})
    EXPECT_EQ(countLog(run, line), 1) << line;
}

// A mediated network may send a watched video's reward after its close: the reward pays once,
// for the show it belongs to, in either order, until the next show starts.
TEST(AdsRewarded, ThePrimaryRewardPaysOnceWhetherItComesBeforeOrAfterTheClose) {
  struct Case {
    const char* name;
    const char* events;  // after the video came up
    int cash;
  };
  // Two flags are raised in each case, so a second payment for the same video would show up as a
  // lowered car2gpreward even though the cash would still read 100.
  const Case cases[] = {
      {"reward, then close", "ad primary reward\nframes 1\nad primary close rewardBasedVideo\nframes 1\n", 100},
      {"close, then reward in the same frame", "ad primary close rewardBasedVideo\nad primary reward\nframes 1\n", 100},
      {"close, then reward frames later", "ad primary close rewardBasedVideo\nframes 5\nad primary reward\nframes 1\n", 100},
      {"closed unwatched", "ad primary close rewardBasedVideo\nframes 5\n", 0},
  };
  for (const Case& c : cases) {
    const std::string script = std::string(
                                   "static VehicleSelection.showrewardedvideobool true\nstatic GamePlayManager.car2gpreward true\n"
                                   "set TotalEarning 0\nad primary loaded rewardBasedVideo\nframes 1\n"
                                   "call AllAdsFunctions.ShowRewardedReelADS\nframes 1\n") +
                               c.events + "dump\n";
    GameRun run = runGame(script, adsGame());
    ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
    EXPECT_EQ(cash(run.last()), c.cash) << c.name;
    // The garage's flag must stay up exactly when nothing was paid: lowered at 100 cash, raised at
    // 0.
    EXPECT_EQ(flag(run.last(), "VehicleSelection.showrewardedvideobool"), c.cash == 0) << c.name;
    EXPECT_TRUE(flag(run.last(), "GamePlayManager.car2gpreward")) << c.name << ": one reward per video";
  }
  // Once the next show has started, a reward is that show's: the closed one is owed nothing.
  GameRun next = runGame(
      "static VehicleSelection.showrewardedvideobool true\nstatic GamePlayManager.car2gpreward true\nset TotalEarning 0\n"
      "ad primary loaded rewardBasedVideo\nframes 1\ncall AllAdsFunctions.ShowRewardedReelADS\nframes 1\n"
      "ad primary close rewardBasedVideo\nframes 1\nad primary loaded rewardBasedVideo\nframes 1\n"
      "call AllAdsFunctions.ShowRewardedReelADS\nframes 1\nad primary close rewardBasedVideo\nad primary reward\nframes 1\ndump\n",
      adsGame());
  ASSERT_EQ(next.exitCode, 0) << next.err;
  // Two shows, both closed, and one reward sent after the second close. The result is a single
  // garage payment, and the trial flag stays up because the unrewarded first show is not paid as
  // well.
  EXPECT_EQ(cash(next.last()), 100);
  EXPECT_TRUE(flag(next.last(), "GamePlayManager.car2gpreward"));

  // The network itself sends the reward after the close (a setting of --ads FILE).
  const std::string file = freshDir("ads-late") + "/ads.json";
  // The run waits 0.5 s before the offer, longer than the 0.2 load, and 1 s after it, longer than
  // the 0.5 video, while 60 lies far beyond its end. The temporary stream closes at the end of
  // this statement, so the file is complete before the game starts.
  std::ofstream(file) << R"({"mode": "auto", "loadLatency": 0.2, "readyLatency": 60, "videoSeconds": 0.5, "rewardAfterClose": true})";
  GameRun late = runGame("static VehicleSelection.showrewardedvideobool true\nset TotalEarning 0\nseconds 0.5\n"
                         "call AllAdsFunctions.ShowRewardedReelADS\nframes 1\ndump\nseconds 1\ndump\n",
                         adsGame("Splash", file, {"--verbose"}));
  ASSERT_EQ(late.exitCode, 0) << late.err;
  EXPECT_EQ(late.dumps[0]["ads"]["rewardBasedVideo"]["showing"], true);
  EXPECT_EQ(cash(late.last()), 100);
  EXPECT_EQ(late.last()["ads"]["network"]["videosWatched"], 1);
  EXPECT_EQ(late.last()["ads"]["network"]["videosUnwatched"], 0);
  const auto lines = late.logLines();
  // Gives the index of the first log line containing the text, or -1 when there is none, so
  // indexes can be compared as order in time.
  auto at = [&](const std::string& needle) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(needle) != std::string::npos) return static_cast<int>(i);
    return -1;
  };
  // Needed before the comparison: a missing close line gives -1, and a payment line anywhere in
  // the log would then count as later.
  ASSERT_GE(at("HandleRewardBasedVideoClosed event received"), 0);
  EXPECT_GT(at("TotalEarning +100 for a rewarded video"), at("HandleRewardBasedVideoClosed event received")) << "paid after the close";
}

// Each "loaded" command needs a waiting load. The first round uses the start-up's, rounds two and
// three those started by closes one and two, and the last command the one from close three. A
// close that started no load would fail the script.
TEST(AdsRewarded, EachCloseOfThePrimaryVideoStartsExactlyOneLoadWithTheStoredId) {
  std::string script = "frames 1\n";
  for (int i = 0; i < 3; ++i)
    script += "ad primary loaded rewardBasedVideo\nframes 1\ncall AllAdsFunctions.ShowRewardedReelADS\nframes 1\n"
              "ad primary close rewardBasedVideo\nframes 1\n";
  script += "dump\nad primary loaded rewardBasedVideo\nframes 1\ndump\n";
  GameRun run = runGame(script, adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.dumps[0]["ads"]["rewardBasedVideo"]["unitId"], "ca-app-pub-3940256099942544/5224354917");
  EXPECT_EQ(run.dumps[1]["ads"]["rewardBasedVideo"]["loaded"], true);
  // The same script with a fifth fill: the fourth was not followed by a show and close, so no load
  // may be waiting, and the command must end the run with exit code 1.
  GameRun more = runGame(script + "ad primary loaded rewardBasedVideo\n", adsGame());
  EXPECT_EQ(more.exitCode, 1) << "only one load was waiting";
  EXPECT_NE(more.err.find("no load of this rewarded video is waiting"), std::string::npos) << more.err;
}

// Only a few frames pass after the failure, well short of the 2 s retry, so the load that fills
// later must have been started by ShowAdMobVideo itself. Its second call then finds the video and
// shows it.
TEST(AdsRewarded, AFailedLoadIsLoggedWithItsMessageAndNothingIsOfferedWhenNothingIsReady) {
  const char* script =
      "static VehicleSelection.showrewardedvideobool true\n"
      "ad primary failed rewardBasedVideo \"No fill\"\nframes 1\n"
      "call AllAdsFunctions.ShowRewardedReelADS\nframes 1\ndump\n"
      "call AllAdsFunctions.ShowAdMobVideo\nframes 1\n"
      "ad primary loaded rewardBasedVideo\nframes 1\ndump\n"
      "call AllAdsFunctions.ShowAdMobVideo\nframes 1\ndump\n";
  GameRun run = runGame(script, adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(countLog(run, "HandleRewardBasedVideoFailedToLoad event received with message: No fill"), 1);
  const json& none = run.dumps[0];
  EXPECT_EQ(none["ads"]["rewardBasedVideo"]["showing"], false);
  EXPECT_TRUE(none["ads"]["second"]["showing"].is_null());
  EXPECT_TRUE(flag(none, "VehicleSelection.showrewardedvideobool")) << "the offer's flag stays raised";
  EXPECT_EQ(run.dumps[1]["ads"]["rewardBasedVideo"]["loaded"], true) << "ShowAdMobVideo found nothing and loaded";
  EXPECT_EQ(run.dumps[1]["ads"]["rewardBasedVideo"]["showing"], false);
  EXPECT_EQ(run.dumps[2]["ads"]["rewardBasedVideo"]["showing"], true);
}

TEST(AdsRewarded, AFailedLoadIsTriedAgainAfterAWaitThatDoublesUntilALoadFills) {
  // The start-up's load fails at once; the next load starts 2 s later, the one after a second
  // failure 4 s later; a load that fills starts the waits over.
  const char* fail = "ad primary failed rewardBasedVideo \"No fill\"\nframes 1\n";
  // Each wait is checked from both sides: no load at 1.8 s, one at 2.2 s; after the second failure
  // none at 3.8 s, one at 4.2 s.
  std::string script = std::string(fail) + "seconds 1.8\ndump\nseconds 0.4\ndump\n" + fail +
                       "seconds 3.8\ndump\nseconds 0.4\ndump\n"
                       "ad primary loaded rewardBasedVideo\nframes 1\ndump\n"
                       "call AllAdsFunctions.ShowRewardedReelADS\nframes 1\nad primary close rewardBasedVideo\nframes 1\n" +
                       fail + "seconds 2.2\ndump\n";
  GameRun run = runGame(script, adsGame());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 6u);
  // The 0 at index 4 is the load just filled. The 1 at index 5, 2.2 s after a new failure, shows
  // the wait is back at 2 s; had it gone on doubling to 8 s, nothing would be waiting yet.
  const int waiting[] = {0, 1, 0, 1, 0, 1};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(run.dumps[i]["ads"]["rewardBasedVideo"]["loadsWaiting"], waiting[i]) << "dump " << i;
  EXPECT_EQ(run.dumps[4]["ads"]["rewardBasedVideo"]["loaded"], true);
  EXPECT_EQ(run.dumps[5]["ads"]["rewardBasedVideo"]["unitId"], "ca-app-pub-3940256099942544/5224354917") << "the stored unit id";
}

TEST(AdsRewarded, AnOfferWithTheVideoNeverRequestedLogsAnExceptionRecord) {
  GameRun run = runGame("call AllAdsFunctions.ShowRewardedReelADS\ncall AllAdsFunctions.ShowRewardedAdmobReelADS\ndump\n",
                        adsGame("AdsOff"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Two offer calls leave one record between them, and the run still ends with exit code 0: the
  // exception is logged and does not stop the game.
  EXPECT_EQ(countLog(run, "Exception: the rewarded video 'rewardBasedVideo' was never requested (context: AllAdsFunctions)"), 1);
}

// ---------------------------------------------------------------- the vehicle swap, in-process

namespace {

// Builds a controller with one inactive car per vehicle row, so a test can raise a trial flag, run
// a whole video through watchVideo and look at the swap directly.
struct SwapFixture : AdsFixture {
  GamePlayManager* gm = nullptr;
  // Same order as the controller's _cars, so an index here is the vehicle index. The tests use
  // indexes up to 14.
  std::vector<GameObject*> cars;
  GameObject* panel = nullptr;

  void SetUp() override {
    // The base comes first: the engine used below is inherited from it.
    AdsFixture::SetUp();
    GameObject* level = engine.createObject("Level");
    // The controller's own behaviour stays off: only its fields are used.
    gm = level->addComponent<GamePlayManager>();
    gm->setEnabled(false);
    for (int i = 0; i < vehicleRows(); ++i) {
      GameObject* car = engine.createObject("Car" + std::to_string(i), level);
      car->setActive(false);
      // Each car gets its own place, so a trial car found at the driven one's position must have
      // been moved there.
      car->setPosition(Vec3(float(i), 0.f, 0.f));
      cars.push_back(car);
      gm->_cars.emplace_back(car);
    }
    panel = engine.createObject("gameplayCarsPanel", level);
    gm->gameplayCarsPanel.reset(panel);
    gm->goLive();
    ads::SecondNetwork::initialize("g", false);
  }
  // Drives one watched second-network video with the trial flag for vehicle N raised.
  void watchVideo() {
    // These calls return an error text, empty on success. A failing ASSERT leaves only this
    // helper, so the calling test still runs on to its own checks.
    ASSERT_EQ(ads::automation::secondReady(ads::kRewardedPlacementId, true), "");
    // Here ads is the fixture's inherited member, while before :: the same name means the
    // namespace, since lookup there ignores variables.
    ads->ShowRewardedReelADS();
    frames(1);
    ASSERT_EQ(ads::automation::secondFinish(ads::kRewardedPlacementId, ads::ShowResult::Finished), "");
    frames(1);
  }
};

}  // namespace

using AdsVehicleSwap = SwapFixture;

TEST_F(AdsVehicleSwap, TheTrialVehicleTakesTheDrivenOnesPlaceAndTheStoredChoiceStays) {
  struct Case {
    bool* flag;
    // Indexes into cars. Flags 1 to 6 stand for vehicles 3, 4, 6, 7, 11 and 14.
    int driven, trial;
  };
  using G = GamePlayManagerStatics;
  const Case cases[] = {{&G::car1gpreward, 0, 3}, {&G::car2gpreward, 5, 4}, {&G::car3gpreward, 1, 6},
                        {&G::car4gpreward, 2, 7}, {&G::car5gpreward, 9, 11}, {&G::car6gpreward, 3, 14},
                        {&G::car1gpreward, 3, 3}};  // the vehicle already driven: reactivated in place
  // No trial vehicle is 5, so a swap that saved its vehicle as the player's choice would be caught
  // after the loop.
  engine.store().setInt("SelectedVehicleIndex", 5);
  for (const Case& c : cases) {
    // The cases share one fixture, so the trial car left active by the previous case has to be
    // switched off.
    for (GameObject* car : cars) car->setActive(false);
    cars[c.driven]->setActive(true);
    cars[c.driven]->setPosition(Vec3(100.f + c.driven, 2.f, -7.f));
    cars[c.driven]->setRotation(glm::angleAxis(glm::radians(30.f), Vec3(0, 1, 0)));
    // Must name the car made active above, as the swap starts from the driven vehicle.
    gm->carIndex = c.driven;
    panel->setActive(true);
    // Time almost stands still, as behind an open panel; the swap has to bring it back to exactly
    // 1.
    engine.time().timeScale = 0.0001f;
    *c.flag = true;
    watchVideo();
    EXPECT_FALSE(*c.flag);
    EXPECT_EQ(gm->carIndex, c.trial);
    EXPECT_TRUE(cars[c.trial]->activeSelf());
    // In the last case vehicle 3 replaces itself and must end up active, so the check that the
    // driven car is off does not apply.
    if (c.trial != c.driven) { EXPECT_FALSE(cars[c.driven]->activeSelf()); }
    EXPECT_NEAR(glm::distance(cars[c.trial]->position(), Vec3(100.f + c.driven, 2.f, -7.f)), 0.f, 1e-4f);
    // The dot product of two unit quaternions is 1 when they are the same rotation with the same
    // sign.
    EXPECT_NEAR(glm::dot(cars[c.trial]->rotation(), glm::angleAxis(glm::radians(30.f), Vec3(0, 1, 0))), 1.f, 1e-4f);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(engine.time().timeScale, 1.f);
  }
  EXPECT_EQ(engine.store().getInt("SelectedVehicleIndex"), 5);
}

// The trial-car panel's buttons: each trial vehicle raises its own offer flag and lowers the
// other five; any other vehicle index raises none.
TEST_F(AdsVehicleSwap, EachTrialButtonRaisesOnlyTheFlagOfItsVehicle) {
  using G = GamePlayManagerStatics;
  // Position k holds the flag of car k + 1, which is how the cases below refer to it.
  bool* const flags[] = {&G::car1gpreward, &G::car2gpreward, &G::car3gpreward,
                         &G::car4gpreward, &G::car5gpreward, &G::car6gpreward};
  struct Case {
    int vehicle;
    int flag;  // -1 none
  };
  const Case cases[] = {{3, 0}, {4, 1}, {6, 2}, {7, 3}, {11, 4}, {14, 5}, {0, -1}, {5, -1}, {13, -1}, {15, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("vehicle " + std::to_string(c.vehicle));
    // Starting with all six raised makes every lowered flag visible.
    for (bool* f : flags) *f = true;
    gm->unlockCarGamePlay(c.vehicle);
    // Vehicle 6 has flag 2, so only car3gpreward may still be true. Vehicle 5 has -1, so all six
    // must still be true: a vehicle with no trial offer leaves the flags as they were.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(*flags[k], c.flag < 0 || k == c.flag) << "car" << k + 1 << "gpreward";
  }
}

TEST_F(AdsVehicleSwap, WithNoLiveControllerTheFlagIsLoweredNothingSwapsAndOneLineIsLogged) {
  // Done after SetUp has made the controller live, so the reward is dispatched with nothing to
  // swap on.
  GamePlayManager::instance.reset();
  cars[0]->setActive(true);
  GamePlayManagerStatics::car2gpreward = true;
  watchVideo();
  // The flag is spent even though no swap took place, so a later video does not pay it.
  EXPECT_FALSE(GamePlayManagerStatics::car2gpreward);
  EXPECT_TRUE(cars[0]->activeSelf());
  EXPECT_FALSE(cars[4]->activeSelf());
  EXPECT_TRUE(engine.log().contains("ads: no live gameplay controller; trial vehicle 4 not swapped in"));
}

TEST_F(AdsVehicleSwap, AControllerWithTooFewVehiclesLogsAnExceptionRecordAndLowersTheFlag) {
  // Leaves vehicles 0 to 4, while flag 6 asks for vehicle 14.
  gm->_cars.resize(5);
  GamePlayManagerStatics::car6gpreward = true;
  watchVideo();
  // The failed swap still uses up the flag, and the exception ends as a log record instead of
  // reaching the test.
  EXPECT_FALSE(GamePlayManagerStatics::car6gpreward);
  EXPECT_TRUE(engine.log().contains("Exception: _cars has no vehicle 14 (context: AllAdsFunctions)"));
}
