/*
 * Keeps a target rotation as two angles and a target distance, and moves the real rotation and
 * distance a fraction of the way there each frame. init() derives this state from the camera's
 * pose; lateUpdate() then picks one of three modes (button zoom, drag or idle), applies the wheel
 * in all of them, and places the camera from the blended rotation and distance. The rotation must
 * be blended before the position is computed, since the position lies back along it.
 */
#include "props/CameraRotate.h"

#include <cmath>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "props/Pointer.h"

namespace patrol {

namespace {
float angleBetween(const Vec3& a, const Vec3& b) {  // degrees, 0..180
  // Rounding can push the dot product of unit vectors just past 1, where acos gives NaN, hence the
  // clamp below.
  const float d = glm::dot(glm::normalize(a), glm::normalize(b));
  return glm::degrees(std::acos(std::clamp(d, -1.f, 1.f)));
}
}  // namespace

void CameraRotate::onEnable() {
  if (started_) init();  // the first enable comes before start(), which does it
}

void CameraRotate::start() { init(); }

// Runs at start and again on each later enable, so orbiting resumes from the pose the camera has
// at that moment.
void CameraRotate::init() {
  GameObject* cam = gameObject();
  if (!targetObject) {
    GameObject* t = Engine::get().createObject("Cam Target");
    // The new target lies straight ahead at the orbit distance, so with no offset the camera keeps
    // its place: at the origin facing +Z with distance 5, the target is at (0, 0, 5).
    t->setPosition(cam->position() + forwardOf(cam->rotation()) * averageDistance);
    targetObject.reset(t);
  }
  currentDistance = desiredDistance = averageDistance;
  rotation = currentRotation = desiredRotation = cam->rotation();
  xDeg = angleBetween(Vec3(1, 0, 0), rightOf(cam->rotation()));
  yDeg = angleBetween(Vec3(0, 1, 0), upOf(cam->rotation()));
  position = targetObject->position() - (rotation * Vec3(0, 0, 1) * currentDistance + targetOffset);
}

// Blends from the object's present rotation and leaves the result in `rotation`, which
// lateUpdate() uses for the position. With zoomDampening 5 a drag covers 0.1 of the way per frame
// and the idle branch 0.2.
void CameraRotate::turnTowardsAngles(float blend) {
  desiredRotation = quatFromEuler(Vec3(yDeg, xDeg, 0.f));
  currentRotation = gameObject()->rotation();
  rotation = nlerpClamped(currentRotation, desiredRotation, blend);
  gameObject()->setRotation(rotation);
}

void CameraRotate::lateUpdate() {
  const Input& in = Engine::get().input();
  GameObject* target = targetObject.get();
  if (!target) return;  // the target was destroyed
  // Tested first, so this chord wins over a drag. It leaves the angles and the idle timer as they
  // are.
  if (in.getMouseButton(2) && in.getKey("left alt") && in.getKey("left ctrl")) {
    // The step grows with the distance: at zoomSpeed 40 one pointer unit changes it by a tenth.
    desiredDistance -= 0.02f * 0.125f * static_cast<float>(zoomSpeed) * pointer::dy() * std::abs(desiredDistance);
  } else if (in.getMouseButton(0)) {
    xDeg += pointer::dx() * xSpeed * 0.02f;
    yDeg -= pointer::dy() * ySpeed * 0.02f;
    yDeg = pointer::clampAngleOnce(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    turnTowardsAngles(0.02f * zoomDampening);
    idleTimer = 0.f;
    idleSmooth = 0.f;
  } else {
    idleTimer += 0.02f;
    if (idleTimer > rotateOnOff && rotateOnOff > 0.f) {
      // Grows from 0 by 0.0001 on the first idle step, then a little faster each frame, up to 1.
      // At xSpeed 200 that limit turns the goal 0.2 degrees a frame.
      idleSmooth = clamp01(idleSmooth + (idleSmooth + 0.02f) * 0.005f);
      xDeg += idleSmooth * xSpeed * 0.001f;
    }
    yDeg = pointer::clampAngleOnce(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    // Also runs before the drift begins, so a released drag still glides to its angles.
    turnTowardsAngles(2.f * 0.02f * zoomDampening);
  }
  desiredDistance -= pointer::scroll() * 0.02f * static_cast<float>(zoomSpeed) * std::abs(desiredDistance);
  // Limits the sum of both zoom inputs, so it has to follow them.
  desiredDistance = std::clamp(desiredDistance, minDistance, std::max(minDistance, maxDistance));
  // Closes a tenth of the gap per frame at zoomDampening 5; clamp01 stops large values from
  // overshooting.
  currentDistance += (desiredDistance - currentDistance) * clamp01(0.02f * zoomDampening);
  position = target->position() - (rotation * Vec3(0, 0, 1) * currentDistance + targetOffset);
  gameObject()->setPosition(position);
}

PATROL_COMPONENT(CameraRotate) {
  t.field("targetObject", &CameraRotate::targetObject);
  t.field("targetOffset", &CameraRotate::targetOffset);
  t.field("averageDistance", &CameraRotate::averageDistance);
  t.field("maxDistance", &CameraRotate::maxDistance);
  t.field("minDistance", &CameraRotate::minDistance);
  t.field("xSpeed", &CameraRotate::xSpeed);
  t.field("ySpeed", &CameraRotate::ySpeed);
  t.field("yMinLimit", &CameraRotate::yMinLimit);
  t.field("yMaxLimit", &CameraRotate::yMaxLimit);
  t.field("zoomSpeed", &CameraRotate::zoomSpeed);
  t.field("zoomDampening", &CameraRotate::zoomDampening);
  t.field("rotateOnOff", &CameraRotate::rotateOnOff);
  t.field("xDeg", &CameraRotate::xDeg);
  t.field("yDeg", &CameraRotate::yDeg);
  t.field("currentDistance", &CameraRotate::currentDistance);
  t.field("desiredDistance", &CameraRotate::desiredDistance);
  t.field("currentRotation", &CameraRotate::currentRotation);
  t.field("desiredRotation", &CameraRotate::desiredRotation);
  t.field("rotation", &CameraRotate::rotation);
  t.field("position", &CameraRotate::position);
  t.field("idleTimer", &CameraRotate::idleTimer);
  t.field("idleSmooth", &CameraRotate::idleSmooth);
}

}  // namespace patrol
