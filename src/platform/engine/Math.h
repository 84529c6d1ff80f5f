#pragma once
// Vector and rotation types of the engine layer. Positions are metres, angles degrees
// where a function says "Euler", rotations otherwise unit quaternions.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace patrol {

inline constexpr float kPi = 3.14159265358979f;

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Euler angles in degrees, applied Z, then X, then Y (yaw outermost), like most game editors.
Quat quatFromEuler(const Vec3& degrees);
Vec3 eulerFromQuat(const Quat& q);

inline Vec3 forwardOf(const Quat& q) { return q * Vec3(0, 0, 1); }
inline Vec3 upOf(const Quat& q) { return q * Vec3(0, 1, 0); }
inline Vec3 rightOf(const Quat& q) { return q * Vec3(1, 0, 0); }

inline float clamp01(float t) { return t < 0.f ? 0.f : (t > 1.f ? 1.f : t); }
inline Vec3 lerpClamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
Quat nlerpClamped(const Quat& a, const Quat& b, float t);
Quat slerpClamped(const Quat& a, const Quat& b, float t);
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Smoothing towards a target with a critically damped spring (game-time seconds).
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

}  // namespace patrol
