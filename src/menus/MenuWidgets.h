#pragma once
// Small scene helpers of the menu screens: showing and hiding a panel from a button, the back
// key (escape, and the phone's back button), and a mode's progress label.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/Ui.h"

namespace patrol {

// Shows or hides its target from a button binding (a sub-panel with no controller operation).
class PanelSwitch : public Component {
 public:
  Ref<GameObject> target;
  void Show();
  void Hide();
  void Toggle();
};

// The back key: on "escape" (the phone's back button arrives as "ac back"), clicks the first of
// its buttons that is on screen and interactable, so back follows the open panel. Input stage
// values, read in update.
class BackKey : public Component {
 public:
  std::vector<Ref<Button>> buttons;
  void update() override;
};

// "N / 10" levels completed in a mode, from the progress key, every frame.
class ModeProgress : public Component {
 public:
  int mode = 1;
  Ref<Text> label;
  Ref<Image> bar;  // fill: completed / 10
  void update() override;
};

}  // namespace patrol
