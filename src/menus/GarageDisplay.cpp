#include "menus/GarageDisplay.h"

#include <algorithm>
#include <cctype>

#include "menus/VehicleSelection.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"

namespace patrol {

void StatBar::start() {
  Image* own = gameObject()->getComponent<Image>();
  if (own && source) own->fillAmount = 0.f;  // sweep up from empty when the garage opens
}

void StatBar::lateUpdate() {
  Image* own = gameObject()->getComponent<Image>();
  Image* src = source.get();
  if (!own || !src) return;
  const float target = std::clamp(src->fillAmount, 0.f, 1.f);
  const float stepSize = rate * Engine::get().time().unscaledDeltaTime;
  if (std::abs(target - own->fillAmount) <= stepSize)
    own->fillAmount = target;
  else
    own->fillAmount += target > own->fillAmount ? stepSize : -stepSize;
}

void GarageVehicleName::lateUpdate() {
  VehicleSelection* garage = VehicleSelection::instance.get();
  if (!garage) return;
  const int i = garage->activeObjectIdx;
  if (Text* t = label.get()) {
    std::string name = (i >= 0 && static_cast<size_t>(i) < names.size()) ? names[i] : std::string();
    if (upperCase)
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    t->text = name;
  }
  if (Text* t = counter.get()) t->text = std::to_string(i + 1) + " / " + std::to_string(garage->vehicleList.size());
}

PATROL_COMPONENT(StatBar) {
  t.field("source", &StatBar::source);
  t.field("rate", &StatBar::rate);
}

PATROL_COMPONENT(GarageVehicleName) {
  t.field("names", &GarageVehicleName::names);
  t.field("label", &GarageVehicleName::label);
  t.field("counter", &GarageVehicleName::counter);
  t.field("upperCase", &GarageVehicleName::upperCase);
}

}  // namespace patrol
