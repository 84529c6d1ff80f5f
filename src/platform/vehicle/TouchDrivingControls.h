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
#include "platform/engine/Component.h"
#include "platform/engine/Input.h"
#include "platform/engine/Ref.h"

namespace patrol {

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
  GameObject* root() const { return root_.get(); }

  // Called by the input stage every frame (see the header comment).
  void feed(Input& in);

 private:
  void build();
  void release(Input& in);
  Ref<GameObject> root_;
  Ref<Button> left_, right_, gas_, brake_, boost_, auto_;
  Ref<Text> autoLabel_;
  bool fedH_ = false, fedV_ = false, fedBoost_ = false;
  float fedVValue_ = 0.f;  // the Vertical these controls wrote last
};

}  // namespace patrol
