// The soak: the real game, headless, played from a fresh store to the end the way a player
// plays it. From the first scene to "MainMenu", the garage and "LevelSelection"; every mode in
// order and every level in order, each from its level button through the loading screen, driven
// by the autopilot; out through the completion panel (home, next after the tenth level, now and
// then a replay); through the garage between levels, buying the cheapest vehicle not yet owned
// whenever the cash allows and choosing it for the next levels. Now and then, from a seeded
// draw, it watches a rewarded video in the menus, the garage or (the trial vehicle) at a level
// start, and the simulated networks' video finishes, is skipped or fails.
//
// At the end every mode is finished, every mode bonus was paid exactly once, and the cash equals
// what the log says was paid (level rewards, bonuses, video rewards) minus what it says was
// spent (vehicles): every change of "TotalEarning" is one "TotalEarning +N for ... -> TOTAL"
// line.
//
// The longer run, several seeds, each going on replaying levels until the garage is sold out,
// prints its figures (the "Soak" section of docs/RELIABILITY.md):
//   PATROL_SOAK_SEEDS="1 2 3 4 5" build/tests/patrol_tests --gtest_also_run_disabled_tests --gtest_filter='SoakLong.*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "soak_session.h"
#include "state/Facts.h"
#include "support/GameRun.h"

using namespace patrol::test;
using nlohmann::json;

namespace {

constexpr int kModes = patrol::facts::kModes, kLevels = patrol::facts::kLevelsPerMode;
const int kVehicles = patrol::test::vehicleRows();
const int kTrialVehicles[] = {3, 4, 6, 7, 11, 14};

struct SoakPlan {
  std::uint64_t seed = 1;
  double videoChance = 0.3;    // per visit of the main menu, the garage and the level selection
  double trialChance = 0.2;    // per level start: the trial-car panel's video
  double replayChance = 0.06;  // the completion panel's restart instead of going on
  bool replayEveryTenth = false;  // restart each mode's last level once: its bonus is not paid again
  // After the last mode: replay levels (seeded) until every vehicle is owned.
  bool playOnUntilSoldOut = false;
};

// What the soak did, counted as it played.
struct SoakFigures {
  int levels = 0, replays = 0, failedRuns = 0;
  int videos = 0, finished = 0, skipped = 0, failed = 0, notShown = 0, trials = 0;
  std::vector<std::pair<int, int>> purchases;  // vehicle and the price the garage showed
  long long frames = 0;
  double wallSeconds = 0;
  long rssAfterFirstLevelKb = -1, rssAtEndKb = -1, peakRssKb = -1;  // of the game process
};

// One line of the cash ledger: "TotalEarning +457 for completing level 3 of mode 1 -> 457".
struct CashLine {
  long long amount = 0, total = 0;
  std::string why;
};

bool parseCashLine(const std::string& line, CashLine& out) {
  static const std::regex re(R"(^TotalEarning ([+-]\d+) for (.+) -> (-?\d+)$)");
  std::smatch m;
  if (!std::regex_match(line, m, re)) return false;
  out.amount = std::stoll(m[1]);
  out.why = m[2];
  out.total = std::stoll(m[3]);
  return true;
}

// What the log says about the cash, line by line.
struct Ledger {
  long long levelCash = 0, bonusCash = 0, videoCash = 0, spent = 0, last = 0;
  int levelLines = 0;
  std::map<int, int> bonusLines;               // per mode
  std::vector<std::pair<int, int>> purchases;  // vehicle and price
  std::vector<std::string> faults;             // lines that do not follow from the one before, or of no known kind
  long long paid() const { return levelCash + bonusCash + videoCash; }
};

Ledger readLedger(const std::vector<std::string>& log) {
  static const std::regex level(R"(completing level \d+ of mode \d+)"), bonus(R"(the mode (\d+) bonus)"),
      vehicle(R"(vehicle (\d+))");
  Ledger l;
  CashLine c;
  for (const std::string& line : log) {
    if (!parseCashLine(line, c)) continue;
    if (l.last + c.amount != c.total) l.faults.push_back("the cash changed without a line before: " + line);
    l.last = c.total;
    std::smatch m;
    if (std::regex_match(c.why, level) && c.amount >= 400 && c.amount <= 499) {
      ++l.levelLines;
      l.levelCash += c.amount;
    } else if (std::regex_match(c.why, m, bonus) && c.amount == 3000) {
      ++l.bonusLines[std::stoi(m[1])];
      l.bonusCash += c.amount;
    } else if (c.why == "a rewarded video" && c.amount == 100) {
      l.videoCash += c.amount;
    } else if (std::regex_match(c.why, m, vehicle) && c.amount <= 0) {
      l.purchases.emplace_back(std::stoi(m[1]), static_cast<int>(-c.amount));
      l.spent -= c.amount;
    } else {
      l.faults.push_back("a cash line of no known kind or amount: " + line);
    }
  }
  return l;
}

long long cashLogged(const std::vector<std::string>& log, size_t from) {
  long long sum = 0;
  CashLine c;
  for (size_t i = from; i < log.size(); ++i)
    if (parseCashLine(log[i], c)) sum += c.amount;
  return sum;
}

int storeInt(const json& d, const std::string& key) {
  const auto& s = d["store"];
  return s.contains(key) && s[key].is_number_integer() ? s[key].get<int>() : 0;
}
bool staticFlag(const json& d, const std::string& name) {
  const auto& s = d["statics"];
  return s.contains(name) && s[name].is_boolean() && s[name].get<bool>();
}
bool adOnScreen(const json& d) {
  if (!d.contains("ads")) return false;
  const json& a = d["ads"];
  return a["interstitial"].value("showing", false) || a["interstitialExtra"].value("showing", false) ||
         a["rewardBasedVideo"].value("showing", false) || !a["second"]["showing"].is_null();
}
bool refActive(const json& comp, const std::string& field) {
  return comp.is_object() && comp.contains(field) && comp[field].is_object() && comp[field].value("active", false);
}

enum class Outcome { NotShown, Finished, Skipped, Failed };

// Plays the game; every expectation it cannot meet is a test failure, and an unexpected screen
// ends the run (ok() false).
class SoakPlayer {
 public:
  explicit SoakPlayer(const SoakPlan& plan)
      : plan_(plan), rng_(plan.seed), game_(gameArgs(plan)) {}

