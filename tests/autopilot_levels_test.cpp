// The proof that every course can be finished: the autopilot drives each of the fifty levels
// with vehicle 0, and every vehicle through one level of each mode, starting from the level
// button in "LevelSelection", through the real loading screen, to the completion panel,
// without touching a crash zone. A level the autopilot cannot finish is a content bug: fix
// the course in content/courses/ and rebuild it with tools/courses/build_courses.py.
#include <gtest/gtest.h>

#include <sstream>

#include "gameplay/Course.h"
#include "platform/content/SceneLoader.h"
#include "support/GameRun.h"

using namespace patrol::test;

namespace {

struct Drive {
  int mode, level, vehicle;
};

std::string name(const Drive& d) {
  return "Mode" + std::to_string(d.mode) + "Level" + std::to_string(d.level) + "Vehicle" + std::to_string(d.vehicle);
}

// Plays one level from its button with the autopilot on; dumps every 20 s of play.
GameRun drive(const Drive& d) {
  std::ostringstream s;
  if (d.mode > 1) s << "set Unlockmode" << d.mode << " 1\n";
  s << "set LevelsCompletedMode" << d.mode << " 9\n";
  s << "set SelectedVehicleIndex " << d.vehicle << "\n";
  s << "set Vehicle" << d.vehicle << " 1\n";
  s << "frames 2\n";
  s << "call LevelSelection.modeSelectionPanel " << d.mode << "\n";
  s << "call LevelSelection.levelSelected " << d.level << "\n";
  s << "until-scene FinalScene 600\n";
  s << "autopilot on\n";
  // The longest course takes a little over three minutes of game time with its slow motion.
  for (int i = 0; i < 13; ++i) s << "seconds 20\ndump\n";
  GameOptions o;
  o.scene = "LevelSelection";
  return runGame(s.str(), o);
}

void expectFinished(const Drive& d) {
  const GameRun run = drive(d);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_FALSE(run.dumps.empty());
  const auto& first = run.dumps.front();
  ASSERT_EQ(first["scene"], "FinalScene");
  ASSERT_TRUE(first.contains("course")) << "no course member in the dump";
  EXPECT_EQ(first["course"]["mode"], d.mode);
  EXPECT_EQ(first["course"]["level"], d.level);
  ASSERT_TRUE(first.contains("vehicle"));
  EXPECT_EQ(first["vehicle"]["index"], d.vehicle);
  int doneAt = -1;
  for (size_t i = 0; i < run.dumps.size(); ++i) {
    const auto& st = run.dumps[i]["statics"];
    ASSERT_FALSE(st["GamePlayManager.isLevelFailed"].get<bool>())
        << name(d) << " crashed within " << 20 * (i + 1) << " s; autopilot " << run.dumps[i].value("autopilot", nlohmann::json()).dump()
        << " vehicle " << run.dumps[i].value("vehicle", nlohmann::json()).dump();
    if (doneAt < 0 && st["GamePlayManager.isLevelComplete"].get<bool>()) doneAt = static_cast<int>(i);
  }
  ASSERT_GE(doneAt, 0) << name(d) << " not finished; last autopilot state " << run.last().value("autopilot", nlohmann::json()).dump()
                       << " vehicle " << run.last().value("vehicle", nlohmann::json()).dump();
  const auto gm = component(run.last(), "GamePlayManager");
  ASSERT_FALSE(gm.is_null());
  EXPECT_TRUE(gm["LevelCompletePanel"]["active"].get<bool>()) << name(d) << ": the completion panel is up";
}

std::vector<Drive> everyLevelWithVehicle0() {
  std::vector<Drive> out;
  for (int m = 1; m <= 5; ++m)
    for (int n = 1; n <= 10; ++n) out.push_back({m, n, 0});
  return out;
}

// Each vehicle through one level of each mode, a different level for each vehicle.
std::vector<Drive> everyVehicleInEachMode() {
  std::vector<Drive> out;
  for (int v = 1; v < 15; ++v)
    for (int m = 1; m <= 5; ++m) out.push_back({m, 1 + (v + 3 * m) % 10, v});
  return out;
}

class AutopilotLevel : public ::testing::TestWithParam<Drive> {};

TEST_P(AutopilotLevel, FinishesFromTheLevelButton) { expectFinished(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Vehicle0, AutopilotLevel, ::testing::ValuesIn(everyLevelWithVehicle0()),
                         [](const auto& info) { return name(info.param); });
INSTANTIATE_TEST_SUITE_P(EveryVehicle, AutopilotLevel, ::testing::ValuesIn(everyVehicleInEachMode()),
                         [](const auto& info) { return name(info.param); });

// The par times are the autopilot's own measured time with vehicle 0 times 1.25 and 1.03: it
// must still finish within the three-star time, and not so far inside it that the times are
// stale (a change to the vehicle, the physics or the autopilot since they were measured).
TEST(AutopilotPar, TheAutopilotStillFinishesJustInsideThreeStars) {
  const Drive d{1, 4, 0};
  patrol::SceneLoader loader(PATROL_CONTENT_DIR);
  auto courses = loader.loadFile("scenes/parts/courses.json", "Courses");
  const patrol::Course* course = courses->findPath("Courses/Mode1Level4/Road")->getComponent<patrol::Course>();
  ASSERT_TRUE(course && course->parTimes().set());
  const double threeStar = course->parTimes().threeStar;
  // Straight to 80 % of it (game time runs no faster than the frames), then a look every 15 frames.
  std::ostringstream s;
  s << "set LevelsCompletedMode1 9\nset SelectedVehicleIndex 0\nset Vehicle0 1\nframes 2\n"
       "call LevelSelection.modeSelectionPanel 1\ncall LevelSelection.levelSelected 4\n"
       "until-scene FinalScene 600\nautopilot on\ndump\n"
    << "frames " << static_cast<int>(threeStar * 0.8 * 60) << "\n";
  for (int i = 0; i < static_cast<int>(threeStar * 0.3 * 4 * 1.5) + 8; ++i) s << "frames 15\ndump\n";
  GameOptions o;
  o.scene = "LevelSelection";
  const GameRun run = runGame(s.str(), o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The level clock: started by the autopilot's first step, stopped at the finish zone.
  const double t0 = run.dumps.front()["time"].get<double>();
  auto clockOf = [](const nlohmann::json& dump) {
    const nlohmann::json none = {{"ms", 0}, {"started", false}, {"stopped", false}};
    return dump.contains("gameplay") && dump["gameplay"].is_object() && dump["gameplay"].contains("clock") ? dump["gameplay"]["clock"] : none;
  };
  EXPECT_EQ(clockOf(run.dumps.front())["started"], false);
  double finished = -1.0;
  for (const auto& dump : run.dumps) {
    ASSERT_FALSE(dump["statics"]["GamePlayManager.isLevelFailed"].get<bool>()) << name(d);
    const nlohmann::json clock = clockOf(dump);
    if (dump["time"].get<double>() > t0) {
      EXPECT_EQ(clock["started"], true);
    }
    if (clock["stopped"].get<bool>()) {
      finished = clock["ms"].get<double>() / 1000.0;
      EXPECT_NEAR(dump["time"].get<double>() - t0, finished, 0.6 + 0.5) << "the clock ran from the first step of the drive";
      break;
    }
  }
  ASSERT_GT(finished, 0.0) << name(d) << " not finished";
  EXPECT_LE(finished, threeStar + 0.25) << name(d) << ": the autopilot no longer earns three stars";
  EXPECT_GE(finished, threeStar / 1.03 - 1.0) << name(d) << ": the autopilot is much faster than when its par was measured";
}

}  // namespace
