#pragma once
// Mode and level selection ("LevelSelection"): five modes, each opened by progress, with ten
// levels each unlocked up to the highest completed plus one; the one-time bonus popup of a
// finished mode; a level button records the choice in the hand-over statics and starts the
// loading screen into "FinalScene".
#include <array>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/ui/Ui.h"
#include "state/Facts.h"
#include "state/Handover.h"

namespace patrol {

class LevelSelection : public Component, public LevelSelectionStatics {
 public:
  // The live controller, or none once its scene has unloaded.
  static inline Ref<LevelSelection> instance;

  Ref<GameObject> LoadingPanel;  // carries the loading screen; activating it starts the count
  Ref<GameObject> watchVideoPanel;
  Ref<AudioSource> soundAudioSource;  // the click; its object is active only while sound is on
  Ref<AudioSource> musicAudioSource;
  Ref<GameObject> PlayButton;                // no operation reads it
  std::vector<Ref<GameObject>> lockLevels;  // no operation reads it
  // Per mode, the lock overlay of each level button (element j: level j+1); each overlay is a
  // child of its level button.
  // Element m-1 is field "Mode{m}LockLevels".
  std::array<std::vector<Ref<GameObject>>, facts::kModes> ModeLockLevels;
  Ref<Text> earning;
  Ref<GameObject> levelselectionContentSlide;  // no operation reads it
  std::vector<Ref<Button>> alllevelsbtns;      // buttons whose image selectedLevelImg switches
  SpriteRef selectedImage;
  SpriteRef orgImage;
  Ref<GameObject> modeselecitonpanel;
  std::array<Ref<GameObject>, facts::kModes> levelselectionpanel;  // element m-1: "levelselectionpanel{m}"
  Ref<Text> showMessageUnlockLevels;
  // The lock on each mode's card, element m-1: "lvl{m}modelockimage" (the first mode has none).
  std::array<Ref<GameObject>, facts::kModes> lvlmodelockimage;
  Ref<GameObject> showModeUnlockReward;

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  void modeSelectionPanel(int modeVal);
  void levelSelected(int levelNumber);
  void levelbackButton();
  void BacktoGarageScene();
  void moveToGamePlay();
  void Locked();
  void showWatchVideoPanel();
  // Closes the offer panel (the scene's close button).
  void closeWatchVideoPanel();
  void watchRewardVideo();
  void ShowInter();
  void unlockLevel() {}
  void rewardedVideoButtonAds() {}
  void noButtonads() {}
  void selectedLevelImg();
  void hideUnlockReward();
  void showHideMessageText();
  void checkSettings();
  void lockingUnlockingLevels();
  void BtnClickSound();

  void adsbtnClicked(std::string abc);
  void openPromoLinkA();
  void openPromoLinkB();

  // Mode (1..5) and level (1..10) of a level button: the parent of one of the lock overlays.
  bool levelOfButton(const GameObject* button, int& mode, int& level);

 private:
  const Ref<GameObject>& levelPanel(int mode) const;
  std::vector<Ref<GameObject>>* lockOverlays(int mode);
  // Index 1..5 of the first active level panel, 0 for none.
  int activeLevelPanel() const;
  bool loading() const;
  // Shows the bonus popup once for a pending key (1 -> 2). True when it fired.
  bool pendingPopup(const std::string& key);
  std::string lastDiagnostic_;
};

}  // namespace patrol
