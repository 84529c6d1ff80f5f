// The automation dump: one line of JSON in a single printed form, every object's keys in name
// order and each once, so that two dumps of the same state are the same text and a reader can
// compare them as text. The line must read back and print to itself, whatever the scene holds
// (the gameplay scene has the most component types and fields) and whatever the store's keys
// hold (a key is whatever a script or the store file named, not always valid UTF-8).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/GameRun.h"

using namespace patrol::test;
using json = nlohmann::json;

TEST(Dump, EveryLinePrintsAsItsOwnParse) {
  GameOptions o;
  o.scene = "FinalScene";
  const GameRun run = runGame(
      "set \"Bad\xff\xfeKey\" 3\n"
      "static LevelSelection.modeValue 1\n"
      "static LevelSelection.mode1lvlno 2\n"
      "dump\nframes 2\nautopilot on\nseconds 2\ndump\n",
      o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 2u);
  std::istringstream lines(run.out);
  std::string line;
  int seen = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line.front() != '{') continue;
    ++seen;
    const json back = json::parse(line);
    EXPECT_EQ(back.dump(-1, ' ', false, json::error_handler_t::replace), line) << "dump " << seen;
    EXPECT_FALSE(back.at("components").empty());
    EXPECT_GT(back.at("components").size(), 20u) << "the gameplay scene's component types";
    EXPECT_TRUE(back.at("store").contains("Bad\xEF\xBF\xBD\xEF\xBF\xBDKey")) << back.at("store").dump();
  }
  EXPECT_EQ(seen, 2);
}
