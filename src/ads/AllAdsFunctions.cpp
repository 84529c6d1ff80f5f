#include "ads/AllAdsFunctions.h"

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"

namespace patrol {

AllAdsFunctions* AllAdsFunctions::Instance() {
  if (!_instance) {
    if (auto* found = Engine::get().findObjectOfType<AllAdsFunctions>(true)) {
      _instance.reset(found);
      found->gameObject()->markDontDestroyOnLoad();
    }
  }
  return _instance.get();
}

void AllAdsFunctions::awake() {
  if (!_instance) {
    _instance.reset(this);
    gameObject()->markDontDestroyOnLoad();
  } else if (_instance.get() != this) {
    Engine::get().destroy(gameObject());
  }
}

void AllAdsFunctions::note(const std::string& call) { Engine::get().log().debug("ads: " + call); }

void AllAdsFunctions::showOnebannerAtATime(bool, bool, bool, bool, bool, bool, bool) { note("showOnebannerAtATime"); }
void AllAdsFunctions::showOneRectangleAtATime(bool, bool, bool, bool, bool) { note("showOneRectangleAtATime"); }
void AllAdsFunctions::ShowInterstitail() { note("ShowInterstitail"); }
void AllAdsFunctions::ShowInterstitailExtra() { note("ShowInterstitailExtra"); }
void AllAdsFunctions::showReelAdMobInterstital() { note("showReelAdMobInterstital"); }
void AllAdsFunctions::showAdMobInterstitalReel() { note("showAdMobInterstitalReel"); }
void AllAdsFunctions::ShowRewardedReelADS() { note("ShowRewardedReelADS"); }

PATROL_COMPONENT(AllAdsFunctions) {
  t.op("ShowInterstitail", &AllAdsFunctions::ShowInterstitail);
  t.op("ShowInterstitailExtra", &AllAdsFunctions::ShowInterstitailExtra);
  t.op("showReelAdMobInterstital", &AllAdsFunctions::showReelAdMobInterstital);
  t.op("showAdMobInterstitalReel", &AllAdsFunctions::showAdMobInterstitalReel);
  t.op("ShowRewardedReelADS", &AllAdsFunctions::ShowRewardedReelADS);
}

}  // namespace patrol
