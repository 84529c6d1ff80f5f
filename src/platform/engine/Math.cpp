/*
 * Conversions and smoothing for rotations and scalars. The Euler pair shares one axis order and
 * must be changed together, and the interpolators clamp t to 0..1.
 */
#include "platform/engine/Math.h"

#include <algorithm>
#include <cmath>

namespace patrol {

Quat quatFromEuler(const Vec3& d) {
  const Vec3 r = glm::radians(d);
  const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

Vec3 eulerFromQuat(const Quat& q) {
  // Inverse of quatFromEuler (Y * X * Z order).
  const glm::mat3 m = glm::mat3_cast(q);
  // glm indexes [column][row], so m[2] is the rotated Z axis and its y part is -sin(x). The clamp
  // keeps rounding past 1 from making asin return NaN.
  float x = std::asin(std::clamp(-m[2][1], -1.f, 1.f));
  float y, z;
  if (std::abs(m[2][1]) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Near 90 degrees of pitch, yaw and roll turn about the same axis, so roll is set to 0 and yaw
    // takes both: (90, 50, 20) reads back as (90, 30, 0).
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.f;
  }
  Vec3 e = glm::degrees(Vec3(x, y, z));
  for (int i = 0; i < 3; ++i)
    if (e[i] < 0.f) e[i] += 360.f;
  return e;
}

Quat nlerpClamped(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  // q and -q are the same rotation; flipping the sign takes the shorter way round.
  Quat bb = glm::dot(a, b) < 0.f ? -b : b;
  return glm::normalize(Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                             a.z + (bb.z - a.z) * t));
}

Quat slerpClamped(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }

Quat lookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 f = glm::length(forward) < 1e-6f ? Vec3(0, 0, 1) : glm::normalize(forward);
  Vec3 r = glm::cross(up, f);
  // Looking straight along up leaves no sideways direction, so X stands in.
  if (glm::length(r) < 1e-6f) r = Vec3(1, 0, 0);
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.f / smoothTime;
  const float x = omega * dt;
  // Approximates exp(-x): smoothTime 0.2 and dt 0.1 give x = 1 and e = 0.368.
  const float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // True once the step reaches or passes the target from either side; it then lands exactly there
  // with no velocity.
  if ((target - current > 0.f) == (out > target)) {
    out = target;
    velocity = dt > 0.f ? (out - target) / dt : 0.f;
  }
  return out;
}

}  // namespace patrol