  bool ok() const { return ok_; }
  const SoakFigures& figures() const { return figures_; }

  void run() {
    const auto t0 = std::chrono::steady_clock::now();
    step("until-scene MainMenu 600\nframes 2\n");
    expectScene("MainMenu");
    for (int m = 1; m <= kModes && ok_; ++m)
      for (int n = 1; n <= kLevels && ok_; ++n) playFromTheMenus(m, n);
    if (ok_ && plan_.playOnUntilSoldOut) {
      std::uniform_int_distribution<int> mode(1, kModes), level(1, kLevels);
      for (int guard = 0; ok_ && ownedCount() < kVehicles && guard < 2000; ++guard) playFromTheMenus(mode(rng_), level(rng_));
    }
    // Last visit: the garage spends what is left and chooses, then back home.
    if (ok_) {
      toGarage();
      shop();
      toGarage();
      step("press Canvas/Top/Back\nuntil-scene MainMenu 10\nframes 2\n");
      expectScene("MainMenu");
    }
    figures_.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (ok_) figures_.frames = d_.value("frame", 0LL);
    figures_.rssAtEndKb = game_.memoryKb("VmRSS");
    figures_.peakRssKb = game_.memoryKb("VmHWM");
    if (!game_.ended()) {
      const int code = game_.finish();
      if (ok_) {
        EXPECT_EQ(code, 0) << game_.failure();
      }
    }
  }

