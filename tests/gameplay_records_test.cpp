// How well a level went: the level clock, best times kept across runs of the game, stars from
// the course's par times (never lowered), and the ghost of the best run with its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "gameplay_fixture.h"

using namespace patrol::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Drives the level for `frames` frames from its start, crosses the finish zone, and dumps the
// completion a moment later (LevelComplete called at once instead of 6 s of slow motion).
std::string finishAfter(int frames, int mode = 1, int level = 1) {
  return "frames " + std::to_string(frames) + "\nzone " + zonePath(mode, level, "Finish") +
         "\ncall GamePlayManager.LevelComplete\nframes 1\ndump\n";
}

// Holds the throttle from the first frame: the clock counts from the first drive input.
const std::string kDrive = "input key:w 1\n";

json hudClock(const json& d) { return component(d, "LevelClock"); }
std::string text(const json& d, const char* field) { return hudClock(d)[field]["text"].get<std::string>(); }

// The game's content with one par for every test course: a short road with "par": [p2, p3].
std::string contentWithPar(float twoStars, float threeStars) {
  const fs::path out = fs::path(freshDir("par-content")) / "content";
  fs::copy(gameplayContent(), out, fs::copy_options::recursive);
  const fs::path courses = out / "scenes/parts/courses.json";
  std::ifstream in(courses);
  json doc = json::parse(in);
  doc["templates"]["Course"]["children"].push_back(
      {{"name", "Road"},
       {"components",
        json::array({{{"type", "Course"}, {"points", {{400, 0, 0}, {400, 0, 40}}}, {"width", 12}, {"par", {twoStars, threeStars}}}})}});
  std::ofstream(courses) << doc.dump();
  return out.string();
}

std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}
void writeFile(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary | std::ios::trunc) << s; }

}  // namespace

