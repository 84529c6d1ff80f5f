#pragma once
// A pointer-driven orbit camera, run after each frame's other work: dragging the first
// pointer button orbits `TargetLookAt`, the wheel zooms between the distance limits, and
// the camera glides (smoothed, game time) to its orbit position and looks at the target.
// Without a target it does nothing.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace patrol {

class CameraDefault : public Component {
 public:
  Ref<GameObject> TargetLookAt;
  float Distance = 5.f;
  float DistanceMin = 3.f, DistanceMax = 10.f;
  float mouseX = 0.f, mouseY = 0.f;
  float startingDistance = 0.f, desiredDistance = 0.f;
  float X_MouseSensitivity = 5.f, Y_MouseSensitivity = 5.f, MouseWheelSensitivity = 5.f;
  float Y_MinLimit = -40.f, Y_MaxLimit = 80.f;
  float DistanceSmooth = 0.05f;
  float velocityDistance = 0.f;
  Vec3 desiredPosition{0.f};
  float X_Smooth = 0.05f, Y_Smooth = 0.1f;
  float velX = 0.f, velY = 0.f, velZ = 0.f;
  Vec3 position{0.f};

  void start() override;
  void lateUpdate() override;

 private:
  void Reset();
};

}  // namespace patrol
