#pragma once
// Measured driving on the test track, for the garage stats: top speed, 0-100 km/h, cornering
// speed on the fixed-radius skidpad and braking distance from 100 km/h. The trials drive the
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

 private:
  struct Impl;
  Engine& e_;
  bool ready_ = false;
  std::string error_;
};

}  // namespace patrol
