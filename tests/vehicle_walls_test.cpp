// Driving feel on the test track, in this process as tools/vehicle_tune runs it: the straight
// barrier of the wall lane deflects a glancing car instead of stopping it (it scrapes on, keeps
// most of its speed and leaves parallel), stops a head-on one, and never leaves a car rolled,
// on top of the barrier or stuck facing it; a bend's barrier taken at 45 degrees does not pin
// the car, and a car standing pressed against the barrier gets off it within a second; full lock at speed is the tightest turn the tyres
// hold, not a lurch that ploughs the speed away or spins the car; and through a steady turn the
// chase camera looks where the car is going instead of trailing outside the bend.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/VehicleTrials.h"
#include "vehicle_track.h"

using namespace patrol;
using patrol::test::TrackEngine;

namespace {

struct Hit {
  int vehicle;
  float kmh, angle;
};

}  // namespace

TEST(VehicleWalls, GlancingHitsScrapeOnHeadOnStopsAndNothingSticks) {
  TrackEngine track;
  VehicleTrials trials(track.engine);
  ASSERT_TRUE(trials.ready()) << trials.error();
  ASSERT_TRUE(trials.hasWall());
  // The free car and the fastest one; the glance the goal names, the harder angles, head-on.
  const Hit hits[] = {{0, 90, 15}, {0, 130, 30}, {0, 90, 60}, {0, 50, 90}, {0, 130, 90}, {14, 90, 15}, {14, 130, 90}};
  for (const Hit& h : hits) {
    trials.select(h.vehicle);
    const WallResult w = trials.wallRun(h.kmh, h.angle);
    const std::string what = "vehicle " + std::to_string(h.vehicle) + " at " + std::to_string(static_cast<int>(h.kmh)) + " km/h, " +
                             std::to_string(static_cast<int>(h.angle)) + " degrees";
    ASSERT_TRUE(w.touched) << what;
    if (h.angle == 15.f) {
      EXPECT_GE(w.exitSpeed, 70.f) << what << ": a glancing hit keeps most of the speed";
      EXPECT_LE(std::abs(w.exitHeading), 5.f) << what << ": and leaves parallel to the barrier";
      EXPECT_LE(std::abs(w.exitTravel), 5.f) << what;
    }
    if (h.angle == 30.f) {
      EXPECT_GE(w.exitSpeed, 0.5f * h.kmh) << what;
    }
    if (h.angle == 90.f) {
      EXPECT_TRUE(w.stopped()) << what << ": head-on is a stop (" << w.exitSpeed << " km/h)";
    }
    EXPECT_FALSE(w.rolled()) << what << ": tilted " << w.maxTilt << " degrees";
    EXPECT_FALSE(w.climbed()) << what << ": rose " << w.maxRise << " m";
    EXPECT_FALSE(w.stuck()) << what << ": on the throttle with the wheel turned it reached only " << w.recovered << " km/h";
  }
}

// The run the bends of a course ask for: 60 km/h into the outer barrier at 45 degrees, then
// coasting. And a car left standing against the barrier (turned across the road into it):
// full throttle with the wheel away, or reverse, takes it 0.05 m off within 1 s. The Hatch,
// the heaviest and longest car, and the fastest one.
TEST(VehicleWalls, ABendsBarrierDoesNotPinTheCarAndAPressedCarGetsOff) {
  TrackEngine track;
  VehicleTrials trials(track.engine);
  ASSERT_TRUE(trials.ready()) << trials.error();
  for (int v : {0, 1, 14}) {
    trials.select(v);
    const WallResult w = trials.wallRun(60.f, 45.f);
    ASSERT_TRUE(w.touched) << "vehicle " << v;
    EXPECT_GE(w.exitSpeed, 20.f) << "vehicle " << v << ": 1 s after hitting a bend's barrier at 45 degrees";
    EXPECT_LE(std::abs(w.exitTravel), 10.f) << "vehicle " << v << ": and it goes on along the barrier";
    struct Pressed {
      float angle;
      bool reverse;
    };
    for (const Pressed p : {Pressed{45, false}, Pressed{75, false}, Pressed{15, true}, Pressed{90, true}}) {
      const PressedResult r = trials.pressedRun(p.angle, p.reverse);
      EXPECT_TRUE(r.left(1.f)) << "vehicle " << v << " standing " << p.angle << " degrees into the barrier, "
                               << (p.reverse ? "in reverse" : "on the throttle with the wheel away") << ": left after "
                               << r.leftAfter << " s (< 0: not in 3 s)";
      EXPECT_LT(r.maxTilt, 30.f) << "vehicle " << v;
    }
  }
}

TEST(VehicleSteering, FullLockAtSpeedHoldsTheTurnWithoutPloughingOrSpinning) {
  TrackEngine track;
  VehicleTrials trials(track.engine);
  ASSERT_TRUE(trials.ready()) << trials.error();
  for (int v : {0, 14}) {
    trials.select(v);
    const SteerResult slow = trials.steeringRun(20.f), mid = trials.steeringRun(60.f), fast = trials.steeringRun(100.f);
    EXPECT_LT(slow.radius, 6.f) << "vehicle " << v << ": at walking pace full lock turns tightly";
    EXPECT_FALSE(fast.spun) << "vehicle " << v;
    EXPECT_GE(fast.held, 90.f) << "vehicle " << v << ": full lock at 100 km/h turns at the tyres' limit instead of scrubbing the speed";
    EXPECT_GE(fast.lateralG, 1.f) << "vehicle " << v << ": and still turns hard";
    EXPECT_GE(fast.response, 0.12f) << "vehicle " << v << ": the yaw builds over a moment of game time, not in one step";
    for (const SteerResult* s : {&mid, &fast}) {
      EXPECT_LT(std::abs(s->cameraToTravel), 3.f) << "vehicle " << v << " at " << s->speed << " km/h: the camera looks along the travel";
      EXPECT_GE(s->cameraToNose, -1.f) << "vehicle " << v << " at " << s->speed << " km/h: not outside the bend";
    }
  }
}