TEST(GameplayRecords, ClockCountsGameTimeAndBestTimesSurviveRestarts) {
  const std::string data = freshDir();
  GameOptions keep;
  keep.dataDir = data;
  keep.keepData = true;

  // First finish: 120 frames of play are 2 s of game time. The HUD clock runs during play.
  GameRun first = playLevel({1, 3, {}}, kDrive + "frames 60\ndump\n" + finishAfter(60, 1, 3), keep);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(text(first.dumps[0], "clockText"), "0:01.00");
  const int best = key(first.last(), "BestTimeMsMode1Level3");
  EXPECT_NEAR(best, 2000, 20);
  EXPECT_EQ(text(first.last(), "timeText"), "TIME 0:02.00");
  EXPECT_EQ(text(first.last(), "bestText"), "BEST 0:02.00");
  EXPECT_TRUE(hudClock(first.last())["recordBadge"]["active"].get<bool>());  // the first finish sets the record

  struct Case {
    const char* what;
    int frames;
    bool record;
    const char* time;
    const char* best;
  };
  const Case cases[] = {
      {"a slower run keeps the best", 240, false, "TIME 0:04.00", "BEST 0:02.00"},
      {"a faster run beats it", 90, true, "TIME 0:01.50", "BEST 0:01.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run = playLevel({1, 3, {}}, kDrive + finishAfter(c.frames, 1, 3), keep);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(text(run.last(), "timeText"), c.time);
    EXPECT_EQ(text(run.last(), "bestText"), c.best);
    EXPECT_EQ(hudClock(run.last())["recordBadge"]["active"].get<bool>(), c.record);
  }
  GameRun after = playLevel({1, 3, {}}, "frames 1\ndump\n", keep);
  EXPECT_NEAR(key(after.last(), "BestTimeMsMode1Level3"), 1500, 20);
  EXPECT_EQ(key(after.last(), "BestTimeMsMode2Level3"), 0);  // per mode and level
  fs::remove_all(data);
}

// Idle time before the first drive input costs nothing: the clock starts at the first throttle,
// brake or steering (the autopilot's first step: AutopilotPar); the "DRIVE!" caption goes once
// the car moves.
TEST(GameplayRecords, ClockStartsAtTheFirstDriveInputAndTheCaptionGoesOnceMoving) {
  struct Case {
    const char* what;
    const char* start;
    bool moves;  // within the second after it
  };
  const Case cases[] = {
      {"throttle", "input key:w 1", true},
      {"brake", "input key:space 1", false},
      {"steering", "input key:d 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run = playLevel({1, 1, {}}, "frames 120\ndump\n" + std::string(c.start) + "\nframes 60\ndump\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.dumps.size(), 2u);
    const json& idle = run.dumps[0]["gameplay"]["clock"];
    EXPECT_EQ(idle["ms"], 0) << "2 s idle on the start";
    EXPECT_EQ(idle["started"], false);
    EXPECT_EQ(text(run.dumps[0], "clockText"), "0:00.00");
    EXPECT_TRUE(active(run.dumps[0], "gamePlayButton")) << "the caption waits for the car to move";
    const json& going = run.dumps[1]["gameplay"]["clock"];
    EXPECT_EQ(going["started"], true);
    EXPECT_NEAR(going["ms"].get<int>(), 1000, 17) << "60 frames since the input";
    EXPECT_EQ(active(run.dumps[1], "gamePlayButton"), !c.moves);
  }
}

TEST(GameplayRecords, SlowMotionSlowsTheClockWithTheCar) {
  // A camera zone runs the game at 0.35 for a while: the same real frames count less game time.
  GameRun plain = playLevel({1, 1, {}}, kDrive + "frames 5\n" + finishAfter(175));
  GameRun slowed = playLevel({1, 1, {}}, kDrive + "frames 5\nzone " + zonePath(1, 1, "JumpCamera1") + "\n" + finishAfter(175));
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(slowed.exitCode, 0) << slowed.err;
  const int normal = key(plain.last(), "BestTimeMsMode1Level1"), slow = key(slowed.last(), "BestTimeMsMode1Level1");
  EXPECT_NEAR(normal, 3000, 20);
  EXPECT_LT(slow, normal * 0.6);
  EXPECT_GT(slow, normal * 0.3);
}

TEST(GameplayRecords, StarsFollowTheParTimesAndNeverGoDown) {
  const std::string content = contentWithPar(2.5f, 1.5f);
  const std::string data = freshDir();
  GameOptions opts;
  opts.contentDir = content;
  opts.dataDir = data;
  opts.keepData = true;
  struct Case {
    const char* what;
    int frames;
    int earned;  // lit on the completion panel
    int kept;    // the level's stars afterwards
  };
  const Case cases[] = {
      {"over both pars: one star", 200, 1, 1},
      {"under the two-star par", 120, 2, 2},
      {"under both pars", 80, 3, 3},
      {"a slow run later keeps three", 200, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run = playLevel({2, 4, {}}, kDrive + finishAfter(c.frames, 2, 4) + "frames 120\ndump\n", opts);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(key(run.last(), "StarsMode2Level4"), c.kept);
    EXPECT_EQ(hudClock(run.last())["earned"], c.earned);
  }
  fs::remove_all(data);
  // A course without par times: a finish earns one star, however fast.
  GameRun plain = playLevel({2, 4, {}}, kDrive + finishAfter(10, 2, 4));
  EXPECT_EQ(key(plain.last(), "StarsMode2Level4"), 1);
}

TEST(GameplayRecords, GhostOfTheBestRunIsKeptReplayedAndRefusedWhenDamaged) {
  const std::string data = freshDir();
  GameOptions keep;
  keep.dataDir = data;
  keep.keepData = true;
  // The best run drives off: the ghost replays it.
  GameRun best = playLevel({1, 2, {}}, kDrive + "frames 150\ndump\n" + finishAfter(30, 1, 2), keep);
  ASSERT_EQ(best.exitCode, 0) << best.err;
  const fs::path file = fs::path(data) / "ghost_mode1_level2.bin";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
  const std::string good = readFile(file);
  const size_t samples = best.last()["ghost"]["recorded"].get<size_t>();
  EXPECT_EQ(good.size(), 36u + samples * 28u);  // header, samples, checksum
  EXPECT_NEAR(static_cast<double>(samples), 30.0, 1.0);  // 3 s at ten a second
  const auto& drivenAt150 = best.dumps[0]["gameplay"]["carPosition"];

  // Next time: a translucent car where the best run was at the same moment of the clock. It
  // waits on the start while the player has not driven (60 idle frames first); then the player
  // only turns the wheel (the clock starts, the car stays on the start while the ghost leaves).
  GameRun again = playLevel({1, 2, {}}, "frames 60\ndump\ninput key:d 1\nframes 1\ndump\nframes 149\ndump\n", keep);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  ASSERT_EQ(again.dumps.size(), 3u);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(again.dumps[0]["ghost"]["replay"]["position"][k].get<double>(), again.dumps[1]["ghost"]["replay"]["position"][k].get<double>(), 0.3) << k;
  ASSERT_TRUE(again.last()["ghost"]["replay"].is_object()) << again.err;
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(again.last()["ghost"]["replay"]["position"][k].get<double>(), drivenAt150[k].get<double>(), 0.5) << k;
  const auto& start = again.dumps[1]["ghost"]["replay"]["position"];
  EXPECT_GT(std::abs(again.last()["ghost"]["replay"]["position"][2].get<double>() - start[2].get<double>()), 5.0);
  EXPECT_EQ(again.last()["ghost"]["replay"]["vehicle"], 0);
  // Out of the way: on the driven car (covering it, 6 m from the camera) it is not drawn; 30 m
  // ahead it is at its full see-through alpha. In the colours of the Hatch that set the record.
  EXPECT_LT(again.dumps[1]["ghost"]["replay"]["alpha"].get<double>(), 0.01);
  EXPECT_NEAR(again.last()["ghost"]["replay"]["alpha"].get<double>(), 0.4, 0.01);
  const double paint[3] = {0xf2 / 255.0, 0xb2 / 255.0, 0x1b / 255.0};  // content/vehicles.json, Hatch
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(again.last()["ghost"]["replay"]["bodyColor"][k].get<double>(), paint[k], 0.01) << k;

  // A damaged file: one log line, no ghost, the level plays on.
  struct Damage {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const Damage damages[] = {
      {"a flipped byte", [&] { std::string s = good; s[100] ^= 0x40; return s; }(), "its checksum does not match"},
      {"cut short", good.substr(0, good.size() / 2), "its checksum does not match"},
      {"empty", "", "it is too short to be a ghost"},
      {"not a ghost", std::string(200, 'x'), "it is not a ghost file"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    writeFile(file, d.bytes);
    GameRun run = playLevel({1, 2, {}}, "frames 2\ndump\n", keep);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.last()["ghost"]["replay"].is_null());
    EXPECT_EQ(countLogged(run, "ghost ghost_mode1_level2.bin refused: "), 1);
    EXPECT_TRUE(run.logged(std::string("refused: ") + d.reason)) << run.err;
  }
  // A ghost file of another level, intact, copied over: refused as well.
  writeFile(file.parent_path() / "ghost_mode1_level5.bin", good);
  GameRun moved = playLevel({1, 5, {}}, "frames 2\ndump\n", keep);
  EXPECT_TRUE(moved.logged("ghost ghost_mode1_level5.bin refused: it belongs to another level"));
  EXPECT_TRUE(moved.last()["ghost"]["replay"].is_null());

  // Switched off in the settings: no ghost (the file stays).
  writeFile(file, good);
  GameRun off = playLevel({1, 2, {{"GhostCar", 1}}}, "frames 2\ndump\n", keep);
  EXPECT_TRUE(off.last()["ghost"]["replay"].is_null());
  EXPECT_FALSE(off.logged("refused"));
  fs::remove_all(data);
}
