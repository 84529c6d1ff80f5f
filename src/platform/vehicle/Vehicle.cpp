// The vehicle package: registration and the current vehicle.
#include "platform/vehicle/Vehicle.h"

#include <vector>

#include "platform/content/Registry.h"
#include "platform/engine/GameObject.h"

namespace patrol {

// Callers have to cope with null: the chase camera's lateUpdate then returns before moving
// anything, and the touch controls leave the boost button unlit.
VehicleController* VehicleController::current() { return nullptr; }
void VehicleController::recreateCurrentSounds() {}
float VehicleController::speedKmh() const { return 0.f; }
int VehicleController::gear() const { return 1; }
bool VehicleController::kinematic() const { return false; }

// A camera that is already a root is left alone, so calling this again changes nothing.
void ChaseCamera::dropTarget() {
  if (auto* o = gameObject(); o && o->parent()) o->setParent(nullptr);
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(VehicleController) {
  t.field("vehicleIndex", &VehicleController::vehicleIndex);
  // Registered one by one here, whereas setEngineSoundBounds sets all four together from code.
  t.field("minEnginePitch", &VehicleController::minEnginePitch);
  t.field("maxEnginePitch", &VehicleController::maxEnginePitch);
  t.field("minEngineVolume", &VehicleController::minEngineVolume);
  t.field("maxEngineVolume", &VehicleController::maxEngineVolume);
}

PATROL_COMPONENT(ChaseCamera) { t.op("dropTarget", &ChaseCamera::dropTarget); }
