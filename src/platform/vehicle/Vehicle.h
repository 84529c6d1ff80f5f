#pragma once
// The vehicle package as the game relies on it: a raycast car per vehicle object, the
// process-wide current vehicle (the active one), engine and effect sounds gated on the
// settings key "Sound" reading 0 and the active scene being "FinalScene", and the chase camera.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace patrol {

class VehicleController : public Component {
 public:
  int vehicleIndex = 0;  // row of the vehicle table (content/vehicles.json)
  // Engine sound bounds: the engine tone's pitch moves between the pitch bounds with engine
  // speed; its volume never exceeds maxEngineVolume. All 0 silence the engine.
  float minEnginePitch = 0.75f, maxEnginePitch = 1.75f;
  float minEngineVolume = 0.05f, maxEngineVolume = 0.85f;
  void setEngineSoundBounds(float minPitch, float maxPitch, float minVolume, float maxVolume) {
    minEnginePitch = minPitch;
    maxEnginePitch = maxPitch;
    minEngineVolume = minVolume;
    maxEngineVolume = maxVolume;
  }

  // The vehicle the player drives: the most recently enabled active vehicle; nullptr if none.
  static VehicleController* current();
  // Re-creates the current vehicle's engine and effect sound sources; creates them only while
  // "Sound" reads 0 and the active scene is "FinalScene".
  static void recreateCurrentSounds();

  float speedKmh() const;
  int gear() const;
  bool kinematic() const;
};

// Follows the current vehicle. Switched off (setEnabled(false)) it leaves the camera where it is;
// switched back on it takes up following the current vehicle again.
class ChaseCamera : public Component {
 public:
  // Detaches the camera from any parent and forgets the vehicle and its body: it stops following.
  void dropTarget();
};

}  // namespace patrol
