/*
 * Turns pointer motion into two stored angles and a wanted distance, then moves the camera in two
 * smoothed stages. The distance eases first, the orbit point is built from the eased value, and
 * then each axis of the camera's position eases towards that point. The angles, distances and
 * smoothing speeds live in fields, so each frame carries on from the last. start() has to run
 * first, because it sets the distances that lateUpdate() works from.
 */
#include "props/CameraDefault.h"

#include <algorithm>
#include <cmath>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "props/Pointer.h"

namespace patrol {

namespace {
// Brings the angle within one turn of zero before limiting it: 725 becomes 365, then 5. Infinity
// is caught first because subtracting 360 from it changes nothing and the loop would not end.
float clampAngle(float a, float lo, float hi) {
  if (!std::isfinite(a)) return lo;
  while (a < -360.f) a += 360.f;
  while (a > 360.f) a -= 360.f;
  // std::clamp needs its low bound no higher than its high one, so a reversed pair collapses to
  // lo.
  return std::clamp(a, lo, std::max(lo, hi));
}
}  // namespace

void CameraDefault::start() {
  Distance = std::clamp(Distance, DistanceMin, std::max(DistanceMin, DistanceMax));
  // Taken after the clamp, so Reset() returns to a distance within the limits.
  startingDistance = Distance;
  Reset();
}

void CameraDefault::Reset() {
  mouseX = 0.f;
  mouseY = 10.f;
  Distance = desiredDistance = startingDistance;
}

void CameraDefault::lateUpdate() {
  GameObject* target = TargetLookAt.get();
  if (!target) return;
  const Input& in = Engine::get().input();
  if (in.getMouseButton(0)) {
    mouseX += pointer::dx() * X_MouseSensitivity;
    mouseY -= pointer::dy() * Y_MouseSensitivity;
  }
  mouseY = clampAngle(mouseY, Y_MinLimit, Y_MaxLimit);
  const float wheel = pointer::scroll();
  // Small wheel noise is ignored. The step counts from the eased Distance, not the earlier goal:
  // at 5 with sensitivity 5, a wheel value of 0.1 asks for 4.5.
  if (wheel < -0.01f || wheel > 0.01f)
    desiredDistance = std::clamp(Distance - wheel * MouseWheelSensitivity, DistanceMin, std::max(DistanceMin, DistanceMax));

  const float dt = Engine::get().time().deltaTime;
  Distance = smoothDamp(Distance, desiredDistance, velocityDistance, DistanceSmooth, dt);
  // With both angles at zero the camera sits Distance behind the target on the Z axis; pitch and
  // yaw swing that offset around it.
  desiredPosition = target->position() + quatFromEuler(Vec3(mouseY, mouseX, 0.f)) * Vec3(0.f, 0.f, -Distance);

  position.x = smoothDamp(position.x, desiredPosition.x, velX, X_Smooth, dt);
  position.y = smoothDamp(position.y, desiredPosition.y, velY, Y_Smooth, dt);
  position.z = smoothDamp(position.z, desiredPosition.z, velZ, X_Smooth, dt);
  GameObject* cam = gameObject();
  cam->setPosition(position);
  const Vec3 look = target->position() - position;
  // When camera and target nearly coincide there is no direction to look in, so the last rotation
  // stays.
  if (glm::dot(look, look) > 1e-8f) cam->setRotation(lookRotation(look));
}

PATROL_COMPONENT(CameraDefault) {
  t.field("TargetLookAt", &CameraDefault::TargetLookAt);
  t.field("Distance", &CameraDefault::Distance);
  t.field("DistanceMin", &CameraDefault::DistanceMin);
  t.field("DistanceMax", &CameraDefault::DistanceMax);
  t.field("mouseX", &CameraDefault::mouseX);
  t.field("mouseY", &CameraDefault::mouseY);
  t.field("startingDistance", &CameraDefault::startingDistance);
  t.field("desiredDistance", &CameraDefault::desiredDistance);
  t.field("X_MouseSensitivity", &CameraDefault::X_MouseSensitivity);
  t.field("Y_MouseSensitivity", &CameraDefault::Y_MouseSensitivity);
  t.field("MouseWheelSensitivity", &CameraDefault::MouseWheelSensitivity);
  t.field("Y_MinLimit", &CameraDefault::Y_MinLimit);
  t.field("Y_MaxLimit", &CameraDefault::Y_MaxLimit);
  t.field("DistanceSmooth", &CameraDefault::DistanceSmooth);
  t.field("velocityDistance", &CameraDefault::velocityDistance);
  t.field("desiredPosition", &CameraDefault::desiredPosition);
  t.field("X_Smooth", &CameraDefault::X_Smooth);
  t.field("Y_Smooth", &CameraDefault::Y_Smooth);
  t.field("velX", &CameraDefault::velX);
  t.field("velY", &CameraDefault::velY);
  t.field("velZ", &CameraDefault::velZ);
  t.field("position", &CameraDefault::position);
}

}  // namespace patrol
