/*
 * Gives the menu controllers short calls into the engine's settings store and log and the ad
 * service. The engine and the ad service are looked up at each call and nothing is cached here, so
 * the only state is what the store and the scene objects hold. At a scene start applySwitch joins
 * the pieces: it reads a key, sets the source's object to match and logs the outcome.
 */
#include "menus/MenuCommon.h"

#include "ads/AllAdsFunctions.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SettingsStore.h"

namespace patrol::menus {

std::int32_t readInt(const std::string& key) { return Engine::get().store().getInt(key); }
void writeInt(const std::string& key, std::int32_t value) { Engine::get().store().setInt(key, value); }

void showNumber(const Ref<Text>& label, std::int32_t value) {
  if (Text* t = label.get()) t->text = std::to_string(value);
}

// Neither line may be null, since its first character decides whether it is logged; an empty one
// logs nothing. A stored 2 touches no object and is still returned.
std::int32_t applySwitch(const Ref<AudioSource>& source, const char* key, const char* onLine, const char* offLine) {
  const std::int32_t v = readInt(key);
  if (v == 0) {
    setActive(source, true);
    if (*onLine) debugLine(onLine);
  } else if (v == 1) {
    setActive(source, false);
    if (*offLine) debugLine(offLine);
  }
  return v;
}

void play(const Ref<AudioSource>& source) {
  if (AudioSource* s = source.get()) s->play();
}

void banners(bool loadingB, bool mainmenuB, bool exitB, bool pauseB, bool failcomplete, bool settingsB, bool levelSelectionB) {
  if (AllAdsFunctions* ads = AllAdsFunctions::Instance())
    ads->showOnebannerAtATime(loadingB, mainmenuB, exitB, pauseB, failcomplete, settingsB, levelSelectionB);
}

void rectangles(bool exitR, bool pauseR, bool rewardScreenR, bool settingMenuR, bool winloseR) {
  if (AllAdsFunctions* ads = AllAdsFunctions::Instance()) ads->showOneRectangleAtATime(exitR, pauseR, rewardScreenR, settingMenuR, winloseR);
}

void showAdMobInterstitalReel() {
  if (AllAdsFunctions* ads = AllAdsFunctions::Instance()) ads->showAdMobInterstitalReel();
}

void ShowInterstitail() {
  if (AllAdsFunctions* ads = AllAdsFunctions::Instance()) ads->ShowInterstitail();
}

void ShowRewardedReelADS() {
  if (AllAdsFunctions* ads = AllAdsFunctions::Instance()) ads->ShowRewardedReelADS();
}

void debugLine(const std::string& line) { Engine::get().log().debug(line); }

}  // namespace patrol::menus
