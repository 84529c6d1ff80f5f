#pragma once
// Presentation helpers of the garage showroom; they read the garage's state and never write it.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/Ui.h"

namespace patrol {

// Shows the current garage vehicle's name (from the vehicle table) in a label, after update.
class GarageVehicleName : public Component {
 public:
  std::vector<std::string> names;
  Ref<Text> label;
  Ref<Text> counter;  // "3 / 15"
  bool upperCase = true;

  void lateUpdate() override;
};

}  // namespace patrol
