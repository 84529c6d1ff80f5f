#pragma once
// Small helpers the menu controllers share: null-safe activation of referenced objects, the
// settings store, cash labels, the sound and music switches of a scene start, and the ad
// placement calls (which do nothing when the run has no ad service).
#include <cstdint>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Ui.h"

namespace patrol::menus {

inline GameObject* objectOf(const Ref<GameObject>& r) { return r.get(); }
template <class C>
GameObject* objectOf(const Ref<C>& r) {
  C* c = r.get();
  return c ? c->gameObject() : nullptr;
}
// Activates or deactivates the referenced object (or the object of a referenced component);
// a missing reference does nothing.
template <class R>
void setActive(const R& r, bool on) {
  if (GameObject* o = objectOf(r)) o->setActive(on);
}
// Active in the hierarchy; false for a missing reference.
template <class R>
bool isActive(const R& r) {
  GameObject* o = objectOf(r);
  return o && o->activeInHierarchy();
}

std::int32_t readInt(const std::string& key);
void writeInt(const std::string& key, std::int32_t value);

// Sets a label to a number in plain decimal digits; a missing label does nothing.
void showNumber(const Ref<Text>& label, std::int32_t value);

// The scene-start rule for a switch key ("Sound" or "Music"): 0 activates the source's object
// and logs onLine, 1 deactivates it and logs offLine, any other value leaves it as authored.
// Returns the value read.
std::int32_t applySwitch(const Ref<AudioSource>& source, const char* key, const char* onLine, const char* offLine);

void play(const Ref<AudioSource>& source);

// Placement calls on the ad service; nothing when the run has none (started past "Splash").
void banners(bool loadingB, bool mainmenuB, bool exitB, bool pauseB, bool failcomplete, bool settingsB, bool levelSelectionB);
void rectangles(bool exitR, bool pauseR, bool rewardScreenR, bool settingMenuR, bool winloseR);
void showAdMobInterstitalReel();
void ShowInterstitail();
void ShowRewardedReelADS();

void debugLine(const std::string& line);

}  // namespace patrol::menus
