#pragma once
// The ad service: the one object that owns every ad unit of the game. It sits in the first
// scene, survives every scene load, and every controller reaches it through Instance().
//
// Contents, by file:
//   AllAdsFunctions.cpp                 instance rules, the nineteen banner-type units, their
//                                       show and hide operations, the two placement selectors
//   AllAdsFunctions_Interstitials.cpp   the two interstitials, pending shows, combined shows
//   AllAdsFunctions_Rewarded.cpp        rewarded videos, the reward dispatch, the vehicle swap
//   AllAdsFunctions_Automation.cpp      the "ads" dump member and the "ad" driver command
//
// Threads: the networks raise their events on their SDK threads. Every handler here only
// posts its work to the main-thread queue (Engine::mainQueue), which runs it at the start of
// the next frame, in arrival order; nothing on an SDK thread touches game state, the store
// or scene objects.
//
// One full-screen ad at a time: while one covers the app (the engine is suspended under it) the
// service starts no other, neither a new request nor a pending show; a pending show waits
// until the cover has closed and then fires (update).
//
// Failures are silent to the player, but for a rewarded offer with no video ready, which shows
// the "No video right now" notice for 2 s. Every show runs inside a catch-all that logs an
// exception record with the service as context. A run with no service in its scenes (started
// past "Splash") gets a stand-in from Instance() that does nothing and logs one line per kind
// of call.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ads/AllAdsFunctions_Units.h"
#include "platform/ads/PrimaryNetwork.h"
#include "platform/ads/SecondNetwork.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Ui.h"
#include "state/Handover.h"

namespace patrol {

class AllAdsFunctions : public Component, public AllAdsFunctionsStatics, public ads::SecondNetworkListener {
 public:
  AllAdsFunctions() = default;
  ~AllAdsFunctions() override;

  static inline Ref<AllAdsFunctions> _instance;
  // The live service, found in the loaded scenes (and marked to survive loads) when needed.
  // Never null: with no service anywhere it is a stand-in that does nothing.
  static AllAdsFunctions* Instance();
  // True for the real service, false for the stand-in.
  bool isLive() const { return !standIn_; }
  // Back to process start (in-process tests): no instance, handlers unattached.
  static void resetProcessState();

  // --- units, in declaration order
  ads::PrimaryRewardedVideo* rewardBasedVideo = nullptr;  // the process-wide object, bound on request
  std::unique_ptr<ads::PrimaryInterstitial> interstitial, interstitialExtra;
  // The nineteen banner-type units, then their requests, both in the order of the unit list
  // (AllAdsFunctions_Units.h).
#define PATROL_UNIT_FIELD(unit, req, create, show, hide, size, corner, group) std::unique_ptr<ads::PrimaryBanner> unit;
  PATROL_BANNER_UNITS(PATROL_UNIT_FIELD)
#undef PATROL_UNIT_FIELD
#define PATROL_REQUEST_FIELD(unit, req, create, show, hide, size, corner, group) ads::AdRequest req;
  PATROL_BANNER_UNITS(PATROL_REQUEST_FIELD)
#undef PATROL_REQUEST_FIELD
  bool showAdmobInsterstitial = false;       // a show of interstitial waits for its load
  bool showAdmobInsterstitialExtra = false;  // a show of interstitialExtra waits for its load
  // Hooks for scene wiring; nothing in the game raises them.
  std::vector<UiBinding> OnAdLoadedEvent, OnAdFailedToLoadEvent, OnAdOpeningEvent, OnAdFailedToShowEvent,
      OnUserEarnedRewardEvent, OnAdClosedEvent, OnAdLeavingApplicationEvent;
  std::string rewardedVideoID;

  // Creation step: registers with the second network, then keeps the first service and
  // destroys any later one.
  void awake() override;
  void onDestroy() override;
  // Real time, once a frame the game is not covered: pending shows held back by a cover, the
  // rewarded video's reload after a failed load, the end of the no-video notice.
  void update() override;

  // --- banner-type units: create (and load, hidden), show, hide; one of each per unit
#define PATROL_UNIT_OPS(unit, req, create, show, hide, size, corner, group) \
  void create(const std::string& id);                                    \
  void show();                                                           \
  void hide();
  PATROL_BANNER_UNITS(PATROL_UNIT_OPS)
#undef PATROL_UNIT_OPS

  // Shows the unit of the first raised flag, then hides the rest of the group.
  void showOnebannerAtATime(bool loadingB, bool mainmenuB, bool exitB, bool pauseB, bool failcomplete, bool settingsB,
                            bool levelSelectionB);
  void showOneRectangleAtATime(bool exitR, bool pauseR, bool rewardScreenR, bool settingMenuR, bool winloseR);

