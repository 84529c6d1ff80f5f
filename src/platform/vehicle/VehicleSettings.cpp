/*
 * Holds one process-wide settings object, built on the first call.
 */
#include "platform/vehicle/VehicleSettings.h"

namespace patrol {

VehicleSettings& vehicleSettings() {
  static VehicleSettings settings;
  return settings;
}

}  // namespace patrol
