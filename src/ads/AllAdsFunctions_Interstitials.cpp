// The two interstitials of the primary network and the combined full-screen shows.
// Each unit is kept loaded: a close loads it again, and a show that finds no ad raises the
// unit's pending flag and loads; the loaded handler then shows the ad, whatever screen is
// current by then, unless another full-screen ad covers the app: the show then stays pending
// until the cover closes. A failed load is not heard: a pending show waits for a later load.
#include <stdexcept>

#include "ads/AllAdsFunctions.h"
#include "platform/engine/Engine.h"

namespace patrol {

namespace {

void fullScreenDebugLine(const std::string& line) {
  if (Engine* e = Engine::current()) e->log().debug(line);
}

// Wires a freshly created unit: closed and loaded run on the main thread; a refused show is
// logged there.
void wire(ads::PrimaryInterstitial& unit, const Ref<AllAdsFunctions>& self, void (AllAdsFunctions::*closed)(),
          void (AllAdsFunctions::*loaded)(), const char* name) {
  unit.onAdClosed().add([self, closed] { AllAdsFunctions::post(self, closed); });
  unit.onAdLoaded().add([self, loaded] { AllAdsFunctions::post(self, loaded); });
  unit.onAdFailedToShow().add([self, name](const std::string& message) {
    Engine::get().mainQueue().post([self, name, message] {
      if (AllAdsFunctions* s = self.get()) s->failedToShow(name, message);
    });
  });
}

}  // namespace

void AllAdsFunctions::initAdmobInterstitial(const std::string& interstitialID) {
  if (!live("initAdmobInterstitial")) return;
  if (interstitial) interstitial->destroy();
  interstitial = std::make_unique<ads::PrimaryInterstitial>(interstitialID);
  interstitial->loadAd(createAdRequest());
  wire(*interstitial, selfRef(), &AllAdsFunctions::admobClosed, &AllAdsFunctions::interstitialLoaded, "interstitial");
}

void AllAdsFunctions::initAdmobInterstitialExtra(const std::string& interstitialID) {
  if (!live("initAdmobInterstitialExtra")) return;
  if (interstitialExtra) interstitialExtra->destroy();
  interstitialExtra = std::make_unique<ads::PrimaryInterstitial>(interstitialID);
  interstitialExtra->loadAd(createAdRequest());
  wire(*interstitialExtra, selfRef(), &AllAdsFunctions::admobClosedExtra, &AllAdsFunctions::interstitialExtraLoaded,
       "interstitialExtra");
}

void AllAdsFunctions::requestInterstitial() {
  if (interstitial) interstitial->loadAd(createAdRequest());
}

void AllAdsFunctions::requestInterstitialExtra() {
  if (interstitialExtra) interstitialExtra->loadAd(createAdRequest());
}

void AllAdsFunctions::admobClosed() {
  fullScreenDebugLine("interstitial closed.");
  requestInterstitial();
}

void AllAdsFunctions::admobClosedExtra() {
  fullScreenDebugLine("interstitial closed.");
  requestInterstitialExtra();
}

// A pending show under another full-screen ad stays pending; update() fires it once the
// cover has closed.
void AllAdsFunctions::interstitialLoaded() {
  if (!showAdmobInsterstitial || !interstitial || covered(nullptr)) return;
  showAdmobInsterstitial = false;
  interstitial->show();
}

void AllAdsFunctions::interstitialExtraLoaded() {
  if (!showAdmobInsterstitialExtra || !interstitialExtra || covered(nullptr)) return;
  showAdmobInsterstitialExtra = false;
  interstitialExtra->show();
}

bool AllAdsFunctions::covered(const char* call) const {
  Engine* e = Engine::current();
  if (!e || !e->suspended()) return false;
  if (call) fullScreenDebugLine(std::string("ads: a full-screen ad is open; ") + call + " shows nothing");
  return true;
}

void AllAdsFunctions::failedToShow(const std::string& unit, const std::string& message) {
  fullScreenDebugLine("ads: " + unit + " failed to show: " + message);
}

void AllAdsFunctions::ShowInterstitail() {
  if (!live("ShowInterstitail")) return;
  try {
    if (!interstitial) throw std::runtime_error("the ad unit 'interstitial' was never created");
    if (covered("ShowInterstitail")) return;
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
    if (covered("ShowInterstitailExtra")) return;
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
    if (covered("showReelAdMobInterstital")) return;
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
// has: with the first unit empty the show becomes pending on it. With the second unit never
// created the question fails (an exception record) and the second network still serves.
void AllAdsFunctions::showAdMobInterstitalReel() {
  if (!live("showAdMobInterstitalReel")) return;
  if (covered("showAdMobInterstitalReel")) return;
  bool extraLoaded = false;
  try {
    if (!interstitialExtra) throw std::runtime_error("the ad unit 'interstitialExtra' was never created");
    extraLoaded = interstitialExtra->isLoaded();
  } catch (const std::exception& e) {
    exceptionRecord(e.what());
  }
  try {
    if (extraLoaded) {
      ShowInterstitail();
      return;
    }
    if (ads::SecondNetwork::isReady()) ads::SecondNetwork::show();
  } catch (const std::exception& e) {
    exceptionRecord(e.what());
  }
}

}  // namespace patrol
