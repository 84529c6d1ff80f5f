// The measuring drives. A small path follower (Stanley steering plus the bend's own steer
// angle, proportional throttle) keeps the car on the straight's centre line or the skidpad's
// circle; everything goes through Engine::input() like a player's controls.
#include "platform/vehicle/VehicleTrials.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/TestTrack.h"
#include "platform/vehicle/Vehicle.h"

namespace patrol {

namespace {

constexpr double kFrame = 1.0 / 60.0;

float wrap(float a) {
  while (a > kPi) a -= 2.f * kPi;
  while (a < -kPi) a += 2.f * kPi;
  return a;
}

float yawOf(const Quat& q) {
  const Vec3 f = forwardOf(q);
  return std::atan2(f.x, f.z);
}

}  // namespace

VehicleStats statsFromTrial(const TrialResult& r) {
  auto bar = [](float v, float worst, float best) { return std::round(std::clamp((v - worst) / (best - worst), 0.05f, 1.f) * 100.f) / 100.f; };
  VehicleStats s;
  s.speed = bar(r.topSpeed, 100.f, 300.f);
  s.acceleration = bar(r.zeroTo100, 15.f, 2.5f);
  s.handling = bar(r.cornering, 75.f, 115.f);
  s.grip = bar(r.braking, 52.f, 24.f);
  return s;
}

struct Track {
  TestTrack* track = nullptr;
  VehicleController* car = nullptr;
  Rigidbody* body = nullptr;
};

static Track findTrack(Engine& e) {
  Track t;
  t.track = e.findObjectOfType<TestTrack>();
  if (t.track && t.track->car.get()) {
    t.car = t.track->car->getComponent<VehicleController>();
    t.body = t.track->car->getComponent<Rigidbody>();
  }
  return t;
}

VehicleTrials::VehicleTrials(Engine& e) : e_(e) {
  Track t = findTrack(e);
  if (!t.track || !t.car || !t.track->startLine.get() || !t.track->skidpad.get()) {
    error_ = "the loaded scene has no TestTrack with a car, a start line and a skidpad";
    return;
  }
  ready_ = true;
}

// ---------------------------------------------------------------- driving helpers

namespace {

struct Driver {
  Engine& e;
  Track t;
  void frame() { e.runFrame(kFrame); }
  void controls(float steer, float throttle, bool brake) {
    Input& in = e.input();
    in.setHeldAxis("Horizontal", std::clamp(steer, -1.f, 1.f));
    in.setHeldAxis("Vertical", std::clamp(throttle, -1.f, 1.f));
    in.setKey("space", brake);
  }
  void release() { controls(0.f, 0.f, false); }
  // Puts the car at rest at a pose and lets it settle on its wheels.
  void place(const Vec3& p, float yaw) {
    release();
    GameObject* o = t.car->gameObject();
    o->setPosition(p + Vec3(0.f, 0.05f, 0.f));
    o->setRotation(quatFromEuler(Vec3(0.f, yaw * 180.f / kPi, 0.f)));
    t.body->syncFromObject();
    for (int i = 0; i < 90; ++i) frame();
  }
  float speed() const { return t.car->speedKmh(); }
  Vec3 pos() const { return t.car->gameObject()->position(); }
  float yaw() const { return yawOf(t.car->gameObject()->rotation()); }
  // Stanley steering: heading error plus cross-track error (e > 0: right of the line), with
  // the path's own steer angle `feed` (radians, + right). Returns the steering input.
  float steerFor(float headingError, float e, float feed) const {
    const float v = std::max(0.f, speed() / 3.6f);
    const float delta = feed - headingError - std::atan(2.5f * e / (v + 1.f));
    const float lock = t.car->steeringLock() * kPi / 180.f;
    return lock > 0.f ? delta / lock : 0.f;
  }
  float throttleFor(float target) const { return std::clamp(0.2f * (target - speed()), -0.3f, 1.f); }
};

}  // namespace

void VehicleTrials::select(int index) {
  Track t = findTrack(e_);
  if (!t.track) return;
  t.track->selectVehicle(index);
}

TrialResult VehicleTrials::measure(int index) {
  TrialResult r;
  r.index = index;
  r.name = VehicleTable::get().row(index).name;
  if (!ready_) return r;
  select(index);
  straightRun(r);
  brakingRun(r);
  corneringRun(r);
  Driver{e_, findTrack(e_)}.release();
  return r;
}

// Full throttle from a standstill along the straight's centre line.
void VehicleTrials::straightRun(TrialResult& r) {
  Driver d{e_, findTrack(e_)};
  GameObject* start = d.t.track->startLine.get();
  const float yaw0 = yawOf(start->rotation());
  const Vec3 dir(std::sin(yaw0), 0.f, std::cos(yaw0)), right(std::cos(yaw0), 0.f, -std::sin(yaw0));
  const Vec3 origin = start->position();
  d.place(origin + dir * 5.f, yaw0);
  float best = 0.f, prev = 0.f, t = 0.f, plateau = 0.f;
  r.zeroTo100 = 0.f;
  const float length = d.t.track->straightLength - 150.f;
  while (t < 120.f) {
    const Vec3 p = d.pos() - origin;
    if (glm::dot(p, dir) > length) break;
    d.controls(d.steerFor(wrap(d.yaw() - yaw0), glm::dot(p, right), 0.f), 1.f, false);
    d.frame();
    t += static_cast<float>(kFrame);
    const float v = d.speed();
    if (r.zeroTo100 == 0.f && v >= 100.f)
      r.zeroTo100 = t - static_cast<float>(kFrame) * (v - 100.f) / std::max(0.01f, v - prev);
    // Stop once the speed has grown by less than 0.2 km/h in 4 s: the car is at its top.
    if (v > best + 0.2f) {
      best = v;
      plateau = 0.f;
    } else {
      plateau += static_cast<float>(kFrame);
      if (plateau > 4.f) break;
    }
    prev = v;
  }
  r.topSpeed = best;
  d.release();
}

// Up to 100 km/h on the straight, then full brakes to a stop; the distance is scaled to an
// exact 100 km/h start (distance grows with the square of the speed).
void VehicleTrials::brakingRun(TrialResult& r) {
  Driver d{e_, findTrack(e_)};
  GameObject* start = d.t.track->startLine.get();
  const float yaw0 = yawOf(start->rotation());
  const Vec3 dir(std::sin(yaw0), 0.f, std::cos(yaw0)), right(std::cos(yaw0), 0.f, -std::sin(yaw0));
  const Vec3 origin = start->position();
  d.place(origin + dir * 5.f, yaw0);
  float v0 = 0.f;
  Vec3 from(0.f);
  for (int i = 0; i < 60 * 60; ++i) {
    const Vec3 p = d.pos() - origin;
    const bool braking = v0 > 0.f;
    d.controls(d.steerFor(wrap(d.yaw() - yaw0), glm::dot(p, right), 0.f), braking ? 0.f : 1.f, braking);
    d.frame();
    const float v = d.speed();
    if (!braking && v >= 100.f) {
      v0 = v;
      from = d.pos();
    } else if (braking && v < 0.5f) {
      break;
    }
  }
  const float dist = glm::length(d.pos() - from);
  r.braking = v0 > 0.f ? dist * (100.f / v0) * (100.f / v0) : 0.f;
  d.release();
}

// Round the skidpad's circle with the target speed rising 1 km/h a second; the cornering
// speed is the highest speed reached while the car stays within 1.5 m of the line.
void VehicleTrials::corneringRun(TrialResult& r) {
  Driver d{e_, findTrack(e_)};
  GameObject* pad = d.t.track->skidpad.get();
  const Vec3 c = pad->position();
  const float R = d.t.track->skidpadRadius;
  // Start on the circle's +X side heading +Z: the centre is on the left.
  d.place(c + Vec3(R, 0.f, 0.f), 0.f);
  const float wheelbase = d.t.car->row().build.wheelbase;
  const float feed = -std::atan(wheelbase / R);
  float target = 30.f, best = 0.f, t = 0.f, behind = 0.f;
  while (t < 240.f) {
    const Vec3 p = d.pos() - c;
    const float theta = std::atan2(p.z, p.x);
    const float pathYaw = -theta;  // tangent of travel at this angle
    const float e = std::sqrt(p.x * p.x + p.z * p.z) - R;
    d.controls(d.steerFor(wrap(d.yaw() - pathYaw), e, feed), d.throttleFor(target), false);
    d.frame();
    t += static_cast<float>(kFrame);
    const float v = d.speed();
    if (t > 8.f && std::abs(e) > 1.5f) break;
    if (t > 8.f) best = std::max(best, v);
    // The ramp waits for the car; if it cannot keep up for 6 s, that is its limit.
    if (v > target - 3.f) {
      target += static_cast<float>(kFrame);
      behind = 0.f;
    } else if (t > 8.f && (behind += static_cast<float>(kFrame)) > 6.f) {
      break;
    }
  }
  r.cornering = best;
  d.release();
}

}  // namespace patrol

