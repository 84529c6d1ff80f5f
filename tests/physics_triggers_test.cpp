// Trigger entries: once per entry, a new entry after leaving, nothing from a switched-off
// collider or one on an inactive object. The car drives through zones on a straight.
#include <gtest/gtest.h>

#include "vehicle_support.h"

using namespace patrol::test;

namespace {

int entries(const nlohmann::json& dump, const std::string& path) {
  // Probes are dumped in scene order: Car, Home, A, Off, Hidden.
  static const char* order[] = {"Car", "Home", "A", "Off", "Hidden"};
  for (size_t i = 0; i < 5; ++i)
    if (path == order[i]) return dump["components"]["TriggerProbe"][i]["entries"].get<int>();
  return -1;
}

}  // namespace

TEST(PhysicsTriggers, EachEntryOnceAndNothingFromSwitchedOffColliders) {
  GameOptions opts;
  opts.contentDir = vehicleContent("vehicle");
  opts.scene = "TriggerLab";
  const std::string script =
      "frames 30\ndump\n"           // 0: parked inside Home
      "seconds 3\ndump\n"           // 1: still inside
      "input Vertical 1\nseconds 5\n"
      "input Vertical 0\ninput key:space 1\nseconds 3\ninput key:space 0\ndump\n"  // 2: through A, Off, Hidden
      "input Vertical -1\nseconds 16\ndump\n";  // 3: backwards through A and Home again
  GameRun run = runGame(script, opts);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  const auto& d = run.dumps;

  EXPECT_EQ(entries(d[0], "Home"), 1) << "starting inside a zone is one entry";
  EXPECT_EQ(entries(d[1], "Home"), 1) << "staying inside enters no more";
  EXPECT_EQ(entries(d[1], "Car"), 1);

  ASSERT_GT(num(d[2]["vehicle"]["position"][2]), 45.f) << "the car should have passed every zone";
  EXPECT_EQ(entries(d[2], "A"), 1);
  EXPECT_EQ(entries(d[2], "Off"), 0) << "a switched-off collider reports nothing";
  EXPECT_EQ(entries(d[2], "Hidden"), 0) << "a collider on an inactive object reports nothing";
  EXPECT_EQ(entries(d[2], "Car"), 2) << "the entering object hears every entry too";

  ASSERT_LT(num(d[3]["vehicle"]["position"][2]), -6.f) << "the car should have backed out past Home";
  EXPECT_EQ(entries(d[3], "A"), 2) << "leaving and coming back is a new entry";
  EXPECT_EQ(entries(d[3], "Home"), 2);
  EXPECT_EQ(entries(d[3], "Off"), 0);
  EXPECT_EQ(entries(d[3], "Car"), 4);
  EXPECT_EQ(component(d[3], "TriggerProbe", 0)["lastOther"], "Home");
}
