#pragma once
// The main menu ("MainMenu"): the cash label, play (to the garage), the settings panel with
// the sound and music switches, the exit dialog, the rewarded-video offer and the promotion,
// rate, more-apps and privacy buttons.
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/ui/Ui.h"

namespace patrol {

class MainMenu : public Component {
 public:
  // The live main menu, or none once its scene has unloaded.
  static inline Ref<MainMenu> instance;

  Ref<AudioSource> btnClick;
  std::vector<Ref<GameObject>> musicglow;   // [0] marks "on", [1] marks "off"
  std::vector<Ref<GameObject>> soundsGlow;  // [0] marks "on", [1] marks "off"
  Ref<AudioSource> soundAudioSource;        // its object is active only while sound is on
  Ref<AudioSource> musicAudioSource;        // its object is active only while music is on
  Ref<GameObject> settingsPanel;
  Ref<GameObject> loading;  // no operation reads it
  Ref<GameObject> exitPanel;
  Ref<GameObject> watchVideoPanel;
  Ref<GameObject> adsPanel;  // promotion panel, closed back to the exit dialog
  Ref<GameObject> mainmenupanel;
  Ref<Text> earning;

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  void Play();
  void loadscene();
  void SettingPanelShow();
  void closeSettingPanel();
  void SoundOn();
  void SoundOff();
  void MusicOn();
  void MusicOff();
  void SetSound(int _index);
  void exit();
  void Yes();
  void No();
  void showWatchVideoPanel();
  // Closes the offer panel back to the main panel.
  void closeWatchVideoPanel();
  void watchRewardVideo();
  void rewardedVideoButtonAds() {}
  void noButtonads() {}
  void BtnClickSound();
  void CheckSettings();

  // Links (promotion keys, fixed promotions, rate, more apps, privacy).
  void adsbtnClicked(std::string abc);
  void openPromoLinkA();
  void openPromoLinkB();
  void rateUs();
  void moreApps();
  void privacy_policy();

 private:
  // Waits 0.2 s of game time, then silences the sound-effects object (lets the click finish).
  Routine wait();
  void startWait();
  void cancelWait();
  RoutineId waitId_ = 0;
};

}  // namespace patrol
