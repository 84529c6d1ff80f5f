#pragma once
// The test track's controller: picks the vehicle to drive (keys 1..9 and 0 for vehicles
// 0..9, "[" and "]" step through all of them; the driver can `call TestTrack.selectVehicle N`),
// names it on screen, quits on Escape, and marks the places the measuring tool drives: the
// start of the long straight (facing along it), the centre of the fixed-radius skidpad and the
// face of the straight barrier beside the wall lane.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Ui.h"

namespace patrol {

class TestTrack : public Component {
 public:
  Ref<GameObject> car;          // the object with the VehicleController
  Ref<GameObject> startLine;    // start of the straight, facing along it
  Ref<GameObject> skidpad;      // centre of the skidpad circle
  // On the road at the face of the straight barrier, facing along it, the barrier to its
  // right (+X): where the wall trials aim.
  Ref<GameObject> wall;
  float skidpadRadius = 50.f;   // metres, of the driving line
  float straightLength = 2800.f;  // metres from the start line to the end of the straight
  Ref<Text> vehicleLabel;       // "Vehicle 4 / 15: PATROL" (optional)

  void start() override;
  void update() override;
  void selectVehicle(int index);
};

}  // namespace patrol
