#include "gameplay/Autopilot.h"

#include <algorithm>
#include <cmath>

#include <CLI/CLI.hpp>

#include "gameplay/Course.h"
#include "platform/engine/GameObject.h"
#include "platform/host/Host.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/Vehicle.h"

namespace patrol {

namespace {

// Driving constants. Distances in metres, speeds in m/s, game-time seconds.
constexpr float kWheelBase = 2.6f;       // for turning the look-ahead into a steering angle
constexpr float kFullLock = 0.6f;        // radians of the steering terms below at full axis
constexpr float kYawGain = 0.35f;        // correction per rad/s of yaw-rate error
constexpr float kCrossGain = 0.06f;      // correction per metre off the line
constexpr float kStuckSeconds = 2.5f;
constexpr float kReverseSeconds = 1.6f;

bool airborneStretch(const Course& c, float s) {
  for (const CourseFeature& f : c.features)
    if (s > f.s0 - 1.f && s < f.s1 + 3.f && f.kind == "jump") return true;
  return !c.roadAt(s);
}

// The jump whose run-up (the last 35 m before its kick ramp) or ramp the car is on, or null.
const CourseFeature* jumpAhead(const Course& c, float s) {
  for (const CourseFeature& f : c.features)
    if (s > f.s - 35.f && s <= f.s0 - 0.5f && f.kind == "jump") return &f;
  return nullptr;
}

}  // namespace

Autopilot& Autopilot::get() {
  static Autopilot a;
  return a;
}

void Autopilot::reset() {
  course_.reset();
  s_ = -1.f;
  steer_ = throttle_ = 0.f;
  stuckFor_ = reverseFor_ = 0.f;
}

void Autopilot::setOn(bool on) {
  if (on_ == on) return;
  on_ = on;
  reset();
  if (!on && Engine::current()) {
    // Let go of the controls.
    Engine::get().input().setDeviceAxis("Horizontal", 0.f);
    Engine::get().input().setDeviceAxis("Vertical", 0.f);
  }
}

void Autopilot::pollInput(Input& input) {
  if (!on_) return;
  VehicleController* vc = VehicleController::current();
  Course* course = Course::active();
  if (!vc || !course || !course->valid() || vc->kinematic()) {
    steer_ = throttle_ = 0.f;
    input.setDeviceAxis("Horizontal", 0.f);
    input.setDeviceAxis("Vertical", 0.f);
    return;
  }
  if (course_.get() != course) {
    reset();
    course_.reset(course);
  }
  GameObject* car = vc->gameObject();
  const float dt = Engine::get().time().deltaTime;  // game seconds of the last frame
  const Vec3 pos = car->position();
  Vec3 fwd = forwardOf(car->rotation());
  fwd.y = 0.f;
  fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : Vec3(0, 0, 1);
  const Vec3 right(fwd.z, 0.f, -fwd.x);
  const Rigidbody* rb = car->getComponent<Rigidbody>();
  const Vec3 vel = rb ? rb->velocity() : Vec3(0.f);
  const float speed = glm::dot(vel, fwd);
  const float yawRate = rb ? rb->angularVelocity().y : 0.f;

  // Learn which way the car answers the wheel: the yaw rate follows the last frame's steering.
  // (Only until the probe below has measured it: a landing's jolt would read as an answer.)
  if (!calibrated_ && std::abs(speed) > 4.f && std::abs(steer_) > 0.1f && std::abs(yawRate) < 1.2f && course->roadAt(s_) &&
      glm::dot(fwd, course->forwardAt(s_)) > 0.85f) {
    response_ = std::clamp(response_ + steer_ * yawRate * steerSign_ * (speed > 0.f ? 1.f : -1.f), -3.f, 3.f);
    if (response_ < -1.f) {
      steerSign_ = -steerSign_;
      response_ = 0.f;
    }
  }

  const float s = course->project(pos, s_);
  s_ = s;
  speed_ = speed;
  lat_ = glm::dot(pos - course->centreAt(s), course->rightAt(s));

  // --- steering: pure pursuit towards the line ahead, corrected by the yaw rate it should give
  const float look = std::clamp(5.f + 0.55f * std::abs(speed), 7.f, 24.f);
  const float sAhead = s + look;
  Vec3 d = course->worldAt(sAhead, course->lineAt(sAhead)) - pos;
  d.y = 0.f;
  const float alpha = std::atan2(glm::dot(d, right), std::max(0.1f, glm::dot(d, fwd)));
  const float curvature = 2.f * std::sin(alpha) / look;
  const float angle = std::atan(curvature * kWheelBase);
  const float wantedYawRate = curvature * std::max(speed, 0.f);
  const float offLine = course->lineAt(s) - lat_;
  float steer = angle / kFullLock + kYawGain * (wantedYawRate - yawRate) + kCrossGain * offLine;

  // --- speed: the course's target a little ahead (reaction time), throttle or brake to it
  const CourseFeature* jump = jumpAhead(*course, s);
  target_ = course->speedAt(jump ? s : s + std::max(speed, 0.f) * 0.35f);
  float throttle;
  const float err = target_ - speed;
  if (jump && s >= jump->s)
    throttle = err > -1.f ? 0.6f : 0.f;  // up the kick ramp: steady, the climb takes off what the run-up added
  else if (jump)
    throttle = err > 0.2f ? 1.f : (err < -0.4f ? std::max(-1.f, 0.4f * err) : 0.35f);  // exact run-up speed
  else if (err > 0.3f)
    throttle = std::clamp(0.5f + 0.5f * err, 0.f, 1.f);
  else if (err < -0.8f && speed > 1.f)
    throttle = std::clamp(0.3f * err, -1.f, 0.f);
  else
    throttle = target_ > 0.5f ? 0.3f : 0.f;

  if (airborneStretch(*course, s)) {
    // Over a jump: keep the wheels straight and the throttle as it was on the lip.
    steer = 0.f;
    throttle = std::max(throttle_, 0.3f);
  }

  // --- once per run: a gentle pull of the wheel on the start straight shows which way it turns
  if (!calibrated_ && course->roadAt(s) && speed > 4.f && speed < 14.f && std::abs(lat_) < 1.5f &&
      glm::dot(course->forwardAt(s), course->forwardAt(s + 25.f)) > 0.999f) {
    probeFor_ += dt;
    if (probeFor_ > 0.08f && std::abs(yawRate) > 0.03f) {
      steerSign_ = yawRate > 0.f ? 1.f : -1.f;
      calibrated_ = true;
      response_ = 0.f;
    } else if (probeFor_ < 0.5f) {
      input.setDeviceAxis("Horizontal", 0.35f);
      input.setDeviceAxis("Vertical", throttle);
      steer_ = 0.35f * steerSign_;
      throttle_ = throttle;
      return;
    }
  }

  // --- stuck against something: back out a little, wheels the other way
  const bool backingOut = reverseFor_ > 0.f;
  if (backingOut) {
    reverseFor_ -= dt;
    steer = -steer_;
    throttle = -0.7f;
  } else if (throttle > 0.3f && std::abs(speed) < 0.5f && target_ > 2.f) {
    stuckFor_ += dt;
    if (stuckFor_ > kStuckSeconds) {
      stuckFor_ = 0.f;
      reverseFor_ = kReverseSeconds;
    }
  } else {
    stuckFor_ = 0.f;
  }

  // The terms above ask for the wheel angle `steer` x refLock; the vehicle's own lock at this
  // speed (it narrows to what the tyres can hold) turns that back into the axis.
  if (!backingOut) {
    const float refLock = 34.f * (1.f - 0.65f * std::clamp(std::abs(speed) / (150.f / 3.6f), 0.f, 1.f));
    steer *= refLock / std::max(1.f, vc->steeringLock());
  }
  steer_ = std::clamp(steer, -1.f, 1.f);
  throttle_ = std::clamp(throttle, -1.f, 1.f);
  input.setDeviceAxis("Horizontal", steer_ * steerSign_);
  input.setDeviceAxis("Vertical", throttle_);
}

nlohmann::json Autopilot::state() const {
  return {{"s", s_},         {"lat", lat_},           {"target", target_},         {"speed", speed_},
          {"steer", steer_}, {"throttle", throttle_}, {"steerSign", steerSign_}, {"calibrated", calibrated_}};
}

namespace {
bool g_autopilotFlag = false;
}

PATROL_HOST_INIT(autopilot) {
  Plugin p;
  p.name = "autopilot";
  p.options = [](CLI::App& cli) {
    cli.add_flag("--autopilot", g_autopilotFlag, "Let the autopilot drive every level (shown in the window)");
  };
  p.start = [](Engine& e, const HostOptions&) {
    e.addSystem(&Autopilot::get());
    Autopilot::get().setOn(g_autopilotFlag);
  };
  p.stop = [](Engine& e) {
    Autopilot::get().setOn(false);
    e.removeSystem(&Autopilot::get());
  };
  Host::get().addPlugin(std::move(p));
  Host::get().addCommand("autopilot", [](const std::vector<std::string>& args) -> std::string {
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) return "autopilot needs on or off";
    Autopilot::get().setOn(args[0] == "on");
    return {};
  });
  Host::get().addDumpMember("autopilot", []() -> nlohmann::json {
    if (!Autopilot::get().on()) return nullptr;
    return Autopilot::get().state();
  });
}

}  // namespace patrol
