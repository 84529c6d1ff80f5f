#pragma once
// The controls page of the settings panel: the key and gamepad bindings the game drives with
// (input.json in the data folder), each driving direction remappable by pressing its row and
// then the new key, and a reset to the defaults. A change is saved at once.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/ui/Ui.h"

namespace patrol {

class ControlsPage : public Component {
 public:
  Ref<GameObject> panel;
  // One row per driving direction, in this order: steer left, steer right, accelerate, brake
  // and reverse. The key label sits on the row's button; the pad label names the stick or
  // trigger that also drives it.
  std::vector<Ref<Text>> keyLabels;
  std::vector<Ref<Text>> padLabels;
  Ref<Text> padButtons;  // the gamepad buttons and what they press
  Ref<AudioSource> click;

  int capturing = -1;  // the row waiting for its new key, -1 none

  void Show();
  void Hide();
  void Rebind(int row);
  void ResetDefaults();
  void update() override;
  void onDisable() override;

  // "Horizontal-", "Horizontal+", "Vertical+", "Vertical-" for rows 0 to 3; "" otherwise.
  static std::string direction(int row);

 private:
  std::int64_t captureFrame_ = -1;
  void refresh();
  void clickSound();
};

}  // namespace patrol
