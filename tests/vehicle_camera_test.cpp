// The chase camera on the test track: it follows, stops when its target is dropped, stays
// put while switched off and takes up following again when switched back on.
#include <gtest/gtest.h>

#include "vehicle_support.h"

using namespace patrol::test;

TEST(ChaseCamera, FollowsDropsTargetAndSwitchesOffAndOn) {
  const std::string script =
      "input Vertical 1\nseconds 5\ndump\n"                     // 0: following at speed
      "call ChaseCamera.dropTarget\nseconds 2\ndump\n"          // 1: dropped
      "call ChaseCamera.switchOff\ncall ChaseCamera.switchOn\nseconds 3\ndump\n"  // 2: following again
      "call ChaseCamera.switchOff\nseconds 2\ndump\n"           // 3: off
      "call ChaseCamera.switchOn\nseconds 3\ndump\n";           // 4: on again
  GameOptions o;
  o.scene = "TestTrack";
  GameRun run = runGame(script, o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 5u);
  auto cam = [&](size_t i) { return run.dumps[i]["chaseCamera"]; };
  auto car = [&](size_t i) { return run.dumps[i]["vehicle"]["position"]; };

  EXPECT_LT(distance(cam(0)["position"], car(0)), 14.f) << "the camera keeps close behind";
  EXPECT_LT(num(cam(0)["position"][2]), num(car(0)[2])) << "behind the car";
  EXPECT_GT(num(cam(0)["fieldOfView"]), 58.f) << "speed widens the view";

  EXPECT_FALSE(cam(1)["following"].get<bool>());
  EXPECT_EQ(cam(1)["position"], cam(0)["position"]) << "with its target dropped it stays where it was";
  EXPECT_GT(distance(cam(1)["position"], car(1)), 30.f);

  EXPECT_TRUE(cam(2)["following"].get<bool>());
  EXPECT_LT(distance(cam(2)["position"], car(2)), 14.f) << "switched on again it follows the vehicle";

  EXPECT_FALSE(cam(3)["enabled"].get<bool>());
  EXPECT_EQ(cam(3)["position"], cam(2)["position"]) << "switched off it leaves the camera where it is";

  EXPECT_TRUE(cam(4)["enabled"].get<bool>());
  EXPECT_LT(distance(cam(4)["position"], car(4)), 14.f);
}
