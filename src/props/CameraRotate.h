#pragma once
// An orbit camera with an idle spin, run after each frame's other work: dragging the first
// pointer button orbits the target, the wheel (and middle button with left Alt and Ctrl)
// zooms, and after about 50 frames without a pointer the camera starts to drift around the
// target, speeding up gradually; a touch stops the drift at once. Its factors are per frame
// (0.02 each), not per second.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace patrol {

class CameraRotate : public Component {
 public:
  Ref<GameObject> targetObject;  // point orbited; "Cam Target" is made when missing
  Vec3 targetOffset{0.f};
  float averageDistance = 5.f;
  float maxDistance = 20.f, minDistance = 0.6f;
  float xSpeed = 200.f, ySpeed = 200.f;
  int yMinLimit = -80, yMaxLimit = 80;
  int zoomSpeed = 40;
  float zoomDampening = 5.f;
  float rotateOnOff = 1.f;  // idle threshold: 1 is 50 frames; 0 or less: no idle spin
  float xDeg = 0.f, yDeg = 0.f;
  float currentDistance = 0.f, desiredDistance = 0.f;
  Quat currentRotation{1.f, 0.f, 0.f, 0.f}, desiredRotation{1.f, 0.f, 0.f, 0.f}, rotation{1.f, 0.f, 0.f, 0.f};
  Vec3 position{0.f};
  float idleTimer = 0.f, idleSmooth = 0.f;

  void onEnable() override;
  void start() override;
  void lateUpdate() override;

 private:
  void init();
  void turnTowardsAngles(float blend);
};

}  // namespace patrol
