// The two interstitials of the primary network and the combined full-screen shows.
// Each unit is kept loaded: a close loads it again, and a show that finds no ad raises the
// unit's pending flag and loads; the loaded handler then shows the ad, whatever screen is
// current by then. A failed load is not heard: a pending show waits for a later load.
#include <stdexcept>

#include "ads/AllAdsFunctions.h"
#include "platform/engine/Engine.h"

namespace patrol {

namespace {

void debugLine(const std::string& line) {
  if (Engine* e = Engine::current()) e->log().debug(line);
}

// Wires a freshly created unit: closed and loaded run on the main thread.
void wire(ads::PrimaryInterstitial& unit, const Ref<AllAdsFunctions>& self, void (AllAdsFunctions::*closed)(),
          void (AllAdsFunctions::*loaded)()) {
  unit.onAdClosed().add([self, closed] { AllAdsFunctions::post(self, closed); });
  unit.onAdLoaded().add([self, loaded] { AllAdsFunctions::post(self, loaded); });
}

}  // namespace

void AllAdsFunctions::initAdmobInterstitial(const std::string& interstitialID) {
  if (!live("initAdmobInterstitial")) return;
  if (interstitial) interstitial->destroy();
  interstitial = std::make_unique<ads::PrimaryInterstitial>(interstitialID);
  interstitial->loadAd(createAdRequest());
  wire(*interstitial, selfRef(), &AllAdsFunctions::admobClosed, &AllAdsFunctions::interstitialLoaded);
}

void AllAdsFunctions::initAdmobInterstitialExtra(const std::string& interstitialID) {
  if (!live("initAdmobInterstitialExtra")) return;
  if (interstitialExtra) interstitialExtra->destroy();
  interstitialExtra = std::make_unique<ads::PrimaryInterstitial>(interstitialID);
  interstitialExtra->loadAd(createAdRequest());
  wire(*interstitialExtra, selfRef(), &AllAdsFunctions::admobClosedExtra, &AllAdsFunctions::interstitialExtraLoaded);
}

void AllAdsFunctions::requestInterstitial() {
  if (interstitial) interstitial->loadAd(createAdRequest());
}

void AllAdsFunctions::requestInterstitialExtra() {
  if (interstitialExtra) interstitialExtra->loadAd(createAdRequest());
}

void AllAdsFunctions::admobClosed() {
  debugLine("interstitial closed.");
  requestInterstitial();
}

void AllAdsFunctions::admobClosedExtra() {
  debugLine("interstitial closed.");
  requestInterstitialExtra();
}

void AllAdsFunctions::interstitialLoaded() {
  if (!showAdmobInsterstitial || !interstitial) return;
  showAdmobInsterstitial = false;
  interstitial->show();
}

void AllAdsFunctions::interstitialExtraLoaded() {
  if (!showAdmobInsterstitialExtra || !interstitialExtra) return;
  showAdmobInsterstitialExtra = false;
  interstitialExtra->show();
}

void AllAdsFunctions::ShowInterstitail() {
  if (!live("ShowInterstitail")) return;
  try {
    if (!interstitial) throw std::runtime_error("the ad unit 'interstitial' was never created");
    if (interstitial->isLoaded()) {
      interstitial->show();
      return;
    }
    showAdmobInsterstitial = true;
    requestInterstitial();
  } catch (const std::exception& e) {
    exceptionRecord(e.what());
  }
}

void AllAdsFunctions::ShowInterstitailExtra() {
  if (!live("ShowInterstitailExtra")) return;
  try {
    if (!interstitialExtra) throw std::runtime_error("the ad unit 'interstitialExtra' was never created");
    if (interstitialExtra->isLoaded()) {
      interstitialExtra->show();
      return;
    }
    showAdmobInsterstitialExtra = true;
    requestInterstitialExtra();
  } catch (const std::exception& e) {
    exceptionRecord(e.what());
  }
}

void AllAdsFunctions::HideAdmobInterstitial() {
  if (!live("HideAdmobInterstitial")) return;
  showAdmobInsterstitial = false;
}

void AllAdsFunctions::HideAdmobInterstitialExtra() {
  if (!live("HideAdmobInterstitialExtra")) return;
  showAdmobInsterstitialExtra = false;
}

void AllAdsFunctions::showReelAdMobInterstital() {
  if (!live("showReelAdMobInterstital")) return;
  try {
    if (ads::SecondNetwork::isReady()) {
      ads::SecondNetwork::show();
      return;
    }
    ShowInterstitail();
  } catch (const std::exception& e) {
    exceptionRecord(e.what());
  }
}

void AllAdsFunctions::showAdMobReelInterstital() {
  if (!live("showAdMobReelInterstital")) return;
  showReelAdMobInterstital();
}

void AllAdsFunctions::showReelInterstital() {
  if (!live("showReelInterstital")) return;
  showReelAdMobInterstital();
}

// Asks whether the second unit has an ad but shows through the first one, as the game always
// has: with the first unit empty the show becomes pending on it.
void AllAdsFunctions::showAdMobInterstitalReel() {
  if (!live("showAdMobInterstitalReel")) return;
  try {
    if (interstitialExtra && interstitialExtra->isLoaded()) {
      ShowInterstitail();
      return;
    }
    if (ads::SecondNetwork::isReady()) ads::SecondNetwork::show();
  } catch (const std::exception& e) {
    exceptionRecord(e.what());
  }
}

}  // namespace patrol