  // The checks at the end of the whole game.
  void checkTheEnd() {
    ASSERT_TRUE(ok_) << "the soak did not reach its end";
    const json& d = d_;
    for (int m = 1; m <= kModes; ++m) {
      EXPECT_EQ(storeInt(d, "LevelsCompletedMode" + std::to_string(m)), kLevels) << "mode " << m << " finished";
      if (m > 1) {
        EXPECT_EQ(storeInt(d, "Unlockmode" + std::to_string(m)), 1) << "mode " << m << " open";
      }
      EXPECT_EQ(storeInt(d, "CashRewarded" + std::to_string(m)), 2) << "mode " << m << ": bonus paid and its notice shown";
    }
    // The ledger: every change of the cash is one line, and the lines add up to the cash.
    const Ledger l = readLedger(game_.log());
    for (const std::string& f : l.faults) ADD_FAILURE() << "seed " << plan_.seed << ": " << f;
    for (int m = 1; m <= kModes; ++m) EXPECT_EQ(l.bonusLines.count(m) ? l.bonusLines.at(m) : 0, 1) << "the mode " << m << " bonus, paid once";
    EXPECT_EQ(l.levelLines, figures_.levels) << "one level reward per completed level run";
    EXPECT_EQ(l.purchases, figures_.purchases) << "the vehicles bought, at the garage's prices";
    const int cash = storeInt(d, "TotalEarning");
    EXPECT_EQ(cash, l.paid() - l.spent) << "paid " << l.paid() << ", spent " << l.spent;
    EXPECT_GE(cash, 0);
    EXPECT_EQ(d["scene"], "MainMenu");
    EXPECT_EQ(refText(component(d, "MainMenu"), "earning"), std::to_string(cash));
    EXPECT_EQ(figures_.failedRuns, 0) << "level runs the autopilot crashed in";
    EXPECT_EQ(static_cast<int>(figures_.purchases.size()), ownedCount() - 1) << "vehicle 0 is the one not bought";
    if (lastBought_ > 0) {
      EXPECT_EQ(storeInt(d, "SelectedVehicleIndex"), lastBought_) << "the last vehicle bought is the one chosen";
    }
  }

  static std::string figuresHeader() {
    return "| seed | levels | cash paid | spent | vehicles bought | videos | cash at the end | frames | game RSS (MB) | wall time |\n"
           "|---|---|---|---|---|---|---|---|---|---|";
  }

  std::string figuresLine() const {
    const SoakFigures& f = figures_;
    const Ledger l = readLedger(game_.log());
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(1);
    s << "| " << plan_.seed << " | " << f.levels << " (" << f.replays << " replays) | " << l.paid() << " (levels " << l.levelCash
      << ", bonuses " << l.bonusCash << ", videos " << l.videoCash << ") | " << l.spent << " | " << f.purchases.size() << " | "
      << f.videos << " (" << f.finished << " finished, " << f.skipped << " skipped, " << f.failed << " failed, " << f.notShown
      << " not shown; " << f.trials << " trials driven) | " << storeInt(d_, "TotalEarning") << " | " << f.frames << " | "
      << f.rssAfterFirstLevelKb / 1024 << " after the first level, " << f.rssAtEndKb / 1024 << " at the end, peak "
      << f.peakRssKb / 1024 << " | " << f.wallSeconds << " s |";
    return s.str();
  }

