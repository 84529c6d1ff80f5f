// The random source: without --seed every run draws from a seed of the system's entropy (so new
// players do not all earn the same completion cash), and the log names it so that the run can
// be repeated; with --seed a run draws the same as any other run with that seed.
#include <gtest/gtest.h>

#include <regex>

#include "gameplay_fixture.h"

using namespace patrol::test;

namespace {

struct Draw {
  std::string seed;  // as logged
  int cash = 0;      // after one completion
};

Draw complete(const std::string& seed) {
  GameOptions o;
  o.seed = seed;
  const GameRun run = playLevel({1, 1, {}}, "frames 1\ncall GamePlayManager.LevelComplete\ndump\n", o);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  Draw d;
  std::smatch m;
  const std::regex line("random seed ([0-9]+)");
  for (const std::string& l : run.logLines())
    if (std::regex_search(l, m, line)) d.seed = m[1];
  d.cash = run.dumps.empty() ? -1 : key(run.last(), "TotalEarning");
  return d;
}

}  // namespace

TEST(RandomSeed, FromTheSystemUnlessGivenAndRepeatableWhenGiven) {
  const Draw a = complete(""), b = complete("");
  ASSERT_FALSE(a.seed.empty()) << "the log names the seed";
  EXPECT_NE(a.seed, b.seed) << "two players, two seeds";
  EXPECT_GE(a.cash, 400);
  EXPECT_LE(a.cash, 499);
  // The logged seed repeats the run's draw; a given seed always draws the same.
  EXPECT_EQ(complete(a.seed).cash, a.cash);
  const Draw s1 = complete("12345"), s2 = complete("12345");
  EXPECT_EQ(s1.seed, "12345");
  EXPECT_EQ(s1.cash, s2.cash);
}
