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

// May run before the service's own awake(). The search then fills _instance and marks the object
// here, because awake() will find itself already registered and skip both of its branches.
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
  // The handle has to exist before the listener is registered, since SDK threads may copy self_
  // from then on without a lock.
  selfRef();
  // Every created service listens to the second network, the duplicate too until it dies.
  ads::SecondNetwork::addListener(this);
  listening_ = true;
  if (!_instance) {
    _instance.reset(this);
    gameObject()->markDontDestroyOnLoad();
  } else if (_instance.get() != this) {
    // The first service keeps _instance; a later one takes its whole game object with it.
    Engine::get().destroy(gameObject());
  }
}

void AllAdsFunctions::onDestroy() {
  // The network never calls a destroyed service: once removeListener returns, no callback of
  // this object is running or will run.
  if (listening_) ads::SecondNetwork::removeListener(this);
  // Lowered so that the destructor does not remove the listener a second time.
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
  // The queued work holds the Ref, not a raw pointer, and resolves it only when it runs on the
  // main thread, because the service may die in between.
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
    // Cleared before the request, so one due time gives one request and a new time set during the
    // call is kept.
    rewardedRetryAt_ = -1;
    RequestRewardBasedVideo(rewardedVideoID);
  }
  // A pending show that a cover held back, now that nothing covers the app.
  if (covered(nullptr)) return;
  // The loaded handlers show a pending ad themselves unless a cover is up; this catches those. At
  // most one show starts per call: with both units pending and loaded, the first goes now and the
  // extra one keeps its flag for a later frame. Each flag is lowered before its show, so one
  // request gives one show.
  if (showAdmobInsterstitial && interstitial && interstitial->isLoaded()) {
    showAdmobInsterstitial = false;
    interstitial->show();
  } else if (showAdmobInsterstitialExtra && interstitialExtra && interstitialExtra->isLoaded()) {
    showAdmobInsterstitialExtra = false;
    interstitialExtra->show();
  }
}

// ---------------------------------------------------------------- creation, show, hide

namespace {
// The enum value is the row index, so BannerUnit and bannerSlots() must keep the same order.
const BannerSlot& slotOf(BannerUnit u) { return bannerSlots()[static_cast<size_t>(u)]; }
}  // namespace

void AllAdsFunctions::createBanner(BannerUnit which, const std::string& id) {
  const BannerSlot& s = slotOf(which);
  if (!live(s.create)) return;
  auto& unit = this->*s.unit;
  // Creating a unit again replaces it: the old banner is destroyed before the assignment frees its
  // object.
  if (unit) unit->destroy();
  // The corner is fixed at creation. A later change of BannerAtLeft affects only units created
  // after it.
  const ads::AdPosition where = BannerAtLeft ? s.atLeft : ads::AdPosition::TopRight;
  unit = std::make_unique<ads::PrimaryBanner>(id, s.size, where);
  this->*s.request = createAdRequest();
  unit->loadAd(this->*s.request);
  // A new unit stays off screen until showSlot() is called for it.
  hideSlot(which);
}

void AllAdsFunctions::showSlot(BannerUnit which) {
  const BannerSlot& s = slotOf(which);
  if (!live(s.show)) return;
  try {
    auto& unit = this->*s.unit;
    // A show before creation ends as an exception record, not a crash in the caller. hideSlot()
    // passes over a missing unit silently.
    if (!unit) throw std::runtime_error(std::string("the ad unit '") + s.field + "' was never created");
    unit->show();
  } catch (const std::exception& e) {
    exceptionRecord(e.what());
  }
}

void AllAdsFunctions::hideSlot(BannerUnit which) {
  const BannerSlot& s = slotOf(which);
  if (!live(s.hide)) return;
  if (auto& unit = this->*s.unit) unit->hide();
}

// The game's operation names, each doing its own unit's work.
#define PATROL_UNIT_OPS(unit, req, create, show, hide, size, corner, group)                          \
  void AllAdsFunctions::create(const std::string& id) { createBanner(BannerUnit::unit, id); } \
  void AllAdsFunctions::show() { showSlot(BannerUnit::unit); }                                \
  void AllAdsFunctions::hide() { hideSlot(BannerUnit::unit); }
// Each row of the unit list expands to three methods here, so a new row needs no handwritten
// operation.
PATROL_BANNER_UNITS(PATROL_UNIT_OPS)
#undef PATROL_UNIT_OPS

