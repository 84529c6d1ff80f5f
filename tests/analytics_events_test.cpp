// Analytics events: the dump's list and the analytics.jsonl file in the data folder, from the
// main thread and from others.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/analytics/Analytics.h"
#include "support/GameRun.h"

using namespace patrol;

// Logs from two threads into one open session and compares the in-memory list with the file. Both
// tests open, log, read the session id and close before they read the file, and empty the list
// with takeNew so that earlier events are not counted.
TEST(Analytics, EventsGoToTheListAndToTheFileOneJsonObjectALine) {
  const std::string dir = test::freshDir("analytics");
  analytics::open(dir, 42);
  (void)analytics::takeNew();
  analytics::logEvent("car_3_selected");
  std::thread other([] {
    for (int i = 0; i < 50; ++i) analytics::logEvent("from_worker");
  });
  // Joining before the last event fixes its place at the back of the list; 1 + 50 + 1 events make
  // the 52 expected below.
  other.join();
  analytics::logEvent("lvl_mode12_win");
  const std::string session = analytics::sessionId();
  analytics::close();

  const auto fresh = analytics::takeNew();
  ASSERT_EQ(fresh.size(), 52u);
  EXPECT_EQ(fresh.front(), "car_3_selected");
  EXPECT_EQ(fresh.back(), "lvl_mode12_win");

  std::ifstream in(dir + "/analytics.jsonl");
  std::string line;
  std::vector<nlohmann::json> lines;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 52u);
  for (auto& j : lines) {
    EXPECT_TRUE(j["event"].is_string());
    EXPECT_TRUE(j["time"].is_number());
    EXPECT_EQ(j["session"], session);
  }
  EXPECT_EQ(lines.front()["event"], "car_3_selected");
}

TEST(Analytics, EachRunIsItsOwnSessionAndAppendsToTheFile) {
  const std::string dir = test::freshDir("analytics");
  std::set<std::string> sessions;
  // Both rounds use the same folder with different seeds. One event each gives two lines, so the
  // second open must not have emptied the file.
  for (std::uint64_t seed : {1u, 2u}) {
    analytics::open(dir, seed);
    analytics::logEvent("e");
    sessions.insert(analytics::sessionId());
    analytics::close();
  }
  (void)analytics::takeNew();
  EXPECT_EQ(sessions.size(), 2u);
  std::ifstream in(dir + "/analytics.jsonl");
  int n = 0;
  for (std::string l; std::getline(in, l);) ++n;
  EXPECT_EQ(n, 2);
}