namespace patrol {

bool VehicleTrials::hasWall() const {
  Track t = findTrack(e_);
  return t.track && t.track->wall.get();
}

// On the long straight 1 km from the start, at the asked speed, then full lock to the right
// (the open side of the straight) held for 4 s while the throttle holds the speed.
SteerResult VehicleTrials::steeringRun(float kmh) {
  SteerResult r;
  r.speed = kmh;
  Driver d{e_, findTrack(e_)};
  if (!ready_) return r;
  GameObject* start = d.t.track->startLine.get();
  const float yaw0 = yawOf(start->rotation());
  const Vec3 dir(std::sin(yaw0), 0.f, std::cos(yaw0)), right(std::cos(yaw0), 0.f, -std::sin(yaw0));
  const Vec3 origin = start->position() + dir * 1000.f;
  d.place(origin, yaw0);
  d.t.body->setVelocity(dir * (kmh / 3.6f));
  for (int i = 0; i < 60; ++i) {
    const Vec3 p = d.pos() - origin;
    d.controls(d.steerFor(wrap(d.yaw() - yaw0), glm::dot(p, right), 0.f), d.throttleFor(kmh), false);
    d.frame();
  }
  const int frames = 240, steadyFrom = 150;
  std::vector<float> yawRate;
  float speedSum = 0.f, slipSum = 0.f, lockSum = 0.f, camNose = 0.f, camTravel = 0.f;
  ChaseCamera* cam = e_.findObjectOfType<ChaseCamera>();
  for (int i = 0; i < frames; ++i) {
    d.controls(1.f, d.throttleFor(kmh), false);
    d.frame();
    const Vec3 v = d.t.body->velocity();
    const float w = d.t.body->angularVelocity().y;
    yawRate.push_back(w);
    const float travel = std::atan2(v.x, v.z);
    const float slip = wrap(d.yaw() - travel) * 180.f / kPi;
    if (std::hypot(v.x, v.z) > 2.f && std::abs(slip) > 30.f) r.spun = true;
    if (i >= steadyFrom) {
      speedSum += std::hypot(v.x, v.z);
      slipSum += slip;
      lockSum += d.t.car->steeringLock();
      if (cam) {
        const float view = yawOf(cam->gameObject()->rotation());
        camNose += wrap(view - d.yaw()) * 180.f / kPi;
        camTravel += wrap(view - travel) * 180.f / kPi;
      }
    }
  }
  const float n = static_cast<float>(frames - steadyFrom);
  float w = 0.f;
  for (int i = steadyFrom; i < frames; ++i) w += yawRate[static_cast<size_t>(i)];
  w /= n;
  const float v = speedSum / n;
  r.held = v * 3.6f;
  r.cameraToNose = camNose / n;
  r.cameraToTravel = camTravel / n;
  r.slip = slipSum / n;
  r.lock = lockSum / n;
  r.yawRate = w * 180.f / kPi;
  r.radius = std::abs(w) > 1e-3f ? v / std::abs(w) : 0.f;
  r.lateralG = v * std::abs(w) / 9.81f;
  for (int i = 0; i < frames; ++i)
    if (yawRate[static_cast<size_t>(i)] >= 0.63f * w) {
      r.response = static_cast<float>(i + 1) * static_cast<float>(kFrame);
      break;
    }
  d.release();
  return r;
}

// From a standing start placed so that the car's nearest corner is 1.5 m off the barrier, the
// car is launched at the asked speed along its nose; the throttle holds the speed until the
// first touch.
WallResult VehicleTrials::wallRun(float kmh, float angleDegrees) {
  WallResult r;
  r.speed = kmh;
  r.angle = angleDegrees;
  Driver d{e_, findTrack(e_)};
  if (!ready_ || !d.t.track->wall.get()) return r;
  GameObject* mark = d.t.track->wall.get();
  const float yaw0 = yawOf(mark->rotation());
  const Vec3 along(std::sin(yaw0), 0.f, std::cos(yaw0)), toWall(std::cos(yaw0), 0.f, -std::sin(yaw0));
  const Vec3 face = mark->position();
  const float a = angleDegrees * kPi / 180.f;
  const Vec3 dir = along * std::cos(a) + toWall * std::sin(a);
  const VehicleBuild& b = d.t.car->row().build;
  const float reach = b.length * 0.5f * std::sin(a) + b.width * 0.5f * std::cos(a);
  const float run = (reach + 1.5f) / std::max(std::sin(a), 0.02f);
  d.place(face - dir * run, yaw0 + a);
  const float ground = d.pos().y;
  d.t.body->setVelocity(dir * (kmh / 3.6f));

  // The car's outline (its collider box) at its pose: the largest reach towards the barrier.
  auto nearest = [&]() {
    GameObject* o = d.t.car->gameObject();
    const Quat q = o->rotation();
    float m = -1e9f;
    for (int i = 0; i < 8; ++i) {
      const Vec3 u((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
      const Vec3 c = o->position() + q * Vec3(b.width * u.x, b.height * (u.y + 0.5f), b.length * u.z);
      m = std::max(m, glm::dot(c - face, toWall));
    }
    return m;
  };
  auto watch = [&]() {
    const Vec3 up = upOf(d.t.car->gameObject()->rotation());
    r.maxTilt = std::max(r.maxTilt, std::acos(std::clamp(up.y, -1.f, 1.f)) * 180.f / kPi);
    r.maxRise = std::max(r.maxRise, d.pos().y - ground);
  };
  int touchAt = -1;
  for (int i = 0; i < 600 && touchAt < 0; ++i) {
    d.controls(0.f, d.throttleFor(kmh), false);
    d.frame();
    watch();
    if (nearest() > -0.03f) touchAt = i;
  }
  if (touchAt < 0) {
    d.release();
    return r;
  }
  r.touched = true;
  for (int i = 0; i < 60; ++i) {
    d.controls(0.f, 0.f, false);
    d.frame();
    watch();
  }
  const Vec3 v = d.t.body->velocity();
  r.exitSpeed = std::hypot(v.x, v.z) * 3.6f;
  r.exitHeading = wrap(d.yaw() - yaw0) * 180.f / kPi;
  r.exitTravel = r.exitSpeed > 1.f ? wrap(std::atan2(v.x, v.z) - yaw0) * 180.f / kPi : 0.f;
  for (int i = 0; i < 240; ++i) {
    d.controls(-1.f, 1.f, false);
    d.frame();
    // Tilt and rise count by the barrier only: driving off at speed for 4 s takes the car far
    // down the lane, over whatever else the track has.
    if (nearest() > -2.f) watch();
    r.recovered = std::max(r.recovered, std::abs(d.speed()));
  }
  d.release();
  return r;
}

PressedResult VehicleTrials::pressedRun(float angleDegrees, bool reverse) {
  PressedResult r;
  r.angle = angleDegrees;
  r.reverse = reverse;
  Driver d{e_, findTrack(e_)};
  if (!ready_ || !d.t.track->wall.get()) return r;
  GameObject* mark = d.t.track->wall.get();
  const float yaw0 = yawOf(mark->rotation());
  const Vec3 toWall(std::cos(yaw0), 0.f, -std::sin(yaw0));
  const Vec3 face = mark->position();
  const VehicleBuild& b = d.t.car->row().build;
  const float a = angleDegrees * kPi / 180.f;
  // The reach of the outline towards the barrier from the car's origin at this heading.
  const float reach = b.length * 0.5f * std::sin(a) + b.width * 0.5f * std::cos(a);
  d.place(face - toWall * (reach - 0.02f), yaw0 + a);  // the collider box sits inside the outline
  auto gap = [&]() {
    GameObject* o = d.t.car->gameObject();
    const Quat q = o->rotation();
    float m = -1e9f;
    for (int i = 0; i < 8; ++i) {
      const Vec3 u((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
      const Vec3 c = o->position() + q * Vec3(b.width * u.x, b.height * (u.y + 0.5f), b.length * u.z);
      m = std::max(m, glm::dot(c - face, toWall));
    }
    return -m;
  };
  for (int i = 0; i < 180; ++i) {
    if (reverse) d.controls(0.f, -1.f, false);
    else d.controls(-1.f, 1.f, false);
    d.frame();
    const Vec3 up = upOf(d.t.car->gameObject()->rotation());
    r.maxTilt = std::max(r.maxTilt, std::acos(std::clamp(up.y, -1.f, 1.f)) * 180.f / kPi);
    if (gap() >= 0.05f) {
      r.leftAfter = static_cast<float>((i + 1) * kFrame);
      r.speedThen = std::abs(d.speed());
      break;
    }
  }
  d.release();
  return r;
}

}  // namespace patrol
