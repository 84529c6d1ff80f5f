// The HUD shows how far the run has got (mode 1 level 1 under the autopilot, the game's own
// courses): a bar that fills from the start to the finish with the checkpoint marked and the
// distance still to go; a crash puts how far the run got and its time on the crash panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "support/GameRun.h"

using namespace patrol::test;
using nlohmann::json;

TEST(CourseProgress, TheBarFillsOnTheWayAndTheCrashPanelSaysHowFar) {
  std::ostringstream s;
  s << "set LevelsCompletedMode1 9\nset SelectedVehicleIndex 0\nset Vehicle0 1\nframes 2\n"
       "call LevelSelection.modeSelectionPanel 1\ncall LevelSelection.levelSelected 1\n"
       "until-scene FinalScene 600\nframes 2\ndump\nautopilot on\nseconds 8\ndump\nseconds 8\ndump\n"
       "zone Courses/Mode1Level1/Abyss\nseconds 3\ndump\n";
  GameOptions o;
  o.scene = "LevelSelection";
  const GameRun run = runGame(s.str(), o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  auto progress = [&](size_t i) { return run.dumps[i]["gameplay"]["progress"]; };
  const json start = progress(0), early = progress(1), later = progress(2);
  ASSERT_TRUE(start.is_object()) << "no progress on the HUD";
  EXPECT_EQ(start["marks"], 1) << "mode 1 level 1 has one checkpoint";
  EXPECT_NEAR(start["fraction"].get<double>(), 0.0, 0.01);
  const double length = start["toGo"].get<double>();
  EXPECT_GT(length, 300.0);
  EXPECT_GT(early["fraction"].get<double>(), 0.1);
  EXPECT_GT(later["fraction"].get<double>(), early["fraction"].get<double>());
  EXPECT_NEAR(later["toGo"].get<double>(), length * (1.0 - later["fraction"].get<double>()), 1.0);
  const json hud = component(run.dumps[2], "CourseProgress");
  EXPECT_TRUE(std::regex_match(hud["toGoText"]["text"].get<std::string>(), std::regex("\\d+ m TO GO"))) << hud["toGoText"].dump();
  // Crashed: "470 m OF 510 m (91%) IN 0:25.48", the distance and the time the run got.
  const std::string line = component(run.last(), "CourseProgress")["crashText"]["text"].get<std::string>();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, std::regex("(\\d+) m OF (\\d+) m \\((\\d+)%\\) IN (0:\\d\\d\\.\\d\\d)"))) << line;
  EXPECT_NEAR(std::stod(m[2]), length, 10.0);
  EXPECT_GE(std::stoi(m[3]), static_cast<int>(later["fraction"].get<double>() * 100.0));
  const int clockMs = run.last()["gameplay"]["clock"]["ms"].get<int>();
  char t[16];
  std::snprintf(t, sizeof t, "0:%02d.%02d", clockMs / 1000, (clockMs % 1000) / 10);
  EXPECT_EQ(m[4].str(), t) << "the time the level clock stopped at";
}
