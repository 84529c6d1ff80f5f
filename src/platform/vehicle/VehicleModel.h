#pragma once
// The look of a vehicle from its row of the vehicle table: low-poly parts (bevelled boxes and
// wedges for the body, a darker glass cabin, four wheels with lighter rims, head and tail
// lights; police cars a stripe and a flashing light bar) built as child objects with
// MeshRenderers when the component wakes. The garage showroom uses it alone; a vehicle's
// VehicleController builds one as its "Model" child when the scene gives none.
//
// Every child of the component's object is a part (a rebuild removes them all): give the
// model an object of its own. Children made (object-local, origin on the ground between the axles, +Z forward):
//   Body, Nose, Cabin, Screen, Roof, Bumper*, Light*, Stripe*, LightBar (police),
//   WheelFL / WheelFR / WheelRL / WheelRR (each a pivot at the wheel centre: Tyre, Rim, Spoke)
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace patrol {

class MeshRenderer;
struct VehicleBuild;

// Distance between the left and right wheel centres the model and the physics use (metres).
float wheelTrack(const VehicleBuild& v);

class VehicleModel : public Component {
 public:
  int index = 0;  // row of the vehicle table
  void awake() override;
  // Builds (again) for `index`; removes the parts of an earlier build at once.
  void rebuild();
  int builtIndex() const { return built_; }
  // The wheel pivot objects, front left, front right, rear left, rear right.
  GameObject* wheel(int i) const;

 private:
  int built_ = -1;
};

// Flashes the red and blue lamps of a light bar (children "LightRed" and "LightBlue") in game
// time, alternating `rate` times a second.
class LightBar : public Component {
 public:
  float rate = 3.f;
  bool flashing = true;
  void update() override;

 private:
  float clock_ = 0.f;
};

}  // namespace patrol
