#include "menus/LevelSelection.h"

#include "menus/MenuCommon.h"
#include "menus/Promotions.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/store/SettingsStore.h"
#include "state/Facts.h"
#include "state/Keys.h"
#include "state/Scenes.h"

namespace patrol {

using namespace menus;

// ---------------------------------------------------------------- scene start and frame

// Creation: every visit chooses a mode and a level anew.
void LevelSelection::awake() {
  instance.reset(this);
  Engine::get().time().timeScale = 1.f;
  // Next from the last level of a mode comes here straight from the completion, which muted
  // the game: the music and the clicks must be heard again.
  Engine::get().listenerVolume = 1.f;
  modeValue = 0;
  for (int m = 1; m <= facts::kModes; ++m) *levelOfMode(m) = 0;
  noOfLevelsCompleted = readInt(keys::LevelsCompleted);
}

void LevelSelection::onDestroy() {
  if (instance.get() == this) instance.reset();
}

void LevelSelection::start() {
  banners(false, false, false, false, true, false, false);
  rectangles(false, false, false, false, false);
  debugLine("Completed Levels --->>> " + std::to_string(noOfLevelsCompleted));
  checkSettings();
}

void LevelSelection::checkSettings() {
  applySwitch(soundAudioSource, keys::Sound, "", "");
  applySwitch(musicAudioSource, keys::Music, "", "");
}

bool LevelSelection::pendingPopup(const std::string& key) {
  if (readInt(key) != 1) return false;
  Engine::get().store().raiseInt(key, 2);
  setActive(showModeUnlockReward, true);
  invoke("hideUnlockReward", 3.f);
  return true;
}

void LevelSelection::update() {
  if (isActive(earning)) showNumber(earning, readInt(keys::TotalEarning));
  if (readInt(keys::Unlockmode(3)) == 1) {
    setActive(lvl3modelockimage, false);
    pendingPopup(keys::CashRewarded(2));
  }
  if (readInt(keys::Unlockmode(2)) == 1) {
    setActive(lvl2modelockimage, false);
    if (pendingPopup(keys::CashRewarded(1))) debugLine("unlock check...");
  }
  if (readInt(keys::Unlockmode(4)) == 1) {
    setActive(lvl4modelockimage, false);
    pendingPopup(keys::CashRewarded(3));
  }
  if (readInt(keys::Unlockmode(5)) == 1) {
    setActive(lvl5modelockimage, false);
    pendingPopup(keys::CashRewarded(4));
  }
  pendingPopup(keys::CashRewarded(5));
  // Progress diagnostic; written when it changes rather than every frame, to keep the log readable.
  const std::string diag = std::to_string(readInt(keys::LevelsCompletedMode(1))) + " : " + std::to_string(readInt(keys::Unlockmode(2)));
  if (diag != lastDiagnostic_) {
    lastDiagnostic_ = diag;
    debugLine(diag);
  }
}

// ---------------------------------------------------------------- panels

const Ref<GameObject>& LevelSelection::levelPanel(int mode) const {
  static const Ref<GameObject> none;
  switch (mode) {
    case 1: return levelselectionpanel1;
    case 2: return levelselectionpanel2;
    case 3: return levelselectionpanel3;
    case 4: return levelselectionpanel4;
    case 5: return levelselectionpanel5;
    default: return none;
  }
}

std::vector<Ref<GameObject>>* LevelSelection::lockOverlays(int mode) {
  switch (mode) {
    case 1: return &Mode1LockLevels;
    case 2: return &Mode2LockLevels;
    case 3: return &Mode3LockLevels;
    case 4: return &Mode4LockLevels;
    case 5: return &Mode5LockLevels;
    default: return nullptr;
  }
}

bool LevelSelection::levelOfButton(const GameObject* button, int& mode, int& level) {
  if (!button) return false;
  for (int m = 1; m <= facts::kModes; ++m) {
    const auto& overlays = *lockOverlays(m);
    for (size_t j = 0; j < overlays.size() && j < static_cast<size_t>(facts::kLevelsPerMode); ++j)
      if (const GameObject* o = overlays[j].get(); o && o->parent() == button) {
        mode = m;
        level = static_cast<int>(j) + 1;
        return true;
      }
  }
  return false;
}

int LevelSelection::activeLevelPanel() const {
  for (int m = 1; m <= facts::kModes; ++m)
    if (isActive(levelPanel(m))) return m;
  return 0;
}

void LevelSelection::modeSelectionPanel(int modeVal) {
  if (!facts::isMode(modeVal) || loading()) return;
  BtnClickSound();
  if (facts::mode(modeVal).lockMessage && readInt(keys::Unlockmode(modeVal)) != 1) {
    setActive(showMessageUnlockLevels, true);
    if (Text* t = showMessageUnlockLevels.get()) t->text = facts::mode(modeVal).lockMessage;
    invoke("showHideMessageText", 5.f);
    return;
  }
  modeValue = modeVal;
  setActive(modeselecitonpanel, false);
  setActive(levelPanel(modeVal), true);
  lockingUnlockingLevels();
}

// Unlocks levels 1 .. C+1 (at most 10) of the open mode; never locks.
void LevelSelection::lockingUnlockingLevels() {
  const int n = modeValue;
  if (!facts::isMode(n) || !isActive(levelPanel(n))) return;
  std::vector<Ref<GameObject>>* overlays = lockOverlays(n);
  const std::string key = keys::LevelsCompletedMode(n);
  for (int j = 0; j <= readInt(key) && j < facts::kLevelsPerMode; ++j) {
    if (static_cast<size_t>(j) >= overlays->size()) break;
    GameObject* overlay = (*overlays)[j].get();
    if (!overlay) continue;
    overlay->setActive(false);
    if (GameObject* button = overlay->parent())
      if (Button* b = button->getComponent<Button>()) b->interactable = true;
  }
}

// The loading screen is up: the level is chosen and the scene is on its way out, so the
// buttons under it (whatever reaches them) change nothing.
bool LevelSelection::loading() const { return isActive(LoadingPanel); }

void LevelSelection::levelSelected(int levelNumber) {
  if (loading()) return;
  if (std::int32_t* level = levelOfMode(activeLevelPanel())) *level = levelNumber;
  BtnClickSound();
  setActive(LoadingPanel, true);
  banners(false, false, false, false, false, false, false);
  rectangles(false, false, true, false, false);
}

void LevelSelection::levelbackButton() {
  if (loading()) return;
  if (const int m = activeLevelPanel()) {
    BtnClickSound();
    setActive(levelPanel(m), false);
    setActive(modeselecitonpanel, true);
    return;
  }
  if (isActive(modeselecitonpanel)) {
    BtnClickSound();
    setActive(modeselecitonpanel, false);
    Engine::get().loadScene(scenes::Garage);
  }
}

void LevelSelection::BacktoGarageScene() {
  if (loading()) return;
  BtnClickSound();
  Engine::get().loadScene(scenes::Garage);
}

void LevelSelection::moveToGamePlay() {
  if (loading()) return;
  BtnClickSound();
  setActive(LoadingPanel, true);
}

void LevelSelection::Locked() { BtnClickSound(); }

void LevelSelection::showWatchVideoPanel() { setActive(watchVideoPanel, true); }

void LevelSelection::closeWatchVideoPanel() {
  BtnClickSound();
  setActive(watchVideoPanel, false);
}

void LevelSelection::watchRewardVideo() { ShowRewardedReelADS(); }

void LevelSelection::ShowInter() { ShowInterstitail(); }

// Highlights the button of "selectedLevelNumber"; a number outside the buttons (it is 0 unless
// something outside the game wrote it) highlights none.
void LevelSelection::selectedLevelImg() {
  for (auto& b : alllevelsbtns)
    if (Button* btn = b.get())
      if (Image* img = btn->gameObject()->getComponent<Image>()) img->sprite = orgImage;
  const std::int32_t n = readInt(keys::selectedLevelNumber);
  if (n < 1 || static_cast<size_t>(n) > alllevelsbtns.size()) return;
  if (Button* btn = alllevelsbtns[n - 1].get())
    if (Image* img = btn->gameObject()->getComponent<Image>()) img->sprite = selectedImage;
}

void LevelSelection::hideUnlockReward() { setActive(showModeUnlockReward, false); }

void LevelSelection::showHideMessageText() { setActive(showMessageUnlockLevels, false); }

void LevelSelection::BtnClickSound() {
  if (readInt(keys::Sound) == 0) play(soundAudioSource);
}

// ---------------------------------------------------------------- links

void LevelSelection::adsbtnClicked(std::string abc) { promotions::openKey(promotions::Table::LevelSelection, abc); }
void LevelSelection::openPromoLinkA() { promotions::openPromoA(); }
void LevelSelection::openPromoLinkB() { promotions::openPromoB(); }

PATROL_COMPONENT(LevelSelection) {
  t.field("LoadingPanel", &LevelSelection::LoadingPanel);
  t.field("watchVideoPanel", &LevelSelection::watchVideoPanel);
  t.field("soundAudioSource", &LevelSelection::soundAudioSource);
  t.field("musicAudioSource", &LevelSelection::musicAudioSource);
  t.field("PlayButton", &LevelSelection::PlayButton);
  t.field("lockLevels", &LevelSelection::lockLevels);
  t.field("Mode1LockLevels", &LevelSelection::Mode1LockLevels);
  t.field("Mode2LockLevels", &LevelSelection::Mode2LockLevels);
  t.field("Mode3LockLevels", &LevelSelection::Mode3LockLevels);
  t.field("Mode4LockLevels", &LevelSelection::Mode4LockLevels);
  t.field("Mode5LockLevels", &LevelSelection::Mode5LockLevels);
  t.field("earning", &LevelSelection::earning);
  t.field("levelselectionContentSlide", &LevelSelection::levelselectionContentSlide);
  t.field("alllevelsbtns", &LevelSelection::alllevelsbtns);
  t.field("selectedImage", &LevelSelection::selectedImage);
  t.field("orgImage", &LevelSelection::orgImage);
  t.field("modeselecitonpanel", &LevelSelection::modeselecitonpanel);
  t.field("levelselectionpanel1", &LevelSelection::levelselectionpanel1);
  t.field("levelselectionpanel2", &LevelSelection::levelselectionpanel2);
  t.field("levelselectionpanel3", &LevelSelection::levelselectionpanel3);
  t.field("levelselectionpanel4", &LevelSelection::levelselectionpanel4);
  t.field("levelselectionpanel5", &LevelSelection::levelselectionpanel5);
  t.field("showMessageUnlockLevels", &LevelSelection::showMessageUnlockLevels);
  t.field("lvl2modelockimage", &LevelSelection::lvl2modelockimage);
  t.field("lvl3modelockimage", &LevelSelection::lvl3modelockimage);
  t.field("lvl4modelockimage", &LevelSelection::lvl4modelockimage);
  t.field("lvl5modelockimage", &LevelSelection::lvl5modelockimage);
  t.field("showModeUnlockReward", &LevelSelection::showModeUnlockReward);
  t.op("modeSelectionPanel", &LevelSelection::modeSelectionPanel);
  t.op("levelSelected", &LevelSelection::levelSelected);
  t.op("levelbackButton", &LevelSelection::levelbackButton);
  t.op("BacktoGarageScene", &LevelSelection::BacktoGarageScene);
  t.op("moveToGamePlay", &LevelSelection::moveToGamePlay);
  t.op("Locked", &LevelSelection::Locked);
  t.op("showWatchVideoPanel", &LevelSelection::showWatchVideoPanel);
  t.op("closeWatchVideoPanel", &LevelSelection::closeWatchVideoPanel);
  t.op("watchRewardVideo", &LevelSelection::watchRewardVideo);
  t.op("ShowInter", &LevelSelection::ShowInter);
  t.op("unlockLevel", &LevelSelection::unlockLevel);
  t.op("rewardedVideoButtonAds", &LevelSelection::rewardedVideoButtonAds);
  t.op("noButtonads", &LevelSelection::noButtonads);
  t.op("selectedLevelImg", &LevelSelection::selectedLevelImg);
  t.op("hideUnlockReward", &LevelSelection::hideUnlockReward);
  t.op("showHideMessageText", &LevelSelection::showHideMessageText);
  t.op("checkSettings", &LevelSelection::checkSettings);
  t.op("lockingUnlockingLevels", &LevelSelection::lockingUnlockingLevels);
  t.op("BtnClickSound", &LevelSelection::BtnClickSound);
  t.op("adsbtnClicked", &LevelSelection::adsbtnClicked);
  t.op("openPromoLinkA", &LevelSelection::openPromoLinkA);
  t.op("openPromoLinkB", &LevelSelection::openPromoLinkB);
}

}  // namespace patrol