// ---------------------------------------------------------------- selectors

namespace {

// One selector over a group, flags in the group's order. The first raised flag's unit is shown,
// then the group's others are hidden: the group in order with the shown unit's place taken by
// the group's first unit. With no flag raised the group is hidden from its second unit on, its
// first unit last (the banners) or in order (the rectangles).
template <BannerGroup G, size_t N>
void selectOne(AllAdsFunctions& a, const bool (&flags)[N], bool firstLast, void (AllAdsFunctions::*show)(BannerUnit),
               void (AllAdsFunctions::*hide)(BannerUnit)) {
  constexpr auto group = BannerGroupUnits<G>::units();
  static_assert(group.size() == N, "one selector flag per unit of the group");
  // N stands for no flag raised, as valid indexes end at N - 1.
  size_t chosen = N;
  for (size_t i = 0; i < N && chosen == N; ++i)
    if (flags[i]) chosen = i;
  if (chosen == N) {
    for (size_t i = firstLast ? 1 : 0; i < N; ++i) (a.*hide)(group[i]);
    if (firstLast) (a.*hide)(group[0]);
    return;
  }
  (a.*show)(group[chosen]);
  // With five units and chosen 2, the units hidden are 1, 0, 3 and 4. With chosen 0 the
  // replacement never applies and 1 to 4 are hidden in order.
  for (size_t i = 1; i < N; ++i) (a.*hide)(group[i == chosen ? 0 : i]);
}

}  // namespace

void AllAdsFunctions::showOnebannerAtATime(bool loadingB, bool mainmenuB, bool exitB, bool pauseB, bool failcomplete,
                                           bool settingsB, bool levelSelectionB) {
  if (!live("showOnebannerAtATime")) return;
  // Array order is both the mapping to units and the priority: with exitB and pauseB both raised,
  // index 2 wins and the exit unit is shown. Reordering the array or the group alone would show
  // the wrong banner.
  const bool flags[] = {loadingB, mainmenuB, exitB, pauseB, failcomplete, settingsB, levelSelectionB};
  selectOne<BannerGroup::Banners>(*this, flags, true, &AllAdsFunctions::showSlot, &AllAdsFunctions::hideSlot);
}

void AllAdsFunctions::showOneRectangleAtATime(bool exitR, bool pauseR, bool rewardScreenR, bool settingMenuR, bool winloseR) {
  if (!live("showOneRectangleAtATime")) return;
  const bool flags[] = {exitR, pauseR, rewardScreenR, settingMenuR, winloseR};
  // Passing false hides the rectangles from 0 to 4 when no flag is raised.
  selectOne<BannerGroup::Rectangles>(*this, flags, false, &AllAdsFunctions::showSlot, &AllAdsFunctions::hideSlot);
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
// The operation's registered name is made from the method's own name, so the two cannot drift
// apart.
#define PATROL_UNIT_REGISTRY(unit, req, create, show, hide, size, corner, group) \
  t.op(#create, &A::create).op(#show, &A::show).op(#hide, &A::hide);
  PATROL_BANNER_UNITS(PATROL_UNIT_REGISTRY)
#undef PATROL_UNIT_REGISTRY

  t.op("initAdmobInterstitial", &A::initAdmobInterstitial).op("initAdmobInterstitialExtra", &A::initAdmobInterstitialExtra);
  t.op("ShowInterstitail", &A::ShowInterstitail).op("ShowInterstitailExtra", &A::ShowInterstitailExtra);
  t.op("HideAdmobInterstitial", &A::HideAdmobInterstitial).op("HideAdmobInterstitialExtra", &A::HideAdmobInterstitialExtra);
  t.op("showReelAdMobInterstital", &A::showReelAdMobInterstital).op("showAdMobReelInterstital", &A::showAdMobReelInterstital);
  t.op("showReelInterstital", &A::showReelInterstital).op("showAdMobInterstitalReel", &A::showAdMobInterstitalReel);

  t.op("RequestRewardBasedVideo", &A::RequestRewardBasedVideo).op("ShowAdMobVideo", &A::ShowAdMobVideo);
  t.op("ShowRewardedReelADS", &A::ShowRewardedReelADS).op("ShowRewardedAdmobReelADS", &A::ShowRewardedAdmobReelADS);
}

}  // namespace patrol
