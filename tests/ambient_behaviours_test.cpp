// Ambient scene behaviours driven headless: spinning objects, panels sliding in from a
// screen edge, sounds played after a delay, and the slow-motion video without its camera.
#include <gtest/gtest.h>

#include <cmath>

#include "support/GameRun.h"

using namespace patrol::test;
using json = nlohmann::json;

namespace {

GameRun runAmbient(const std::string& scene, const std::string& script) {
  GameOptions o;
  o.contentDir = std::string(PATROL_SOURCE_DIR) + "/tests/content/ambient";
  o.scene = scene;
  return runGame(script, o);
}

// The component of `type` on the object at `path` in a dump (components list every live one).
json on(const json& dump, const std::string& type, const std::string& path) {
  if (!dump["components"].contains(type)) return {};
  for (auto& c : dump["components"][type]) {
    for (auto& [k, v] : c.items())
      if (v.is_object() && v.contains("path") && v["path"] == path) return c;
  }
  return {};
}

// An angle in (-180, 180]: poses in the dump are Euler angles in 0..360.
float signedAngle(float a) { return std::remainder(a, 360.f); }

}  // namespace

TEST(Ambient, RotationCirleTurnsAQuarterTurnPerSecondEitherWay) {
  GameRun run = runAmbient("Ambient", "watch Spin90\nwatch SpinMinus90\nseconds 1\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json& w = run.last()["watched"];
  EXPECT_NEAR(signedAngle(w["Spin90"]["localEuler"][1].get<float>()), 90.f, 0.05f);
  EXPECT_NEAR(signedAngle(w["SpinMinus90"]["localEuler"][1].get<float>()), -90.f, 0.05f);
  EXPECT_NEAR(signedAngle(w["Spin90"]["localEuler"][0].get<float>()), 0.f, 1e-3f) << "only about the vertical axis";
}

TEST(Ambient, SlideInJumpsOneScreenOffItsEdgeAndEasesBack) {
  // Frame 1: enable (jump by the 1920 x 1080 screen), then one smoothing step.
  GameRun run = runAmbient("Ambient", "frames 1\ndump\nframes 59\ndump\ncall UI_SlideIn.CloseWindow\nframes 1\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto x = [&](size_t d, const char* path) {
    json c = on(run.dumps[d], "UI_SlideIn", path);
    return c["startingPosition"][0].get<float>();
  };
  auto y = [&](size_t d, const char* path) {
    json c = on(run.dumps[d], "UI_SlideIn", path);
    return c["startingPosition"][1].get<float>();
  };
  struct Row {
    const char* path;
    float afterFirstFrame;  // x for FromRight (authored 100), y for FromBottom (authored -20)
    bool horizontal;
  };
  const Row rows[] = {
      {"Canvas/Right0", 100.f + 1920.f, true},    // smooth 0: never moves after the jump
      {"Canvas/Right1", 100.f, true},             // smooth 1: there in the first frame
      {"Canvas/RightHalf", 100.f + 960.f, true},  // s(0.5) = 0.5 of the way each frame
      {"Canvas/BottomHalf", -20.f - 540.f, false},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(r.horizontal ? x(0, r.path) : y(0, r.path), r.afterFirstFrame, 0.01f) << r.path;
    EXPECT_NEAR(r.horizontal ? y(0, r.path) : x(0, r.path), r.horizontal ? 50.f : 0.f, 0.01f)
        << r.path << ": the other axis stays";
  }
  EXPECT_NEAR(x(1, "Canvas/Right0"), 2020.f, 0.01f);
  EXPECT_NEAR(x(1, "Canvas/RightHalf"), 100.f, 0.01f) << "eased all the way back in a second";
  // CloseWindow (on the first UI_SlideIn, Right0) moves the target's y only: 1.25 x 1080.
  json closed = on(run.dumps[2], "UI_SlideIn", "Canvas/Right0");
  EXPECT_NEAR(closed["anchoredPosition"][1].get<float>(), 1350.f, 0.01f);
  EXPECT_NEAR(closed["anchoredPosition"][0].get<float>(), 100.f, 0.01f);
  EXPECT_NEAR(y(2, "Canvas/Right0"), 50.f, 0.01f) << "a horizontal panel does not move on CloseWindow";
}

TEST(Ambient, SoundPlayTimeTimings) {
  // Plays are counted on the audio source (headless runs have no device).
  GameRun run = runAmbient(
      "Ambient",
      "frames 1\ndump\nframes 56\ndump\nframes 6\ndump\nframes 54\ndump\nframes 9\ndump\nframes 111\ndump\nframes 9\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 7u);
  // Dumps at frames 1, 57, 63, 117, 126, 237, 246 (1/60 s each), clear of the plays due at 60, 120, 240.
  // Every AudioSource of the scene in file order: Once, Flagged, AwakeLoop, AwakeOnce.
  auto playCount = [&](size_t d, int i) { return run.dumps[d]["components"]["AudioSource"][i]["playCount"].get<int>(); };
  auto hasTimer = [&](size_t d, const std::string& clipOwner) {
    for (auto& c : run.dumps[d]["components"]["SoundPlayTime"])
      if (c["audioSource"].is_object() && c["audioSource"]["path"] == clipOwner) return true;
    return false;
  };
  struct Row {
    const char* what;
    int source;
    int plays[7];
  };
  const Row rows[] = {
      {"Once: one play when the timer reaches 1.0 s", 0, {0, 0, 1, 1, 1, 1, 1}},
      {"Flagged: never plays", 1, {0, 0, 0, 0, 0, 0, 0}},
      {"AwakeLoop: at start, then every 2 s", 2, {1, 1, 1, 1, 2, 2, 3}},
      {"AwakeOnce: at start only", 3, {1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Row& r : rows)
    for (size_t d = 0; d < 7; ++d) EXPECT_EQ(playCount(d, r.source), r.plays[d]) << r.what << ", dump " << d;
  EXPECT_TRUE(hasTimer(1, "Once")) << "waits for its play";
  EXPECT_FALSE(hasTimer(2, "Once")) << "gone after its play";
  EXPECT_FALSE(hasTimer(0, "AwakeOnce")) << "played at start and removed itself";
  EXPECT_TRUE(hasTimer(6, "AwakeLoop"));
  EXPECT_TRUE(hasTimer(6, "Flagged"));
  json src = run.dumps[2]["components"]["AudioSource"][0];
  EXPECT_EQ(src["clip"], "chime");
  EXPECT_TRUE(run.logged("SoundPlayTime on 'NoSource': no AudioSource on the object"));
}

TEST(Ambient, SlowMotionVideoWithoutItsCameraWarnsOnce) {
  GameRun run = runAmbient("NoCamera", "frames 30\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.logged("ShowSlowMotionVideo: no object named 'Main Camera'"));
  EXPECT_FALSE(run.last()["components"].contains("VideoPlayer"));
}
