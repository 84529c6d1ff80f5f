#pragma once
// The keyboard flight demo of an aerobatic plane (desktop keyboards): while the propeller
// runs the plane flies along its own forward axis; the arrow keys pitch and roll it, "a" and
// "d" yaw it, the control surfaces deflect with the keys and swing back when released, and
// "s" switches the smoke trail.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace patrol {

class EdgePlaneControl : public Component {
 public:
  bool propRunning = true;
  bool smokeIsOn = false;
  Ref<GameObject> propOff, propOn, smoke;
  Ref<GameObject> WingFR, WingFL, WingBR, WingBL, tail, plane;
  // Deflections from neutral, degrees (written by the demo; automation reads them).
  float elevatorAngle = 0.f;  // WingBR and WingBL about X ("up", "down")
  float aileronAngle = 0.f;   // WingFR about X, WingFL the opposite way ("left", "right")
  float rudderAngle = 0.f;    // tail about Y ("a", "d")

  static constexpr float kStop = 38.f;          // deflection limit either side, degrees
  static constexpr float kSurfaceRate = 100.f;  // degrees a second, out and back
  static constexpr float kTurnRate = 200.f;     // the plane's turn, degrees a second
  static constexpr float kSpeed = 40.f;         // metres a second along its forward axis

  void start() override;
  void update() override;

 private:
  void runPropeller(float dt);
  void fly(float dt);
  void poseSurfaces();
  Quat neutral_[5];  // WingFR, WingFL, WingBR, WingBL, tail, as authored
};

}  // namespace patrol
