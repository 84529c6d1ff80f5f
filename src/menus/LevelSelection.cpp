/*
 * Runs the level selection scene: the player picks a mode, then a level on that mode's panel, and
 * the loading screen goes up. modeSelectionPanel records the mode in modeValue and opens its
 * panel, levelSelected stores the level number for the mode whose panel is open, and
 * levelbackButton walks the same path backwards to the garage. An active LoadingPanel is the state
 * that makes these navigation buttons ignore further presses. update polls the settings store, so
 * a newly unlocked mode loses its lock image and a pending bonus shows its popup with no event
 * needed.
 */
#include "menus/LevelSelection.h"

#include "menus/MenuCommon.h"
#include "menus/Promotions.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SettingsStore.h"
#include "state/Facts.h"
#include "state/Keys.h"
#include "state/Scenes.h"

namespace patrol {

using namespace menus;

// ---------------------------------------------------------------- scene start and frame

// Creation: every visit chooses a mode and a level anew.
void LevelSelection::awake() {
  instance.reset(this);
  // The completion panel runs the game in slow motion, which a visit coming straight from there
  // could otherwise keep.
  Engine::get().time().timeScale = 1.f;
  // Next from the last level of a mode comes here straight from the completion, which muted
  // the game: the music and the clicks must be heard again.
  Engine::get().listenerVolume = 1.f;
  modeValue = 0;
  for (int m = 1; m <= facts::kModes; ++m) *levelOfMode(m) = 0;
  noOfLevelsCompleted = readInt(keys::LevelsCompleted);
}

// Clears the shared reference only while it still points here, so a newer LevelSelection that has
// already registered itself is left in place.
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

// Shows a bonus popup once. The key holds 1 while the popup is due; raising it to 2 before showing
// makes the next frame's call return false, so update can ask continually without reopening the
// popup or restarting its 3 second delay.
bool LevelSelection::pendingPopup(const std::string& key) {
  if (readInt(key) != 1) return false;
  Engine::get().store().raiseInt(key, 2);
  setActive(showModeUnlockReward, true);
  // The method is named by a string, so the compiler does not catch a rename that misses this
  // line.
  invoke("hideUnlockReward", 3.f);
  return true;
}

void LevelSelection::update() {
  if (isActive(earning)) showNumber(earning, readInt(keys::TotalEarning));
  // An open mode loses its lock; the bonus of the mode before it, once, shows the reward popup.
  for (int m = 2; m <= facts::kModes; ++m)
    if (readInt(keys::Unlockmode(m)) == 1) {
      // Slots are the mode number minus one. Mode 1 has no lock image, so slot 0 is left alone
      // here.
      setActive(lvlmodelockimage[static_cast<size_t>(m - 1)], false);
      // pendingPopup has to stay on the left of the &&: it does the work for each unlocked mode,
      // while the m == 2 test limits just the log line. Swapped, the bonuses of later modes would
      // show no popup in this loop.
      if (pendingPopup(keys::CashRewarded(m - 1)) && m == 2) debugLine("unlock check...");
    }
  // The loop reaches a bonus through the mode that follows it, and the last mode has none. With
  // five modes the loop covers bonuses 1 to 4 and this call covers 5.
  pendingPopup(keys::CashRewarded(facts::kModes));
  // Progress diagnostic; written when it changes rather than every frame, to keep the log readable.
  const std::string diag = std::to_string(readInt(keys::LevelsCompletedMode(1))) + " : " + std::to_string(readInt(keys::Unlockmode(2)));
  if (diag != lastDiagnostic_) {
    lastDiagnostic_ = diag;
    debugLine(diag);
  }
}

// ---------------------------------------------------------------- panels

const Ref<GameObject>& LevelSelection::levelPanel(int mode) const {
  // Static, so that the reference returned for an invalid mode stays valid after the call.
  static const Ref<GameObject> none;
  return facts::isMode(mode) ? levelselectionpanel[static_cast<size_t>(mode - 1)] : none;
}

// Null for a number that is not a mode; callers dereference the result without a test only after
// the mode is known to be valid.
std::vector<Ref<GameObject>>* LevelSelection::lockOverlays(int mode) {
  return facts::isMode(mode) ? &ModeLockLevels[static_cast<size_t>(mode - 1)] : nullptr;
}

// Finds a level from its button by looking for the lock overlay whose parent is that button. The
// third overlay of mode 4 gives mode 4, level 3. When nothing matches, mode and level are left as
// they were.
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

// Reads the open mode from the panels themselves rather than from modeValue; 0 means no level
// panel is open, which levelbackButton takes as being on the mode list or elsewhere.
int LevelSelection::activeLevelPanel() const {
  for (int m = 1; m <= facts::kModes; ++m)
    if (isActive(levelPanel(m))) return m;
  return 0;
}

void LevelSelection::modeSelectionPanel(int modeVal) {
  if (!facts::isMode(modeVal) || loading()) return;
  BtnClickSound();
  // The unlock key matters only for modes that carry a lockMessage; a mode without one opens
  // whatever its key holds. A locked mode returns here with modeValue and the panels unchanged.
  if (facts::mode(modeVal).lockMessage && readInt(keys::Unlockmode(modeVal)) != 1) {
    setActive(showMessageUnlockLevels, true);
    if (Text* t = showMessageUnlockLevels.get()) t->text = facts::mode(modeVal).lockMessage;
    invoke("showHideMessageText", 5.f);
    return;
  }
  // Tested before anything is hidden, so a missing panel leaves the mode list on screen instead of
  // an empty one.
  if (!levelPanel(modeVal)) {
    // A mode the scene has no panel for (a mode added to the game but not to this scene).
    Engine::get().log().error(gameObject()->name() + ": mode " + std::to_string(modeVal) +
                              " has no level panel (levelselectionpanel" + std::to_string(modeVal) + " is not set)");
    return;
  }
  // modeValue must be set and the panel active before lockingUnlockingLevels runs, because it
  // returns at once if either is missing and the level buttons would keep their locks.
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
  // The count of completed levels is also the index of the next one to open: with 3 completed, j
  // runs 0 to 3 and levels 1 to 4 open. With all 10 completed, the second condition stops at j =
  // 9.
  for (int j = 0; j <= readInt(key) && j < facts::kLevelsPerMode; ++j) {
    // The scene may list fewer overlays than a mode has levels; the remaining levels are skipped.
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

// The level is stored under the mode whose panel is open, and before the loading screen goes up.
// Once LoadingPanel is active, loading() turns a second press away, so the first choice stands.
void LevelSelection::levelSelected(int levelNumber) {
  if (loading()) return;
  if (std::int32_t* level = levelOfMode(activeLevelPanel())) *level = levelNumber;
  BtnClickSound();
  setActive(LoadingPanel, true);
  banners(false, false, false, false, false, false, false);
  rectangles(false, false, true, false, false);
}

// Goes back one screen per press: from a level panel to the mode list, and from the mode list to
// the garage. With neither open, the press does nothing and makes no click.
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

// Raises the loading screen without touching the stored level, unlike levelSelected.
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
  // Every button gets the plain sprite back first, so a previous highlight does not remain beside
  // the new one.
  for (auto& b : alllevelsbtns)
    if (Button* btn = b.get())
      if (Image* img = btn->gameObject()->getComponent<Image>()) img->sprite = orgImage;
  const std::int32_t n = readInt(keys::selectedLevelNumber);
  // Zero needs its own test: it would pass the size comparison and then index the list at -1.
  // Button numbers start at 1, so number 1 is element 0.
  if (n < 1 || static_cast<size_t>(n) > alllevelsbtns.size()) return;
  if (Button* btn = alllevelsbtns[n - 1].get())
    if (Image* img = btn->gameObject()->getComponent<Image>()) img->sprite = selectedImage;
}

void LevelSelection::hideUnlockReward() { setActive(showModeUnlockReward, false); }

// Only hides the message, despite its name; modeSelectionPanel shows it and schedules this call 5
// seconds later.
void LevelSelection::showHideMessageText() { setActive(showMessageUnlockLevels, false); }

// The Sound setting is inverted: 0 means on, and any other value silences the click.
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
  // Field names count modes from 1 and slots count from 0, so Mode3LockLevels fills slot 2. The
  // loop makes the set of names follow facts::kModes.
  for (int m = 1; m <= facts::kModes; ++m)
    t.field("Mode" + std::to_string(m) + "LockLevels", &LevelSelection::ModeLockLevels, static_cast<size_t>(m - 1));
  t.field("earning", &LevelSelection::earning);
  t.field("levelselectionContentSlide", &LevelSelection::levelselectionContentSlide);
  t.field("alllevelsbtns", &LevelSelection::alllevelsbtns);
  t.field("selectedImage", &LevelSelection::selectedImage);
  t.field("orgImage", &LevelSelection::orgImage);
  t.field("modeselecitonpanel", &LevelSelection::modeselecitonpanel);
  for (int m = 1; m <= facts::kModes; ++m)
    t.field("levelselectionpanel" + std::to_string(m), &LevelSelection::levelselectionpanel, static_cast<size_t>(m - 1));
  t.field("showMessageUnlockLevels", &LevelSelection::showMessageUnlockLevels);
  // Starts at 2 to match update, which clears lock images from mode 2 on: lvl2modelockimage fills
  // slot 1, and slot 0 has no field.
  for (int m = 2; m <= facts::kModes; ++m)
    t.field("lvl" + std::to_string(m) + "modelockimage", &LevelSelection::lvlmodelockimage, static_cast<size_t>(m - 1));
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
