/*
 * After each update stage, writes the name and the position of the vehicle that the garage
 * controller has selected.
 */
#include "menus/GarageDisplay.h"

#include <cctype>

#include "menus/VehicleSelection.h"
#include "platform/content/Registry.h"

namespace patrol {

void GarageVehicleName::lateUpdate() {
  VehicleSelection* garage = VehicleSelection::instance.get();
  if (!garage) return;
  const int i = garage->activeObjectIdx;
  if (Text* t = label.get()) {
    // An index outside the names gives an empty label instead of the previous vehicle's name.
    std::string name = (i >= 0 && static_cast<size_t>(i) < names.size()) ? names[i] : std::string();
    if (upperCase)
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    t->text = name;
  }
  // The index counts from 0, so 2 of 15 vehicles reads "3 / 15". The total comes from the garage's
  // list, not from names.
  if (Text* t = counter.get()) t->text = std::to_string(i + 1) + " / " + std::to_string(garage->vehicleList.size());
}

PATROL_COMPONENT(GarageVehicleName) {
  t.field("names", &GarageVehicleName::names);
  t.field("label", &GarageVehicleName::label);
  t.field("counter", &GarageVehicleName::counter);
  t.field("upperCase", &GarageVehicleName::upperCase);
}

}  // namespace patrol
