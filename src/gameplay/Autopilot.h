#pragma once
// The autopilot: drives the current vehicle (VehicleController::current()) along the course
// being played, through the same input axes the player's devices feed ("Horizontal" steer,
// "Vertical" throttle and brake), so the vehicle cannot tell it from a player.
//
// It follows the course's driving line (which swings round barricades, parked cars and
// moving traffic's lanes) with a pure-pursuit look-ahead, and its target speeds (slow for
// bends, the exact run-up speed for each jump, braking to a stop after the finish). It runs
// in the input stage of every frame, after the devices have been polled, and touches the
// axes only while switched on.
//
//   patrol --autopilot            switched on from the start (shown in a window)
//   autopilot on | autopilot off  the driver command
//   dump member "autopilot"       while on: {"s" metres along the course, "lat" metres right of
//                                 the centre, "target" and "speed" m/s, "steer" and "throttle"
//                                 as asked (-1..1), "steerSign", "calibrated"}
//
// The first time it drives it measures which way the car turns for a positive steering axis
// (a gentle pull of the wheel on the start straight), so it drives right whatever the
// vehicle package's convention.
#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"

namespace patrol {

class Course;

class Autopilot : public EngineSystem {
 public:
  static Autopilot& get();

  void setOn(bool on);
  bool on() const { return on_; }
  void pollInput(Input& input) override;
  void sceneLoaded(Scene&) override { reset(); }
  nlohmann::json state() const;

 private:
  void reset();
  bool on_ = false;
  Ref<Course> course_;
  float s_ = -1.f;          // last distance along the course
  float steer_ = 0.f, throttle_ = 0.f;
  float target_ = 0.f, speed_ = 0.f, lat_ = 0.f;
  float stuckFor_ = 0.f;    // game seconds spent not moving while asking to
  float reverseFor_ = 0.f;  // game seconds left of backing out
  // Which way the car turns for a positive steering axis, learnt from how it answers
  // (+1: to the right, as the controls promise). Kept for the process.
  float steerSign_ = 1.f;
  bool calibrated_ = false;  // the sign has been measured by a probe
  float probeFor_ = 0.f;     // game seconds the probe has been steering
  float response_ = 0.f;     // running sum of steering times yaw rate
};

}  // namespace patrol
