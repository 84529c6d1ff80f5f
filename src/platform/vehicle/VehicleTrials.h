#pragma once
// Measured driving on the test track, for the garage stats: top speed, 0-100 km/h, cornering
// speed on the fixed-radius skidpad and braking distance from 100 km/h; and for the feel of
// the driving: the steering at full lock at a held speed, and what the straight barrier of the
// wall lane does to a car that runs into it at a given speed and angle. The trials drive the
// real vehicle through the same input the player uses (held axes and keys), in fixed 1/60 s
// frames of an engine that has the "TestTrack" scene loaded, so they are deterministic.
// tools/vehicle_tune runs them for every vehicle; a test re-runs some to check the table.
#include <string>

#include "platform/vehicle/VehicleTable.h"

namespace patrol {

class Engine;

struct TrialResult {
  int index = 0;
  std::string name;
  float topSpeed = 0.f;   // km/h, highest speed on the straight from a standstill (no boost)
  float zeroTo100 = 0.f;  // seconds from a standstill to 100 km/h (no boost)
  float cornering = 0.f;  // km/h, highest speed held on the skidpad's line
  float braking = 0.f;    // metres from 100 km/h to a stop, full brakes
};

// Full lock held at a held speed, from straight ahead (turning right, on the long straight).
struct SteerResult {
  float speed = 0.f;     // km/h asked
  float held = 0.f;      // km/h held through the steady turn
  float lock = 0.f;      // degrees the front wheels turn at full lock at that speed
  float radius = 0.f;    // metres, of the steady turn's path
  float yawRate = 0.f;   // degrees per second, steady
  float response = 0.f;  // seconds from the wheel's step to 63% of the steady yaw rate
  float lateralG = 0.f;  // steady sideways acceleration, g
  float slip = 0.f;      // degrees between the nose and the travel in the steady turn
  bool spun = false;     // the nose got more than 30 degrees off the travel: the car lost it
  // The chase camera in the steady turn: degrees from its view (level) to the car's nose and
  // to the car's travel, + into the turn (0 when the track has no chase camera).
  float cameraToNose = 0.f, cameraToTravel = 0.f;
};

// The car runs into the wall lane's straight barrier at `speed` and `angle` (0 parallel, 90
// head-on), then coasts with the wheel straight; the exit is taken 1 s after the first touch.
// Then full throttle with the wheel turned away from the barrier, for 4 s, shows whether the
// car can drive off without reversing.
struct WallResult {
  float speed = 0.f, angle = 0.f;  // km/h and degrees of the approach
  bool touched = false;            // the car reached the barrier
  float exitSpeed = 0.f;           // km/h, 1 s after the first touch
  float exitHeading = 0.f;         // degrees between the nose and the barrier (+ into it)
  float exitTravel = 0.f;          // degrees between the travel and the barrier (+ into it)
  float maxTilt = 0.f;             // degrees the car leant or pitched at most (within 2 m of the barrier)
  float maxRise = 0.f;             // metres the car rose above the road at most (within 2 m of the barrier)
  float recovered = 0.f;           // km/h reached driving off
  bool stopped() const { return exitSpeed < 5.f; }
  bool rolled() const { return maxTilt > 30.f; }
  bool climbed() const { return maxRise > 0.3f; }
  bool stuck() const { return recovered < 20.f; }
};

// The car stands pressed against the wall lane's barrier, its nose `angle` degrees into it (0
// parallel, 90 facing it), its nearest corner touching it; then full throttle with the wheel
// turned away from the barrier, or (reverse) full reverse with the wheel straight. The car has
// left when its outline is 0.05 m off the barrier's face (its collider box sits 2 to 6 cm inside the outline).
struct PressedResult {
  float angle = 0.f;      // degrees of the nose into the barrier
  bool reverse = false;   // backing away instead of driving off
  float leftAfter = -1.f; // seconds until it left; < 0: still there after 3 s
  float speedThen = 0.f;  // km/h when it left
  float maxTilt = 0.f;    // degrees the car leant or pitched at most
  bool left(float within) const { return leftAfter >= 0.f && leftAfter <= within; }
};

// The garage bars from measured figures (a longer bar is always a better figure).
VehicleStats statsFromTrial(const TrialResult& r);

class VehicleTrials {
 public:
  // The engine must have the test track loaded (a TestTrack component with its markers).
  explicit VehicleTrials(Engine& e);
  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }

  TrialResult measure(int index);
  // The single trials, on the vehicle last picked by measure() or select().
  void select(int index);
  void straightRun(TrialResult& r);  // top speed and 0-100
  void brakingRun(TrialResult& r);
  void corneringRun(TrialResult& r);
  SteerResult steeringRun(float kmh);
  // Needs the track's wall marker (TestTrack::wall).
  WallResult wallRun(float kmh, float angleDegrees);
  PressedResult pressedRun(float angleDegrees, bool reverse);
  bool hasWall() const;

 private:
  struct Impl;
  Engine& e_;
  bool ready_ = false;
  std::string error_;
};

}  // namespace patrol
