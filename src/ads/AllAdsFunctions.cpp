#include "ads/AllAdsFunctions.h"
#include "ads/AllAdsFunctions_Slots.h"

#include <array>
#include <stdexcept>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"

namespace patrol {

// ---------------------------------------------------------------- instance rules

AllAdsFunctions& AllAdsFunctions::standIn() {
  static AllAdsFunctions none{StandIn{}};
  return none;
}

AllAdsFunctions* AllAdsFunctions::Instance() {
  if (!_instance) {
    if (Engine* e = Engine::current())
      if (auto* found = e->findObjectOfType<AllAdsFunctions>(true)) {
        _instance.reset(found);
        found->gameObject()->markDontDestroyOnLoad();
      }
  }
  if (AllAdsFunctions* live = _instance.get()) return live;
  return &standIn();
}

void AllAdsFunctions::resetProcessState() {
  _instance.reset();
  rewardHandlersAttached_ = false;
  standIn().standInLogged_.clear();
}

bool AllAdsFunctions::live(const char* call) {
  if (!standIn_) return true;
  if (standInLogged_.insert(call).second)
    if (Engine* e = Engine::current()) e->log().info(std::string("ads: no ad service in this run; ") + call + " does nothing");
  return false;
}

void AllAdsFunctions::awake() {
  selfRef();
  // Every created service listens to the second network, the duplicate too until it dies.
  ads::SecondNetwork::addListener(this);
  listening_ = true;
  if (!_instance) {
    _instance.reset(this);
    gameObject()->markDontDestroyOnLoad();
  } else if (_instance.get() != this) {
    Engine::get().destroy(gameObject());
  }
}

void AllAdsFunctions::onDestroy() {
  // The network never calls a destroyed service: once removeListener returns, no callback of
  // this object is running or will run.
  if (listening_) ads::SecondNetwork::removeListener(this);
  listening_ = false;
}

AllAdsFunctions::~AllAdsFunctions() {
  if (listening_) ads::SecondNetwork::removeListener(this);
}

void AllAdsFunctions::exceptionRecord(const std::string& what) const {
  if (Engine* e = Engine::current()) e->log().exception(what, "AllAdsFunctions");
}

Ref<AllAdsFunctions> AllAdsFunctions::selfRef() {
  if (!self_ && !standIn_) self_.reset(this);
  return self_;
}

void AllAdsFunctions::post(const Ref<AllAdsFunctions>& self, void (AllAdsFunctions::*fn)()) {
  Engine::get().mainQueue().post([self, fn] {
    if (AllAdsFunctions* s = self.get()) (s->*fn)();
  });
}

ads::AdRequest AllAdsFunctions::createAdRequest() const { return ads::AdRequest::Builder().build(); }

ads::PrimaryBanner* AllAdsFunctions::unitByField(const std::string& field) const {
  for (auto& s : bannerSlots())
    if (field == s.field) return (this->*s.unit).get();
  return nullptr;
}

void AllAdsFunctions::update() {
  if (standIn_) return;
  const double now = Engine::get().time().realtimeSinceStartup;
  if (noticeUntil_ >= 0 && now >= noticeUntil_) hideNoVideoNotice();
  if (rewardedRetryAt_ >= 0 && now >= rewardedRetryAt_) {
    rewardedRetryAt_ = -1;
    RequestRewardBasedVideo(rewardedVideoID);
  }
  // A pending show that a cover held back, now that nothing covers the app.
  if (covered(nullptr)) return;
  if (showAdmobInsterstitial && interstitial && interstitial->isLoaded()) {
    showAdmobInsterstitial = false;
    interstitial->show();
  } else if (showAdmobInsterstitialExtra && interstitialExtra && interstitialExtra->isLoaded()) {
    showAdmobInsterstitialExtra = false;
    interstitialExtra->show();
  }
}

// ---------------------------------------------------------------- creation, show, hide

void AllAdsFunctions::createBanner(size_t slot, const std::string& id) {
  const BannerSlot& s = bannerSlots()[slot];
  if (!live(s.create)) return;
  auto& unit = this->*s.unit;
  if (unit) unit->destroy();
  const ads::AdPosition where = BannerAtLeft ? s.atLeft : ads::AdPosition::TopRight;
  unit = std::make_unique<ads::PrimaryBanner>(id, s.size, where);
  this->*s.request = createAdRequest();
  unit->loadAd(this->*s.request);
  hideSlot(slot);
}

void AllAdsFunctions::showSlot(size_t slot) {
  const BannerSlot& s = bannerSlots()[slot];
  if (!live(s.show)) return;
  try {
    auto& unit = this->*s.unit;
    if (!unit) throw std::runtime_error(std::string("the ad unit '") + s.field + "' was never created");
    unit->show();
  } catch (const std::exception& e) {
    exceptionRecord(e.what());
  }
}

void AllAdsFunctions::hideSlot(size_t slot) {
  const BannerSlot& s = bannerSlots()[slot];
  if (!live(s.hide)) return;
  if (auto& unit = this->*s.unit) unit->hide();
}

// One line each: the operation names are the game's, the work is the slot's.
#define PATROL_BANNER_SLOT(i, create, show, hide)                                  \
  void AllAdsFunctions::create(const std::string& id) { createBanner(i, id); } \
  void AllAdsFunctions::show() { showSlot(i); }                                \
  void AllAdsFunctions::hide() { hideSlot(i); }
PATROL_BANNER_SLOT(0, initAdmobBanner, showBanner, hideBanner)
PATROL_BANNER_SLOT(1, initAdmobBanner1, showBanner1, hideBanner1)
PATROL_BANNER_SLOT(2, initAdmobBanner2, showBanner2, hideBanner2)
PATROL_BANNER_SLOT(3, initAdmobBanner3, showBanner3, hideBanner3)
PATROL_BANNER_SLOT(4, initAdmobBanner4, showBanner4, hideBanner4)
PATROL_BANNER_SLOT(5, initAdmobBanner5, showBanner5, hideBanner5)
PATROL_BANNER_SLOT(6, initAdmobBanner6, showBanner6, hideBanner6)
PATROL_BANNER_SLOT(7, initAdmobRectangle, showRectangle, hideMainMenuRectangle)
PATROL_BANNER_SLOT(8, initAdmobRectangle1, showRectangle1, hideMainMenuRectangle1)
PATROL_BANNER_SLOT(9, initAdmobRectangle2, showRectangle2, hideMainMenuRectangle2)
PATROL_BANNER_SLOT(10, initAdmobRectangle3, showRectangle3, hideMainMenuRectangle3)
PATROL_BANNER_SLOT(11, initAdmobRectangle4, showRectangle4, hideMainMenuRectangle4)
PATROL_BANNER_SLOT(12, initAdmobRectangleQuit, showRectangleQuit, hideRectangleQuit)
PATROL_BANNER_SLOT(13, initAdmobRectanglePause, showRectanglePause, hideRectanglePause)
PATROL_BANNER_SLOT(14, initAdmobRectangleWinLose, showRectangleWinLose, hideRectangleWinLose)
PATROL_BANNER_SLOT(15, initAdmobBannerNative, showNative, hideNative)
PATROL_BANNER_SLOT(16, initAdmobBannerNativeExtra, showNativeExtra, hideNativeExtra)
PATROL_BANNER_SLOT(17, initAdmobBannerCustom, showbaraBanner, hidebaraBanner)
PATROL_BANNER_SLOT(18, initAdmobBannerCustomRight, showbaraBannerRight, hidebaraBannerRight)
#undef PATROL_BANNER_SLOT

// ---------------------------------------------------------------- selectors

// The first raised flag's unit is shown, then the group's others are hidden: the group in
// order with the shown unit's place taken by the group's first unit. With no flag raised the
// banners hide 1..6 then 0, the rectangles 0..4.
void AllAdsFunctions::showOnebannerAtATime(bool loadingB, bool mainmenuB, bool exitB, bool pauseB, bool failcomplete,
                                           bool settingsB, bool levelSelectionB) {
  if (!live("showOnebannerAtATime")) return;
  const bool flags[7] = {loadingB, mainmenuB, exitB, pauseB, failcomplete, settingsB, levelSelectionB};
  int chosen = -1;
  for (int i = 0; i < 7 && chosen < 0; ++i)
    if (flags[i]) chosen = i;
  if (chosen < 0) {
    for (size_t i = 1; i <= 6; ++i) hideSlot(i);
    hideSlot(0);
    return;
  }
  showSlot(static_cast<size_t>(chosen));
  for (int i = 1; i <= 6; ++i) hideSlot(static_cast<size_t>(i == chosen ? 0 : i));
}

void AllAdsFunctions::showOneRectangleAtATime(bool exitR, bool pauseR, bool rewardScreenR, bool settingMenuR, bool winloseR) {
  if (!live("showOneRectangleAtATime")) return;
  constexpr size_t first = 7;  // bannerViewRectangle
  const bool flags[5] = {exitR, pauseR, rewardScreenR, settingMenuR, winloseR};
  int chosen = -1;
  for (int i = 0; i < 5 && chosen < 0; ++i)
    if (flags[i]) chosen = i;
  if (chosen < 0) {
    for (size_t i = 0; i <= 4; ++i) hideSlot(first + i);
    return;
  }
  showSlot(first + static_cast<size_t>(chosen));
  for (int i = 1; i <= 4; ++i) hideSlot(first + static_cast<size_t>(i == chosen ? 0 : i));
}

// ---------------------------------------------------------------- registry

PATROL_COMPONENT(AllAdsFunctions) {
  t.field("showAdmobInsterstitial", &AllAdsFunctions::showAdmobInsterstitial);
  t.field("showAdmobInsterstitialExtra", &AllAdsFunctions::showAdmobInsterstitialExtra);
  t.field("OnAdLoadedEvent", &AllAdsFunctions::OnAdLoadedEvent);
  t.field("OnAdFailedToLoadEvent", &AllAdsFunctions::OnAdFailedToLoadEvent);
  t.field("OnAdOpeningEvent", &AllAdsFunctions::OnAdOpeningEvent);
  t.field("OnAdFailedToShowEvent", &AllAdsFunctions::OnAdFailedToShowEvent);
  t.field("OnUserEarnedRewardEvent", &AllAdsFunctions::OnUserEarnedRewardEvent);
  t.field("OnAdClosedEvent", &AllAdsFunctions::OnAdClosedEvent);
  t.field("OnAdLeavingApplicationEvent", &AllAdsFunctions::OnAdLeavingApplicationEvent);
  t.field("rewardedVideoID", &AllAdsFunctions::rewardedVideoID);

  using A = AllAdsFunctions;
  t.op("initAdmobBanner", &A::initAdmobBanner).op("initAdmobBanner1", &A::initAdmobBanner1);
  t.op("initAdmobBanner2", &A::initAdmobBanner2).op("initAdmobBanner3", &A::initAdmobBanner3);
  t.op("initAdmobBanner4", &A::initAdmobBanner4).op("initAdmobBanner5", &A::initAdmobBanner5);
  t.op("initAdmobBanner6", &A::initAdmobBanner6).op("initAdmobRectangle", &A::initAdmobRectangle);
  t.op("initAdmobRectangle1", &A::initAdmobRectangle1).op("initAdmobRectangle2", &A::initAdmobRectangle2);
  t.op("initAdmobRectangle3", &A::initAdmobRectangle3).op("initAdmobRectangle4", &A::initAdmobRectangle4);
  t.op("initAdmobRectangleQuit", &A::initAdmobRectangleQuit).op("initAdmobRectanglePause", &A::initAdmobRectanglePause);
  t.op("initAdmobRectangleWinLose", &A::initAdmobRectangleWinLose).op("initAdmobBannerNative", &A::initAdmobBannerNative);
  t.op("initAdmobBannerNativeExtra", &A::initAdmobBannerNativeExtra).op("initAdmobBannerCustom", &A::initAdmobBannerCustom);
  t.op("initAdmobBannerCustomRight", &A::initAdmobBannerCustomRight);

  t.op("showBanner", &A::showBanner).op("showBanner1", &A::showBanner1).op("showBanner2", &A::showBanner2);
  t.op("showBanner3", &A::showBanner3).op("showBanner4", &A::showBanner4).op("showBanner5", &A::showBanner5);
  t.op("showBanner6", &A::showBanner6).op("showRectangle", &A::showRectangle).op("showRectangle1", &A::showRectangle1);
  t.op("showRectangle2", &A::showRectangle2).op("showRectangle3", &A::showRectangle3).op("showRectangle4", &A::showRectangle4);
  t.op("showRectangleQuit", &A::showRectangleQuit).op("showRectanglePause", &A::showRectanglePause);
  t.op("showRectangleWinLose", &A::showRectangleWinLose).op("showNative", &A::showNative).op("showNativeExtra", &A::showNativeExtra);
  t.op("showbaraBanner", &A::showbaraBanner).op("showbaraBannerRight", &A::showbaraBannerRight);

  t.op("hideBanner", &A::hideBanner).op("hideBanner1", &A::hideBanner1).op("hideBanner2", &A::hideBanner2);
  t.op("hideBanner3", &A::hideBanner3).op("hideBanner4", &A::hideBanner4).op("hideBanner5", &A::hideBanner5);
  t.op("hideBanner6", &A::hideBanner6).op("hideMainMenuRectangle", &A::hideMainMenuRectangle);
  t.op("hideMainMenuRectangle1", &A::hideMainMenuRectangle1).op("hideMainMenuRectangle2", &A::hideMainMenuRectangle2);
  t.op("hideMainMenuRectangle3", &A::hideMainMenuRectangle3).op("hideMainMenuRectangle4", &A::hideMainMenuRectangle4);
  t.op("hideRectangleQuit", &A::hideRectangleQuit).op("hideRectanglePause", &A::hideRectanglePause);
  t.op("hideRectangleWinLose", &A::hideRectangleWinLose).op("hideNative", &A::hideNative).op("hideNativeExtra", &A::hideNativeExtra);
  t.op("hidebaraBanner", &A::hidebaraBanner).op("hidebaraBannerRight", &A::hidebaraBannerRight);

  t.op("initAdmobInterstitial", &A::initAdmobInterstitial).op("initAdmobInterstitialExtra", &A::initAdmobInterstitialExtra);
  t.op("ShowInterstitail", &A::ShowInterstitail).op("ShowInterstitailExtra", &A::ShowInterstitailExtra);
  t.op("HideAdmobInterstitial", &A::HideAdmobInterstitial).op("HideAdmobInterstitialExtra", &A::HideAdmobInterstitialExtra);
  t.op("showReelAdMobInterstital", &A::showReelAdMobInterstital).op("showAdMobReelInterstital", &A::showAdMobReelInterstital);
  t.op("showReelInterstital", &A::showReelInterstital).op("showAdMobInterstitalReel", &A::showAdMobInterstitalReel);

  t.op("RequestRewardBasedVideo", &A::RequestRewardBasedVideo).op("ShowAdMobVideo", &A::ShowAdMobVideo);
  t.op("ShowRewardedReelADS", &A::ShowRewardedReelADS).op("ShowRewardedAdmobReelADS", &A::ShowRewardedAdmobReelADS);
}

}  // namespace patrol