 private:
  static std::vector<std::string> gameArgs(const SoakPlan& plan) {
    // The simulated networks fill most requests; an unwatched video ends finished after 2 s,
    // unless the soak skips it or makes it fail.
    const std::string settings = freshDir("soak-ads") + "/ads.json";
    std::ofstream(settings) << R"({"mode": "auto", "fillRate": 0.8, "loadLatency": 0.5, "readyLatency": 1.0,
                                  "fullScreenSeconds": 1.0, "videoSeconds": 2.0, "videoResult": "finished"})";
    return {"--headless", "--seed", std::to_string(plan.seed), "--ads", settings};
  }

  bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }

  void fail(const std::string& why) {
    if (!ok_) return;
    ok_ = false;
    ADD_FAILURE() << "seed " << plan_.seed << ": " << why << "\n" << (game_.ended() ? game_.failure() : std::string());
  }

  const json& step(const std::string& lines) {
    if (!ok_) return d_;
    json d = game_.step(lines);
    if (d.is_null()) fail("the game ended early");
    else d_ = std::move(d);
    return d_;
  }

  void expectScene(const std::string& name) {
    if (ok_ && d_["scene"] != name) fail("expected scene '" + name + "', at '" + d_["scene"].get<std::string>() + "'");
  }

  int ownedCount() const {
    int n = 0;
    for (int i = 0; i < kVehicles; ++i) n += storeInt(d_, "Vehicle" + std::to_string(i)) == 1;
    return n;
  }

  // Full-screen ads suspend the game; a player waits for them to close.
  void waitForAds() {
    for (int i = 0; ok_ && adOnScreen(d_); ++i) {
      if (i > 60) return fail("a full-screen ad stayed on screen");
      step("frames 30\n");
    }
  }

  // Presses a watch button; the video on screen (either network) finishes, is skipped or fails.
  // Checks the reward rule: a video that finishes while the garage's selector is raised pays
  // 100, any other video pays nothing.
  Outcome watch(const std::string& button) {
    waitForAds();
    const size_t logFrom = game_.log().size();
    step("press " + button + "\nframes 2\n");
    if (!ok_) return Outcome::NotShown;
    ++figures_.videos;
    const bool second = d_["ads"]["second"]["showing"] == "rewardedVideo";
    const bool primary = d_["ads"]["rewardBasedVideo"].value("showing", false);
    Outcome out = Outcome::NotShown;
    // The selector as the dispatch will see it (a garage offer raises it itself).
    const bool garageFlag = staticFlag(d_, "VehicleSelection.showrewardedvideobool");
    if (!second && !primary) {
      ++figures_.notShown;
    } else {
      const double r = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
      out = r < 0.6 ? Outcome::Finished : r < 0.85 ? Outcome::Skipped : Outcome::Failed;
      switch (out) {
        case Outcome::Finished:
          ++figures_.finished;
          for (int i = 0; ok_ && adOnScreen(d_); ++i) {
            if (i > 20) fail("a rewarded video did not end");
            step("seconds 0.5\n");
          }
          break;
        case Outcome::Skipped:
          ++figures_.skipped;
          step(second ? "press AdNetworks/SecondNetworkAd/Skip\nframes 3\n" : "press AdNetworks/PrimaryRewardedVideo/Skip\nframes 3\n");
          break;
        default:
          ++figures_.failed;
          // The second network's show fails; the primary network's video closes before its end.
          step(second ? "ad second finish rewardedVideo failed\nframes 3\n" : "ad primary close rewardBasedVideo\nframes 3\n");
          break;
      }
      step("frames 2\n");
    }
    waitForAds();
    const long long paid = cashLogged(game_.log(), logFrom);
    const long long expected = out == Outcome::Finished && garageFlag ? 100 : 0;
    if (ok_) {
      EXPECT_EQ(paid, expected) << "seed " << plan_.seed << ": video from " << button << (second ? " (second network)" : " (primary)")
                                << ", outcome " << static_cast<int>(out) << ", garage selector " << garageFlag;
      if (out == Outcome::Finished && garageFlag) {
        EXPECT_FALSE(staticFlag(d_, "VehicleSelection.showrewardedvideobool"));
      }
    }
    return out;
  }

  // ------------------------------------------------------------ menus

  void mainMenu() {
    expectScene("MainMenu");
    if (ok_ && chance(plan_.videoChance)) {
      step("press Canvas/Main/VideoOffer\nframes 1\n");
      watch("Canvas/Video/Card/Watch");
      step("press Canvas/Video/Card/Close\nframes 1\n");
    }
    const json menu = component(d_, "MainMenu");
    if (ok_) {
      EXPECT_EQ(refText(menu, "earning"), std::to_string(storeInt(d_, "TotalEarning"))) << "the main menu shows the cash";
    }
    step("press Canvas/Main/Play\nuntil-scene Garage 10\nframes 2\n");
    expectScene("Garage");
  }

  std::string refText(const json& comp, const std::string& field) const {
    if (!comp.is_object() || !comp.contains(field) || !comp[field].is_object()) return "?";
    return comp[field].value("text", "?");
  }

  void toGarage() {
    const std::string scene = d_["scene"];
    if (scene == "MainMenu") mainMenu();
    else if (scene == "LevelSelection") {
      step("press Canvas/Top/Back\nuntil-scene Garage 10\nframes 2\n");
      expectScene("Garage");
    } else if (scene != "Garage") {
      fail("no way to the garage from '" + scene + "'");
    }
  }

  void goToVehicle(int target) {
    const int at = component(d_, "VehicleSelection").value("activeObjectIdx", -1);
    if (at < 0) return fail("the garage shows no vehicle");
    std::string lines;
    for (int i = at; i < target; ++i) lines += "press Canvas/Right\nframes 1\n";
    for (int i = at; i > target; --i) lines += "press Canvas/Left\nframes 1\n";
    step(lines);
    if (ok_ && component(d_, "VehicleSelection").value("activeObjectIdx", -1) != target)
      fail("the garage did not step to vehicle " + std::to_string(target));
  }

  // Buys the cheapest vehicle not owned while the cash covers it, then plays with the last one
  // bought (or the one chosen before).
  void shop() {
    expectScene("Garage");
    if (ok_ && chance(plan_.videoChance)) {
      step("press Canvas/Top/FreeCash\nframes 1\n");
      watch("Canvas/Video/Card/Watch");
      step("press Canvas/Video/Card/Close\nframes 1\n");
    }
    for (int guard = 0; ok_ && guard < kVehicles; ++guard) {
      const json prices = component(d_, "VehicleSelection")["prices"];
      if (!prices.is_array() || prices.size() != static_cast<size_t>(kVehicles)) return fail("the garage has no price table");
      int best = -1;
      for (int i = 1; i < kVehicles; ++i)
        if (storeInt(d_, "Vehicle" + std::to_string(i)) != 1 && (best < 0 || prices[i].get<int>() < prices[best].get<int>())) best = i;
      const int cash = storeInt(d_, "TotalEarning");
      if (best < 0 || prices[best].get<int>() > cash) break;
      goToVehicle(best);
      step("press Canvas/Action/Buy\npress Canvas/Confirm/Card/Yes\nframes 1\n");
      if (!ok_) return;
      const int price = prices[best].get<int>();
      EXPECT_EQ(storeInt(d_, "TotalEarning"), cash - price) << "vehicle " << best;
      if (storeInt(d_, "Vehicle" + std::to_string(best)) != 1) return fail("vehicle " + std::to_string(best) + " not owned after buying");
      figures_.purchases.emplace_back(best, price);
      lastBought_ = best;
    }
    const int choice = lastBought_ >= 0 ? lastBought_ : storeInt(d_, "SelectedVehicleIndex");
    goToVehicle(choice);
    step("press Canvas/Action/Play\nuntil-scene LevelSelection 10\nframes 2\n");
    expectScene("LevelSelection");
    if (ok_) {
      EXPECT_EQ(storeInt(d_, "SelectedVehicleIndex"), choice);
    }
  }

  void levelSelection(int m, int n) {
    expectScene("LevelSelection");
    if (ok_ && chance(plan_.videoChance)) {
      step("press Canvas/Top/VideoOffer\nframes 1\n");
      watch("Canvas/Video/Card/Watch");
      step("press Canvas/Video/Card/Close\nframes 1\n");
    }
    const std::string mode = std::to_string(m);
    step("press Canvas/Modes/Mode" + mode + "\nframes 1\npress Canvas/Levels" + mode + "/Grid/Level" + std::to_string(n) +
         "\nuntil-scene FinalScene 400\nframes 3\n");
    expectScene("FinalScene");
  }

  void playFromTheMenus(int m, int n) {
    toGarage();
    shop();
    levelSelection(m, n);
    bool replay = false;
    do {
      playLevel(m, n, !replay);
      if (!ok_) return;
      replay = !replay && (chance(plan_.replayChance) || (plan_.replayEveryTenth && n == kLevels));
      if (replay) {
        ++figures_.replays;
        step("press Canvas/CompletePanel/Card/RestartButton\nframes 240\n");
        if (ok_ && (d_["scene"] != "FinalScene" || staticFlag(d_, "GamePlayManager.isLevelComplete")))
          fail("the restart did not start the level again");
      }
    } while (ok_ && replay);
    if (n < kLevels) {
      step("press Canvas/CompletePanel/Card/HomeButton\nuntil-scene MainMenu 400\nframes 2\n");
      expectScene("MainMenu");
    } else {
      // After the tenth level the next-level button leads back to the level selection, which
      // shows the mode bonus notice.
      step("press Canvas/CompletePanel/Card/NextButton\nuntil-scene LevelSelection 400\nframes 2\n");
      expectScene("LevelSelection");
      if (ok_ && m < kModes) {
        EXPECT_EQ(storeInt(d_, "Unlockmode" + std::to_string(m + 1)), 1);
      }
    }
  }

  // ------------------------------------------------------------ a level run

  void trialOffer() {
    const json gm = component(d_, "GamePlayManager");
    const int driven = gm.value("carIndex", -1);
    std::vector<int> offers;
    for (int v : kTrialVehicles)
      if (v != driven) offers.push_back(v);
    const int pick = offers[std::uniform_int_distribution<size_t>(0, offers.size() - 1)(rng_)];
    const bool garageFlag = staticFlag(d_, "VehicleSelection.showrewardedvideobool");
    step("press Canvas/HUD/TrialButton\nframes 1\n");
    if (ok_ && !refActive(component(d_, "GamePlayManager"), "gameplayCarsPanel")) return fail("the trial-car panel did not open");
    const Outcome out = watch("Canvas/TrialCarsPanel/Card/Cars/Trial" + std::to_string(pick));
    if (!ok_) return;
    const json after = component(d_, "GamePlayManager");
    if (out == Outcome::Finished && !garageFlag) {
      EXPECT_EQ(after.value("carIndex", -1), pick) << "seed " << plan_.seed << ": the trial vehicle is swapped in";
      EXPECT_EQ(d_["vehicle"].value("index", -1), pick);
      EXPECT_FALSE(refActive(after, "gameplayCarsPanel"));
      ++figures_.trials;
    } else {
      EXPECT_EQ(after.value("carIndex", -1), driven) << "seed " << plan_.seed << ": no trial without a video watched to its end";
    }
    if (refActive(after, "gameplayCarsPanel")) step("press Canvas/TrialCarsPanel/Card/CloseButton\nframes 1\n");
  }

  void playLevel(int m, int n, bool mayTakeTrial) {
    for (int attempt = 0; ok_; ++attempt) {
      expectScene("FinalScene");
      if (!ok_) return;
      if (d_["course"] != json({{"mode", m}, {"level", n}})) return fail("the level button opened " + d_["course"].dump());
      const int chosen = storeInt(d_, "SelectedVehicleIndex");
      if (d_["vehicle"].value("index", -1) != chosen)
        return fail("driving vehicle " + d_["vehicle"].dump() + ", chosen " + std::to_string(chosen));
      waitForAds();
      if (mayTakeTrial && attempt == 0 && chance(plan_.trialChance)) trialOffer();
      step("autopilot on\nframes 1\n");
      // The longest course takes a little over three minutes of game time with its slow motion.
      for (int i = 0; ok_ && i < 40; ++i) {
        if (staticFlag(d_, "GamePlayManager.isLevelComplete") || staticFlag(d_, "GamePlayManager.isLevelFailed")) break;
        step("seconds 10\n");
      }
      if (!ok_) return;
      if (staticFlag(d_, "GamePlayManager.isLevelComplete")) break;
      ++figures_.failedRuns;
      ADD_FAILURE() << "seed " << plan_.seed << ": mode " << m << " level " << n << " not finished with vehicle "
                    << d_["vehicle"].dump() << "; autopilot " << d_.value("autopilot", json()).dump();
      if (attempt >= 2 || !staticFlag(d_, "GamePlayManager.isLevelFailed")) return fail("giving up on the level");
      waitForAds();
      step("press Canvas/FailPanel/Card/RestartButton\nframes 240\n");
    }
    if (++figures_.levels == 1) figures_.rssAfterFirstLevelKb = game_.memoryKb("VmRSS");
    waitForAds();
    if (ok_ && !refActive(component(d_, "GamePlayManager"), "LevelCompletePanel")) fail("no completion panel");
  }

  SoakPlan plan_;
  std::mt19937_64 rng_;
  GameSession game_;
  SoakFigures figures_;
  json d_ = json::object();
  bool ok_ = true;
  int lastBought_ = -1;
};

