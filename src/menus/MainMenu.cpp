/*
 * Runs the main menu: it moves between the menu, settings and exit panels, leads on to the garage
 * and keeps the sound and music switches. Each switch has three parts that must agree: a saved key
 * (0 on, 1 off), a pair of glows (element 0 for on, 1 for off) and an audio object that is active
 * while the switch is on. CheckSettings brings glows and objects in line with the keys at start,
 * and the switch handlers keep them so afterwards. Turning sound off is the one delayed step, done
 * by a routine that turning it on cancels.
 */
#include "menus/MainMenu.h"

#include "menus/MenuCommon.h"
#include "menus/Promotions.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "state/Keys.h"
#include "state/Scenes.h"

namespace patrol {

using namespace menus;

namespace {
// Element i of a highlight pair; null when the scene gave fewer.
const Ref<GameObject>& at(const std::vector<Ref<GameObject>>& v, size_t i) {
  // Static because the function returns a reference, which must outlive the call.
  static const Ref<GameObject> none;
  return i < v.size() ? v[i] : none;
}
void deactivateAll(const std::vector<Ref<GameObject>>& v) {
  for (auto& r : v) setActive(r, false);
}
}  // namespace

// ---------------------------------------------------------------- scene start and frame

void MainMenu::awake() { instance.reset(this); }

// A menu that has already taken over instance is left alone.
void MainMenu::onDestroy() {
  if (instance.get() == this) instance.reset();
}

void MainMenu::start() {
  // Set again after awake, so this menu is the registered one even if another awoke in between.
  instance.reset(this);
  banners(false, true, false, false, false, false, false);
  rectangles(false, false, false, false, false);
  // The time scale belongs to the engine and carries over between scenes, so a paused or slowed
  // scene must not leave the menu that way.
  Engine::get().time().timeScale = 1.f;
  CheckSettings();
}

void MainMenu::update() {
  if (isActive(earning)) showNumber(earning, readInt(keys::TotalEarning));
}

// Both glows go dark first, then the one for the saved value is lit. A value other than 0 or 1
// lights neither and leaves the audio object as it is.
void MainMenu::CheckSettings() {
  deactivateAll(soundsGlow);
  const std::int32_t sound = readInt(keys::Sound);
  if (sound == 0) {
    setActive(at(soundsGlow, 0), true);
    setActive(soundAudioSource, true);
    debugLine("BG Sound ON");
    // Restores the listener volume that another scene may have lowered.
    Engine::get().listenerVolume = 1.f;
  } else if (sound == 1) {
    setActive(at(soundsGlow, 1), true);
    setActive(soundAudioSource, false);
    debugLine("BG Sound OFF");
  }
  deactivateAll(musicglow);
  const std::int32_t music = readInt(keys::Music);
  if (music == 0) {
    setActive(at(musicglow, 0), true);
    setActive(musicAudioSource, true);
    debugLine("BG Music oN");
  } else if (music == 1) {
    setActive(at(musicglow, 1), true);
    setActive(musicAudioSource, false);
    debugLine("BG MUSIC oFF");
  }
}

// ---------------------------------------------------------------- play, click

void MainMenu::Play() {
  BtnClickSound();
  Engine::get().loadScene(scenes::Garage);
}

void MainMenu::loadscene() { Engine::get().loadScene(scenes::Garage); }

// Makes no test of the Sound key here, unlike the same method in level selection.
void MainMenu::BtnClickSound() { play(btnClick); }

// ---------------------------------------------------------------- sound and music switches

Routine MainMenu::wait() {
  // Leaves 0.2 s for the click that SoundOff has just started before the sound object goes
  // inactive.
  co_await WaitForSeconds{0.2f};
  // The routine forgets its own id as it ends, so cancelWait does not try to stop one that has
  // finished.
  waitId_ = 0;
  setActive(soundAudioSource, false);
}

// Dropping the earlier wait first keeps at most one pending; two quick presses restart the 0.2 s.
void MainMenu::startWait() {
  cancelWait();
  waitId_ = startRoutine(wait());
}

// Turning sound back on within the 0.2 s drops the pending silence, so the sound object never
// ends inactive while "Sound" reads 0.
void MainMenu::cancelWait() {
  if (waitId_ != 0) stopRoutine(waitId_);
  waitId_ = 0;
}

// The pending silence is cancelled before anything else, and the click comes last, once the sound
// object is active again.
void MainMenu::SoundOn() {
  cancelWait();
  setActive(at(soundsGlow, 0), true);
  setActive(at(soundsGlow, 1), false);
  setActive(soundAudioSource, true);
  writeInt(keys::Sound, 0);
  BtnClickSound();
}

// Order reversed from SoundOn: the click starts while sound is still on, and the object is
// silenced only by the delayed wait.
void MainMenu::SoundOff() {
  BtnClickSound();
  setActive(at(soundsGlow, 0), false);
  setActive(at(soundsGlow, 1), true);
  writeInt(keys::Sound, 1);
  startWait();
}

// Does the work of SoundOn and SoundOff with the key's value as the argument: 0 is on, 1 is off.
// The number is written unchanged to the key.
void MainMenu::SetSound(int _index) {
  deactivateAll(soundsGlow);
  if (_index == 1) {
    BtnClickSound();
    setActive(at(soundsGlow, 0), false);
    setActive(at(soundsGlow, 1), true);
    startWait();
  } else if (_index == 0) {
    cancelWait();
    setActive(at(soundsGlow, 0), true);
    setActive(at(soundsGlow, 1), false);
    setActive(soundAudioSource, true);
    BtnClickSound();
  }
  writeInt(keys::Sound, _index);
}

void MainMenu::MusicOn() {
  BtnClickSound();
  setActive(at(musicglow, 0), true);
  setActive(at(musicglow, 1), false);
  setActive(musicAudioSource, true);
  debugLine("Music ON");
  writeInt(keys::Music, 0);
}

// Takes effect at once, with no delay as for sound, since the click does not depend on the music
// object.
void MainMenu::MusicOff() {
  BtnClickSound();
  setActive(at(musicglow, 0), false);
  setActive(at(musicglow, 1), true);
  setActive(musicAudioSource, false);
  debugLine("Music OF");
  writeInt(keys::Music, 1);
}

// ---------------------------------------------------------------- panels

void MainMenu::SettingPanelShow() {
  BtnClickSound();
  setActive(mainmenupanel, false);
  setActive(settingsPanel, true);
  // The settings and exit panels trade the menu's banner for a rectangle; closeSettingPanel and No
  // switch them back, so each pair of calls must stay matched.
  banners(false, false, false, false, false, false, false);
  rectangles(true, false, false, false, false);
  showAdMobInterstitalReel();
}

void MainMenu::closeSettingPanel() {
  setActive(mainmenupanel, true);
  setActive(settingsPanel, false);
  BtnClickSound();
  banners(false, true, false, false, false, false, false);
  rectangles(false, false, false, false, false);
}

void MainMenu::exit() {
  BtnClickSound();
  // The menu panel gives way to the exit panel, and No reverses the swap. Nothing quits until Yes.
  setActive(mainmenupanel, false);
  setActive(exitPanel, true);
  banners(false, false, false, false, false, false, false);
  rectangles(true, false, false, false, false);
  showAdMobInterstitalReel();
}

void MainMenu::No() {
  BtnClickSound();
  setActive(mainmenupanel, true);
  setActive(exitPanel, false);
  banners(false, true, false, false, false, false, false);
  rectangles(false, false, false, false, false);
}

void MainMenu::Yes() {
  BtnClickSound();
  // Only asks the engine to quit; this method does not end the program itself.
  Engine::get().requestQuit();
}

// Hides the menu beneath the offer; closeWatchVideoPanel must bring it back.
void MainMenu::showWatchVideoPanel() {
  setActive(mainmenupanel, false);
  setActive(watchVideoPanel, true);
}

void MainMenu::closeWatchVideoPanel() {
  BtnClickSound();
  setActive(watchVideoPanel, false);
  setActive(mainmenupanel, true);
}

// No reward selector is raised here: the reward is whatever the ad service finds pending.
void MainMenu::watchRewardVideo() { ShowRewardedReelADS(); }

// ---------------------------------------------------------------- links

void MainMenu::adsbtnClicked(std::string abc) {
  // This one key is a panel command rather than a promotion: it closes the ads panel and shows the
  // exit panel, and must return before the lookup below.
  if (abc == "closeadspanel") {
    setActive(adsPanel, false);
    setActive(exitPanel, true);
    return;
  }
  promotions::openKey(promotions::Table::Shared, abc);
}

void MainMenu::openPromoLinkA() { promotions::openPromoA(); }
void MainMenu::openPromoLinkB() { promotions::openPromoB(); }

void MainMenu::rateUs() {
  BtnClickSound();
  promotions::openRatePage();
}

void MainMenu::moreApps() {
  BtnClickSound();
  promotions::openDeveloperPage();
}

void MainMenu::privacy_policy() { BtnClickSound(); }

// The names here are strings apart from the C++ members, so renaming a member does not rename its
// entry.
PATROL_COMPONENT(MainMenu) {
  t.field("btnClick", &MainMenu::btnClick);
  t.field("musicglow", &MainMenu::musicglow);
  t.field("soundsGlow", &MainMenu::soundsGlow);
  t.field("soundAudioSource", &MainMenu::soundAudioSource);
  t.field("musicAudioSource", &MainMenu::musicAudioSource);
  t.field("settingsPanel", &MainMenu::settingsPanel);
  t.field("loading", &MainMenu::loading);
  t.field("exitPanel", &MainMenu::exitPanel);
  t.field("watchVideoPanel", &MainMenu::watchVideoPanel);
  t.field("adsPanel", &MainMenu::adsPanel);
  t.field("mainmenupanel", &MainMenu::mainmenupanel);
  t.field("earning", &MainMenu::earning);
  t.op("Play", &MainMenu::Play);
  t.op("loadscene", &MainMenu::loadscene);
  t.op("SettingPanelShow", &MainMenu::SettingPanelShow);
  t.op("closeSettingPanel", &MainMenu::closeSettingPanel);
  t.op("SoundOn", &MainMenu::SoundOn);
  t.op("SoundOff", &MainMenu::SoundOff);
  t.op("MusicOn", &MainMenu::MusicOn);
  t.op("MusicOff", &MainMenu::MusicOff);
  t.op("SetSound", &MainMenu::SetSound);
  t.op("exit", &MainMenu::exit);
  t.op("Yes", &MainMenu::Yes);
  t.op("No", &MainMenu::No);
  t.op("showWatchVideoPanel", &MainMenu::showWatchVideoPanel);
  t.op("closeWatchVideoPanel", &MainMenu::closeWatchVideoPanel);
  t.op("watchRewardVideo", &MainMenu::watchRewardVideo);
  t.op("rewardedVideoButtonAds", &MainMenu::rewardedVideoButtonAds);
  t.op("noButtonads", &MainMenu::noButtonads);
  t.op("BtnClickSound", &MainMenu::BtnClickSound);
  t.op("CheckSettings", &MainMenu::CheckSettings);
  t.op("adsbtnClicked", &MainMenu::adsbtnClicked);
  t.op("openPromoLinkA", &MainMenu::openPromoLinkA);
  t.op("openPromoLinkB", &MainMenu::openPromoLinkB);
  t.op("rateUs", &MainMenu::rateUs);
  t.op("moreApps", &MainMenu::moreApps);
  t.op("privacy_policy", &MainMenu::privacy_policy);
}

}  // namespace patrol
