#pragma once
// On-screen driving controls for touch play: steer left and right (bottom left), accelerate,
// brake and boost (bottom right), sized for thumbs on the 1920x1080 reference canvas, and an
// AUTO switch for auto-accelerate (the setting "AutoAccelerate", 1 on), which drives the car
// on with any device until the player brakes or reverses. The buttons are built as children
// of a canvas object when the component wakes; the renderer's input layer sets their
// `pressed` flags, and each frame, right after the devices are polled (before the fixed
// steps), the held buttons feed the Input axes "Horizontal", "Vertical" and "Boost" through
// setDeviceAxis (a released button sets its axis back to 0 once). The steering and pedals are
// hidden while a gamepad is in use; the AUTO switch then shows only while it is on.
//
// Tilt steering (the setting named by VehicleSettings::tiltKey): the phone's orientation steers
// instead of the arrows, measured from how it was held when the level started (the first
// reading after the controls are enabled), with a neutral zone around that and a full lock that
// the sensitivity setting narrows. It only ever feeds "Horizontal": the pedals stay, and the
// brake stops the car as before. The steer arrows, a bound key, the driver's held axis or a
// gamepad (while it is the device in use, or its stick is off centre) steer instead of the tilt.
#include "platform/engine/Component.h"
#include "platform/engine/Input.h"
#include "platform/engine/Ref.h"

namespace patrol {

// Steering from a tilt: the wheel angle (tiltWheelDegrees) against the neutral one taken at the
// level's start, both in degrees, and the sensitivity 1..5 (out of range: clamped). -1..1.
float tiltSteer(float wheelDegrees, float neutralDegrees, int sensitivity);
inline constexpr float kTiltNeutralZoneDegrees = 3.f;
// Degrees from neutral that give full lock, per sensitivity 1..5.
inline constexpr float kTiltFullLockDegrees[5] = {40.f, 32.f, 25.f, 19.f, 14.f};

class Button;
class Text;

class TouchDrivingControls : public Component {
 public:
  Ref<GameObject> canvas;  // where the buttons go; none: this component's object
  bool hideWithGamepad = true;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;
  // The AUTO button: flips "AutoAccelerate".
  void ToggleAutoAccelerate();
  bool autoAccelerate() const;
  bool tiltSteering() const;  // the setting is on
  // The steer the tilt asked for this frame (-1..1; 0 when it is off, no reading has come, or
  // another device steers), and the neutral wheel angle it is measured from.
  float tiltSteerNow() const { return tiltNow_; }
  bool tiltCalibrated() const { return calibrated_; }
  float tiltNeutral() const { return neutral_; }
  GameObject* root() const { return root_.get(); }

  // Called by the input stage every frame (see the header comment).
  void feed(Input& in);

 private:
  void build();
  void release(Input& in);
  float tiltFor(const Input& in, bool otherSteers);
  Ref<GameObject> root_;
  Ref<Button> left_, right_, gas_, brake_, boost_, auto_;
  Ref<Text> autoLabel_;
  bool fedH_ = false, fedV_ = false, fedBoost_ = false;
  float fedVValue_ = 0.f;  // the Vertical these controls wrote last
  float fedHValue_ = 0.f;  // the Horizontal these controls wrote last
  bool calibrated_ = false;
  float neutral_ = 0.f, tiltNow_ = 0.f;
};

}  // namespace patrol
