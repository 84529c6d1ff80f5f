/*
 * Takes the vehicle count from the vehicle table on each call.
 */
#include "state/Facts.h"

#include "platform/vehicle/VehicleTable.h"

namespace patrol::facts {

int vehicleCount() { return static_cast<int>(VehicleTable::get().size()); }

}  // namespace patrol::facts