// The lines the soak reconciles the cash with, one per change, at the 32-bit limit too: a saved
// balance near the limit saturates instead of wrapping to a negative one, and the line says by
// how much the cash really changed.
TEST(SoakCash, EveryChangeOfTheCashIsOneLineWithItsAmountAndTheNewTotal) {
  constexpr int kMax = 2147483647;
  const std::string toGarage = "until-scene MainMenu 600\nframes 2\npress Canvas/Main/Play\nuntil-scene Garage 10\nframes 2\n";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> store;
    std::string script;
    std::vector<std::string> lines;
    int cash;
  };
  const Case cases[] = {
      {"the last level of mode 1 near the limit: bonus and level reward saturate",
       {{"TotalEarning", kMax - 1000}, {"LevelsCompletedMode1", 9}},
       toGarage + "press Canvas/Action/Play\nuntil-scene LevelSelection 10\nframes 2\npress Canvas/Modes/Mode1\n"
                  "press Canvas/Levels1/Grid/Level10\nuntil-scene FinalScene 400\nframes 2\ncall GamePlayManager.LevelComplete\n",
       {"TotalEarning +1000 for the mode 1 bonus -> 2147483647", "TotalEarning +0 for completing level 10 of mode 1 -> 2147483647"},
       kMax},
      {"a vehicle bought with exactly its price",
       {{"TotalEarning", 2000}},
       toGarage + "press Canvas/Right\nframes 1\npress Canvas/Action/Buy\npress Canvas/Confirm/Card/Yes\n",
       {"TotalEarning -2000 for vehicle 1 -> 0"},
       0},
      {"a garage video watched to its end near the limit",
       {{"TotalEarning", kMax - 50}},
       toGarage + "ad second ready rewardedVideo on\nframes 1\npress Canvas/Top/FreeCash\npress Canvas/Video/Card/Watch\n"
                  "frames 1\nad second finish rewardedVideo finished\n",
       {"TotalEarning +50 for a rewarded video -> 2147483647"},
       kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameOptions o;
    o.args = {"--headless", "--ads", "manual"};
    o.dataDir = freshDir("soak-cash");
    seedStore(o.dataDir, c.store);
    const GameRun run = runGame(c.script + "frames 2\ndump\n", o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines;
    CashLine line;
    for (const std::string& l : run.logLines())
      if (parseCashLine(l, line)) lines.push_back(l);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(storeInt(run.last(), "TotalEarning"), c.cash);
  }
}

TEST(Soak, TheWholeGameFromAFreshStoreAddsUp) {
  SoakPlan plan;
  plan.seed = 1;
  plan.replayEveryTenth = true;
  SoakPlayer player(plan);
  player.run();
  player.checkTheEnd();
  std::cout << SoakPlayer::figuresHeader() << "\n" << player.figuresLine() << "\n";
  const SoakFigures& f = player.figures();
  EXPECT_FALSE(f.purchases.empty());
  EXPECT_GT(f.videos, 0);
}

// By hand: several seeds, each going on after the last mode until the garage is sold out.
TEST(SoakLong, DISABLED_SeveralSeedsUntilTheGarageIsSoldOut) {
  const char* env = std::getenv("PATROL_SOAK_SEEDS");
  std::istringstream seeds(env ? env : "1 2 3 4 5");
  std::vector<std::string> lines;
  for (std::uint64_t seed; seeds >> seed;) {
    SoakPlan plan;
    plan.seed = seed;
    plan.playOnUntilSoldOut = true;
    SoakPlayer player(plan);
    player.run();
    player.checkTheEnd();
    EXPECT_EQ(player.figures().purchases.size(), static_cast<size_t>(kVehicles - 1)) << "seed " << seed << ": sold out";
    lines.push_back(player.figuresLine());
    std::cout << lines.back() << std::endl;
  }
  std::cout << SoakPlayer::figuresHeader() << "\n";
  for (auto& l : lines) std::cout << l << "\n";
}

}  // namespace
