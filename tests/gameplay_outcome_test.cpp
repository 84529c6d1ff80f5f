// Level outcome: progress keys, mode unlocks and bonuses, the completion cash, the outcome
// events, and the trial-car panel.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "gameplay_fixture.h"
#include "state/Facts.h"

using namespace patrol::test;
using nlohmann::json;

namespace {

// Returns the play count of the first audio source whose clip is "click", or -1 when the dump has
// none, a value no real count can take.
int clickPlays(const json& d) {
  for (auto& a : d["components"]["AudioSource"])
    if (a["clip"] == "click") return a["playCount"].get<int>();
  return -1;
}

}  // namespace

// Each case calls LevelComplete twice in one run, so the checks below also prove that the second
// call adds no pay and no second win event.
TEST(GameplayOutcome, CompletionRecordsProgressUnlocksAndPays) {
  using KV = std::vector<std::pair<std::string, int>>;
  struct Case {
    const char* what;
    int mode, level;
    KV before;
    // Only the keys listed here are compared; a case leaves out those it doesn't pin down.
    KV after;     // keys expected after the completion
    int bonus;    // 3000 or 0, on top of the 400..499
    // The digits are the mode followed by the recorded level, not the level just played: level 3
    // of mode 4 with a record of 7 gives "lvl_mode47_win".
    const char* event;
  };
  // The 3000 is expected only where this completion raises the mode's record to 10. Modes 2 and 4
  // also need the modes before them at 10, while the mode 5 row is paid with no earlier mode
  // seeded. A record already at 10 pays no bonus, even with CashRewarded5 still 0.
  const Case cases[] = {
      {"first completion of mode 1", 1, 10, {{"LevelsCompletedMode1", 9}},
       {{"LevelsCompletedMode1", 10}, {"Unlockmode2", 1}, {"CashRewarded1", 1}}, 3000, "lvl_mode110_win"},
      {"mode 1 again: unlock rewritten, no bonus", 1, 10, {{"LevelsCompletedMode1", 10}, {"CashRewarded1", 2}},
       {{"LevelsCompletedMode1", 10}, {"Unlockmode2", 1}, {"CashRewarded1", 2}}, 0, "lvl_mode110_win"},
      {"replay below the record", 4, 3, {{"LevelsCompletedMode4", 7}},
       {{"LevelsCompletedMode4", 7}, {"Unlockmode5", 0}, {"CashRewarded4", 0}}, 0, "lvl_mode47_win"},
      {"mode 2 finished after mode 1", 2, 10, {{"LevelsCompletedMode1", 10}, {"LevelsCompletedMode2", 9}},
       {{"LevelsCompletedMode2", 10}, {"Unlockmode3", 1}, {"CashRewarded2", 1}}, 3000, "lvl_mode210_win"},
      {"mode 2 finished, mode 1 not", 2, 10, {{"LevelsCompletedMode1", 5}, {"LevelsCompletedMode2", 9}},
       {{"LevelsCompletedMode2", 10}, {"Unlockmode3", 0}, {"CashRewarded2", 0}}, 0, "lvl_mode210_win"},
      {"mode 4 finished with all before it", 4, 10,
       {{"LevelsCompletedMode1", 10}, {"LevelsCompletedMode2", 10}, {"LevelsCompletedMode3", 10}, {"LevelsCompletedMode4", 9}},
       {{"Unlockmode5", 1}, {"CashRewarded4", 1}}, 3000, "lvl_mode410_win"},
      {"mode 5 raised to 10", 5, 10, {{"LevelsCompletedMode5", 9}}, {{"LevelsCompletedMode5", 10}, {"CashRewarded5", 1}}, 3000,
       "lvl_mode510_win"},
      {"mode 5 already at 10, bonus unpaid", 5, 10, {{"LevelsCompletedMode5", 10}}, {{"CashRewarded5", 0}}, 0, "lvl_mode510_win"},
      {"first level of mode 3", 3, 1, {}, {{"LevelsCompletedMode3", 1}, {"Unlockmode4", 0}}, 0, "lvl_mode31_win"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KV seed = c.before;
    // A known starting balance lets the random part be isolated below.
    seed.push_back({"TotalEarning", 1000});
    GameRun run = playLevel({c.mode, c.level, seed},
                            "frames 1\ncall GamePlayManager.LevelComplete\ncall GamePlayManager.LevelComplete\nframes 1\ndump\n");
    // A fatal check, because the code after it reads the last dump; a failure here ends the whole
    // test, later cases included.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json& d = run.last();
    for (auto& [k, v] : c.after) EXPECT_EQ(key(d, k), v) << k;
    // What remains is the random level reward: a balance of 4450 after a first completion of mode
    // 1 leaves 4450 - 1000 - 3000 = 450.
    const int paid = key(d, "TotalEarning") - 1000 - c.bonus;
    EXPECT_GE(paid, 400);  // paid once although called twice
    EXPECT_LE(paid, 499);
    // The completion panel shows what this run earned.
    EXPECT_EQ(component(d, "GameplayHud")["rewardText"]["text"], "+" + std::to_string(paid + c.bonus));
    // The whole list is compared, so an extra or repeated event fails too. No vehicle is seeded,
    // hence car 0.
    EXPECT_EQ(events(run), (std::vector<std::string>{"car_0_selected", c.event}));
    EXPECT_TRUE(active(d, "LevelCompletePanel"));
    EXPECT_EQ(d["listenerVolume"], 0.0);
    EXPECT_FLOAT_EQ(d["timeScale"].get<float>(), 0.1f);
    EXPECT_EQ(countLogged(run, "show level number after 3rd mode 10th level : "), 3);
  }
}

TEST(GameplayOutcome, CompletionWithoutAModePaysButRecordsNothing) {
  GameRun run = playLevel({0, 0, {}}, "frames 1\ncall GamePlayManager.LevelComplete\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Nothing was seeded, so the balance is the level reward alone.
  const int cash = key(run.last(), "TotalEarning");
  EXPECT_GE(cash, 400);
  EXPECT_LE(cash, 499);
  EXPECT_EQ(events(run), std::vector<std::string>{"car_0_selected"});
  for (int m = 1; m <= patrol::facts::kModes; ++m) EXPECT_EQ(key(run.last(), "LevelsCompletedMode" + std::to_string(m)), 0);
}

TEST(GameplayOutcome, TrialCarPanelOpensFreezesAndFlagsOneVehicle) {
  // Dump 0 is the state before any call, dumps 1 to 3 follow 20, 7 and 14, dump 4 follows both 5
  // and 12, and dump 5 follows 21. Here 20 opens the panel, 21 closes it, and 7 and 14 pick a
  // vehicle.
  GameRun run = playLevel({1, 1, {}},
                          "frames 1\ndump\n"
                          "call GamePlayManager.unlockCarGamePlay 20\ndump\n"
                          "call GamePlayManager.unlockCarGamePlay 7\ndump\n"
                          "call GamePlayManager.unlockCarGamePlay 14\ndump\n"
                          "call GamePlayManager.unlockCarGamePlay 5\ncall GamePlayManager.unlockCarGamePlay 12\ndump\n"
                          "call GamePlayManager.unlockCarGamePlay 21\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto& d = run.dumps;
  // Clicks are compared with this starting count, so the test doesn't depend on it being zero.
  const int clicks = clickPlays(d[0]);
  EXPECT_TRUE(active(d[1], "gameplayCarsPanel"));
  EXPECT_FLOAT_EQ(d[1]["timeScale"].get<float>(), 0.0001f);
  EXPECT_EQ(clickPlays(d[1]), clicks + 1);
  EXPECT_EQ(d[2]["statics"]["GamePlayManager.car4gpreward"], true);
  // Choosing another vehicle moves the flag; the panel stays open and frozen.
  EXPECT_EQ(d[3]["statics"]["GamePlayManager.car4gpreward"], false);
  EXPECT_EQ(d[3]["statics"]["GamePlayManager.car6gpreward"], true);
  EXPECT_TRUE(active(d[3], "gameplayCarsPanel"));
  EXPECT_FLOAT_EQ(d[3]["timeScale"].get<float>(), 0.0001f);
  // 5 and 12 are not trial vehicles: nothing happens, not even the click.
  EXPECT_EQ(clickPlays(d[4]), clickPlays(d[3]));
  EXPECT_EQ(d[4]["statics"]["GamePlayManager.car6gpreward"], true);
  EXPECT_FALSE(active(d[5], "gameplayCarsPanel"));
  EXPECT_EQ(d[5]["timeScale"], 1.0);
}

// The level reward is a whole number drawn uniformly from the minimum to the maximum, both
// included: a thousand completions in one run draw every amount of the range and none outside.
TEST(GameplayOutcome, TheLevelRewardDrawsEveryAmountFromTheMinimumToTheMaximum) {
  std::string script = "frames 1\n";
  // Clearing the flag before each call lets the same level pay again; without it only the first
  // call would, as the double call in the first test shows.
  for (int i = 0; i < 1000; ++i) script += "static GamePlayManager.isLevelComplete 0\ncall GamePlayManager.LevelComplete\n";
  GameRun run = playLevel({0, 0, {}}, script + "frames 1\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::set<int> drawn;
  int paid = 0;
  const std::string prefix = "TotalEarning +";
  std::istringstream err(run.err);  // every log line, as printed
  for (std::string l; std::getline(err, l);)
    if (const auto at = l.find(prefix); at != std::string::npos && l.find(" for completing level ") != std::string::npos) {
      // stoi stops at the first character that isn't a digit, so "+437 for completing" yields 437.
      drawn.insert(std::stoi(l.substr(at + prefix.size())));
      // Counted apart from the set, which drops repeated amounts.
      ++paid;
    }
  // Must come before the lines below: begin() and rbegin() of an empty set can't be dereferenced.
  ASSERT_EQ(paid, 1000);
  EXPECT_EQ(*drawn.begin(), patrol::facts::kLevelRewardMin);
  EXPECT_EQ(*drawn.rbegin(), patrol::facts::kLevelRewardMax);
  // With both ends matched and whole numbers only, a full-sized set leaves no gap: 400 to 499
  // needs 499 - 400 + 1 = 100 distinct amounts.
  EXPECT_EQ(drawn.size(), static_cast<size_t>(patrol::facts::kLevelRewardMax - patrol::facts::kLevelRewardMin + 1))
      << "every amount of the range is drawn";
}
