// Rigid bodies through the real game on the test track: the kinematic switch, a parked car
// that stays put, and bit-identical results for the same inputs.
#include <gtest/gtest.h>

#include <cmath>

#include "vehicle_support.h"

using namespace patrol::test;

namespace {

// Names only the scene and leaves the content directory and store at their defaults.
// HugeStaticBoxIsSolidGround builds its own options because its scene comes from other content.
GameOptions track() {
  GameOptions o;
  o.scene = "TestTrack";
  return o;
}

}  // namespace

// Vertical is set once and stays at 1 to the end, so the car stands still for 2 s against full
// throttle, and it drives off again without any new input.
TEST(PhysicsBodies, KinematicBodyStopsAndMovesAgainAfter) {
  const std::string script =
      "input Vertical 1\nseconds 4\n"
      "call Rigidbody.SetKinematic 1\nframes 1\ndump\n"  // 0: just stopped
      "seconds 2\ndump\n"                                // 1: nothing moved it
      "call Rigidbody.SetKinematic 0\nseconds 2\ndump\n";  // 2: driving again, from rest
  GameRun run = runGame(script, track());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 3u);
  const auto& v0 = run.dumps[0]["vehicle"];
  const auto& v1 = run.dumps[1]["vehicle"];
  const auto& v2 = run.dumps[2]["vehicle"];
  EXPECT_TRUE(v0["kinematic"].get<bool>());
  // Positions and rotations are compared exactly, with no tolerance, so the slightest movement
  // fails.
  EXPECT_EQ(v0["position"], v1["position"]) << "a kinematic body is not moved by the physics";
  EXPECT_EQ(v0["rotation"], v1["rotation"]);
  EXPECT_EQ(num(v1["speed"]), 0.f);
  EXPECT_FALSE(v2["kinematic"].get<bool>());
  EXPECT_GT(num(v2["position"][2]) - num(v1["position"][2]), 3.f) << "it drives on once dynamic again";
  EXPECT_GT(num(v2["speed"]), 10.f);
  EXPECT_LT(num(v2["speed"]), 60.f) << "it starts again from rest, not at its old speed";
}

// Both dumps are taken at rest, 10 s apart, and must match exactly. In the second case space is
// held for 3 s and then released for another 3 s before the first dump, so the car has to stay put
// with no key held.
TEST(PhysicsBodies, ParkedCarStaysStillForTenSeconds) {
  struct Case {
    const char* what;
    const char* before;  // how the car came to be parked
  };
  const Case cases[] = {
      {"placed at the start", "frames 180\n"},
      {"after a drive and a stop", "input Vertical 1\ninput Horizontal 0.3\nseconds 3\ninput Vertical 0\ninput Horizontal 0\n"
                                   "input key:space 1\nseconds 3\ninput key:space 0\nseconds 3\n"},
  };
  for (const Case& c : cases) {
    GameRun run = runGame(std::string(c.before) + "dump\nseconds 10\ndump\n", track());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.dumps.size(), 2u);
    const auto& a = run.dumps[0]["vehicle"];
    const auto& b = run.dumps[1]["vehicle"];
    EXPECT_EQ(a["position"], b["position"]) << c.what << ": no creep";
    EXPECT_EQ(a["rotation"], b["rotation"]) << c.what << ": no jitter";
    EXPECT_EQ(num(b["speed"]), 0.f) << c.what;
  }
}

// An input holds until it is set again, so the steps overlap: the steering of -0.4 lasts through
// the 2 s of Vertical -1. The whole drive takes 3 + 2 + 2 + 2 + 3 = 12 s, and only its end state
// is compared.
TEST(PhysicsBodies, SameInputsGiveBitIdenticalResults) {
  const std::string script =
      "input Vertical 1\nseconds 3\ninput Horizontal 0.6\nseconds 2\ninput Boost 1\n"
      "input Horizontal -0.4\nseconds 2\ninput Boost 0\ninput Vertical -1\nseconds 2\n"
      "input Vertical 1\ninput Horizontal 1\nseconds 3\ndump\n";
  GameRun a = runGame(script, track());
  GameRun b = runGame(script, track());
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;
  const auto& va = a.last()["vehicle"];
  const auto& vb = b.last()["vehicle"];
  // Two cars that never moved would also agree, so the drive must first end more than 50 from (0,
  // 0, 6).
  EXPECT_GT(distance(va["position"], nlohmann::json::array({0, 0, 6})), 50.f) << "the drive should go somewhere";
  EXPECT_EQ(va["position"], vb["position"]);
  EXPECT_EQ(va["rotation"], vb["rotation"]);
  EXPECT_EQ(va["speed"], vb["speed"]);
}

// Six seconds straight and six turning take the car far over the one box, so the floor is tested
// well away from the starting point.
TEST(PhysicsBodies, HugeStaticBoxIsSolidGround) {
  GameOptions o;
  o.contentDir = vehicleContent("vehicle");
  o.scene = "BigFloor";
  GameRun run = runGame("input Vertical 1\nseconds 6\ninput Horizontal 0.4\nseconds 6\ndump\n", o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto& v = run.last()["vehicle"];
  EXPECT_GT(num(v["speed"]), 60.f);
  EXPECT_NEAR(num(v["position"][1]), 0.f, 0.04f) << "on the floor: wheel rays that miss leave the car floating or sinking";
  // Upright: the rotation's X and Z parts (tilt) stay small.
  EXPECT_LT(std::abs(num(v["rotation"][1])), 0.1f);
  // Element 2 is left unchecked because it changes with the car's heading. A part is the sine of
  // half the angle: a pure roll of 10 degrees gives 0.087 and passes, one of 12 degrees gives
  // 0.105 and fails. The absolute value covers leaning to either side.
  EXPECT_LT(std::abs(num(v["rotation"][3])), 0.1f);
}
