#pragma once
// The controls page of the settings panel: the key and gamepad bindings the game drives with
// (input.json in the data folder). Every row is remapped by pressing its key box and then the
// new key; the actions' gamepad boxes take a new pad button the same way. A key or button
// bound to one row leaves any other. RESET DEFAULTS goes back to the game's bindings. A change
// is saved at once.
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
  // One row each, in this order: steer left, steer right, accelerate, brake and reverse
  // (the driving directions), boost, full brake, pause, respawn (the actions). The key label
  // sits on the row's key box; the pad label names the stick or trigger that drives a
  // direction, or sits on the gamepad box of an action.
  std::vector<Ref<Text>> keyLabels;
  std::vector<Ref<Text>> padLabels;
  Ref<AudioSource> click;

  int capturing = -1;       // the row waiting for its new key or button, -1 none
  bool capturingPad = false;  // waiting for a gamepad button rather than a key

  void Show();
  void Hide();
  void Rebind(int row);     // the row's key
  void RebindPad(int row);  // an action row's gamepad button
  void ResetDefaults();
  void update() override;
  void onDisable() override;

  // True while the page waits for a key, and on the frame a back key gave the wait up: the
  // back key is the page's, not the panel's.
  bool takesKeys() const;

  static constexpr int kRows = 8;
  // What a row binds: "Horizontal-", "Horizontal+", "Vertical+", "Vertical-", "Boost",
  // "Brake", "Pause", "Respawn"; "" for no row.
  static std::string target(int row);

 private:
  std::int64_t captureFrame_ = -1;
  std::int64_t endedFrame_ = -1;
  void capture(int row, bool pad);
  void refresh();
  void clickSound();
};

}  // namespace patrol
