#pragma once
// The driving read-outs of the gameplay HUD: speed in km/h with a dial bar, the gear, and the
// controls caption worded for the input device the player last used, and the cash this level
// run has earned (for the completion panel). Reads the vehicle package's current vehicle every
// frame; shows nothing without one. The "DRIVE!" caption goes once the car first moves. The respawn button looks (and is) switched off until the
// level run's first checkpoint, since it has nowhere to put the vehicle before one.
//
// It also serves the test track, where there is no gameplay controller: the speedometer and
// gear only.
#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Input.h"
#include "platform/ui/Ui.h"

namespace patrol {

class GameplayHud : public Component {
 public:
  Ref<Text> speedText;   // "87"
  Ref<Text> gearText;    // "3", "R", "N"
  Ref<Image> speedDial;  // fillAmount = speed / maxDialKmh
  Ref<Text> hintText;    // the controls caption (the same label a "disablecarbtn" zone hides)
  // The caption with its button. Shown only on courses that teach the controls (those with a
  // "disablecarbtn" zone, which hides the caption once the player is under way).
  Ref<GameObject> hintPanel;
  Ref<Text> rewardText;  // "+437": cash earned since the level started
  float maxDialKmh = 220.f;

  void start() override;
  // Before the frame's update, so a checkpoint collected since the last frame already makes
  // the respawn button (and its R key) live in this one.
  void fixedUpdate() override { respawnOnlyAfterACheckpoint(); }
  void update() override;
  // The caption that teaches the controls on a device.
  static std::string hintFor(InputDevice d);

 private:
  void showHintOnlyWhereTaught();
  void dropDriveCaptionOnceMoving();
  void respawnOnlyAfterACheckpoint();
  std::int32_t cashAtStart_ = 0;
  bool hintChecked_ = false;
  bool captionGone_ = false;
  bool respawnHeld_ = false;  // this HUD switched the respawn button off (no checkpoint yet)
};

}  // namespace patrol