  // --- interstitials
  void initAdmobInterstitial(const std::string& interstitialID);
  void initAdmobInterstitialExtra(const std::string& interstitialID);
  void ShowInterstitail();
  void ShowInterstitailExtra();
  void HideAdmobInterstitial();       // cancels a pending show only
  void HideAdmobInterstitialExtra();  // cancels a pending show only
  void showReelAdMobInterstital();    // second network's default placement, else ShowInterstitail
  void showAdMobReelInterstital();    // same steps
  void showReelInterstital();         // same steps
  void showAdMobInterstitalReel();    // interstitialExtra loaded: ShowInterstitail; else the second network

  // --- rewarded videos
  void RequestRewardBasedVideo(const std::string& rewardedID);
  void ShowAdMobVideo();
  void ShowRewardedReelADS();
  void ShowRewardedAdmobReelADS();
  // The primary network's rewarded-video events, run on the main thread.
  void HandleRewardBasedVideoLoaded();
  void HandleRewardBasedVideoFailedToLoad(const std::string& message);
  void HandleRewardBasedVideoOpened();
  void HandleRewardBasedVideoStarted();
  void HandleRewardBasedVideoRewarded(const ads::Reward& reward);
  void HandleRewardBasedVideoClosed();
  // A full-screen unit refused a show (another ad covered the app); run on the main thread.
  void failedToShow(const std::string& unit, const std::string& message);

  // --- the second network's listener: called on its SDK thread; only finished does
  // anything, and that runs on the main thread.
  void onPlacementReady(const std::string& placementId) override;
  void onNetworkError(const std::string& message) override;
  void onPlacementStarted(const std::string& placementId) override;
  void onPlacementFinished(const std::string& placementId, ads::ShowResult result) override;

  // The banner-type unit held by a unit field ("bannerView", ...); nullptr if the name is
  // not one or the unit was never created. For the dump and the driver.
  ads::PrimaryBanner* unitByField(const std::string& field) const;

  // The no-video notice is on screen (the garage's own or the service's).
  bool noVideoNoticeShown() const;

  // A handle to this service, made on the main thread. Handlers running on an SDK thread hold
  // a copy and never touch the service itself.
  Ref<AllAdsFunctions> selfRef();
  // Posts fn on self to the main thread; dropped if the service is gone by then. Any thread.
  static void post(const Ref<AllAdsFunctions>& self, void (AllAdsFunctions::*fn)());

 private:
  struct StandIn {};
  explicit AllAdsFunctions(StandIn) : standIn_(true) {}
  static AllAdsFunctions& standIn();

  // False (after one log line per kind of call) on the stand-in.
  bool live(const char* call);
  void createBanner(BannerUnit unit, const std::string& id);
  void showSlot(BannerUnit unit);
  void hideSlot(BannerUnit unit);
  void exceptionRecord(const std::string& what) const;

  ads::AdRequest createAdRequest() const;
  void requestInterstitial();
  void requestInterstitialExtra();
  void admobClosed();
  void admobClosedExtra();
  void interstitialLoaded();
  void interstitialExtraLoaded();
  // True while a full-screen ad of either network covers the app; then nothing else is shown
  // and call (an operation name) is logged.
  bool covered(const char* call) const;
  // A rewarded offer found no video: the notice, in the garage its own, elsewhere the service's.
  void noVideoNotice();
  void hideNoVideoNotice();
  // A finished "rewardedVideo" (or the primary network's reward): one reward per video.
  void rewardDispatch();
  // The game's own shows of a rewarded video, and what the networks say of them. A network
  // may send an event twice, out of order, or for a video that was never on screen: a reward
  // or an end counts only for the show the game started last, as it stood when the network
  // raised the event, and only once.
  void showPrimaryVideo();
  void showSecondVideo();
  bool takePrimaryReward(std::uint64_t show);  // main thread: true once for the show on screen
  void primaryVideoFailedToShow(std::uint64_t show);  // main thread: the show never came up
  void secondVideoEnded(std::uint64_t show, bool watched);
  void swapVehicle(int index);
  void hideerrormsg();

  bool standIn_ = false;
  bool listening_ = false;
  Ref<AllAdsFunctions> self_;  // written on the main thread only before the listener is registered
  std::set<std::string> standInLogged_;
  static inline bool rewardHandlersAttached_ = false;
  // The latest show of each network's rewarded video: raised on the main thread as the game
  // starts one, read on the SDK threads as an event arrives.
  static inline std::atomic<std::uint64_t> primaryVideoShow_{0}, secondVideoShow_{0};
  // Main thread: the show whose reward (primary) or end (second) is still awaited, 0 none. The
  // primary network may send a reward after the close: it is awaited until the next show.
  std::uint64_t primaryVideoOwed_ = 0, secondVideoOwed_ = 0;
  // The rewarded video's reload after a failed load (real seconds): when, and the next wait.
  double rewardedRetryAt_ = -1, rewardedRetryDelay_ = kRewardedRetryFirst;
  static constexpr double kRewardedRetryFirst = 2.0, kRewardedRetryMost = 64.0;
  // The no-video notice on screen, until noticeUntil_ (real seconds).
  Ref<GameObject> notice_;
  double noticeUntil_ = -1;

  friend struct AllAdsFunctionsSlots;
};

}  // namespace patrol
