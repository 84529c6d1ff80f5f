/*
 * Turns calls on the primary network's units into jobs on the world's timeline and raises their
 * events from there. A load has its outcome drawn at the call and delivered later by
 * loadOutcome(); a full-screen show marks the unit as showing, then leaves opening, reward and
 * close to later jobs. Unit state is changed under the world's mutex, while events are raised
 * after it is released, so a handler can call back into the network. Load tickets and show serials
 * tie a job to the load or show that made it, so a job that comes too late matches nothing and has
 * no effect.
 */
#include "platform/ads/PrimaryNetwork.h"

#include <algorithm>
#include <atomic>

#include "platform/ads/AdJobs.h"
#include "platform/ads/AdWorld.h"

namespace patrol::ads {

namespace {

// Tickets start at 1 and are shared by all units, so a ticket found in a unit's pending list can
// only belong to that unit.
std::uint64_t nextTicket() {
  static std::atomic<std::uint64_t> ticket{0};
  return ++ticket;
}

// Accepts null and may run twice, as it does when destroy() is called before the destructor. Jobs
// still on the timeline hold their own shared pointer, so the unit outlives its owner; they find
// it destroyed or no longer showing and stop there.
void destroyUnit(const std::shared_ptr<UnitState>& u) {
  if (!u) return;
  {
    std::lock_guard<std::mutex> lock(world().mutex());
    u->destroyed = true;
    u->visible = false;
    u->showing = false;
    u->pendingLoads.clear();
  }
  // Nothing is raised for a destroyed unit any more; its handlers go with it.
  u->loadedEvent.clear();
  u->failedEvent.clear();
  u->openingEvent.clear();
  u->startedEvent.clear();
  u->closedEvent.clear();
  u->leavingEvent.clear();
  u->rewardedEvent.clear();
  u->failedToShowEvent.clear();
}

// Runs f on the unit with the world's mutex held and returns the result by value, so nothing
// refers to guarded state after the lock ends. f must not lock that mutex again, and u must not be
// null.
template <class F>
auto locked(const std::shared_ptr<UnitState>& u, F f) {
  std::lock_guard<std::mutex> lock(world().mutex());
  return f(*u);
}

}  // namespace

// ---------------------------------------------------------------- jobs

namespace primary {

// Several loads may be pending on one unit, each with its own ticket and outcome. In Manual mode
// the ticket just waits until loadOutcome() is called with it.
void requestLoad(const std::shared_ptr<UnitState>& unit) {
  AdWorld& w = world();
  const AdSettings& s = w.settings();
  std::uint64_t ticket = 0;
  bool filled = false;
  double due = 0;
  std::string message;
  {
    std::lock_guard<std::mutex> lock(w.mutex());
    if (unit->destroyed) return;
    ticket = nextTicket();
    unit->pendingLoads.push_back(ticket);
    if (s.mode == AdMode::Manual) return;
    // Draws lie in [0, 1), so with a fill rate of 0.8 a draw of 0.79 fills and 0.8 does not; a
    // rate of 1 fills each time and 0 never. In a mode other than Auto the draw is skipped and the
    // load fails.
    filled = s.mode == AdMode::Auto && w.drawLocked() < s.fillRate;
    due = w.nowLocked() + s.loadLatency + w.jitterLocked();
    if (!filled) message = w.messageLocked("No fill");
  }
  w.at(due, Network::Primary, [unit, ticket, filled, message] { loadOutcome(unit, ticket, filled, message); });
}

// Erasing the ticket under the lock makes each load end once: a second call with the same ticket
// finds nothing and raises nothing. A failed load leaves an ad that is already in the unit in
// place.
void loadOutcome(const std::shared_ptr<UnitState>& unit, std::uint64_t ticket, bool filled, const std::string& message) {
  {
    std::lock_guard<std::mutex> lock(world().mutex());
    if (unit->destroyed) return;
    auto it = std::find(unit->pendingLoads.begin(), unit->pendingLoads.end(), ticket);
    if (it == unit->pendingLoads.end()) return;
    unit->pendingLoads.erase(it);
    if (filled) unit->loaded = true;
  }
  // Capturing by reference is sound here because emit() returns only after every copy has been
  // raised. The loaded flag is already set, so a handler that asks isLoaded() gets true.
  if (filled) world().emit([&] { unit->loadedEvent.raise(); });
  else world().emit([&] { unit->failedEvent.raise(message); });
}

// Returns true only when the show has started. False covers both a unit that has nothing to show,
// which stays silent, and a refused show, which raises an event.
bool showFullScreen(const std::shared_ptr<UnitState>& unit) {
  AdWorld& w = world();
  const AdSettings& s = w.settings();
  std::uint64_t serial = 0;
  double now = 0, late = 0;
  bool held = false, refused = false;
  const bool video = unit->kind == UnitKind::RewardedVideo;
  {
    std::lock_guard<std::mutex> lock(w.mutex());
    if (unit->destroyed || !unit->loaded || unit->showing) return false;
    // Only one full-screen ad covers the app: a show under another is refused with the
    // network's failed-to-show event, and the ad stays in the unit for a later show.
    refused = w.fullScreenUpLocked();
    if (!refused) {
      unit->loaded = false;  // single-use: the ad is spent once shown
      unit->showing = true;
      unit->rewardEarned = false;
      unit->rewardHeld = false;
      unit->shownAt = now = w.nowLocked();
      // The first show gets serial 1, which leaves 0 to mean that the unit was never shown;
      // reward() relies on this.
      serial = ++unit->showSerial;
      held = unit->openingHeld = w.chanceLocked(s.disorder);
      if (held) ++w.tally.disordered;
      late = w.jitterLocked();
    }
  }
  if (refused) {
    w.soon(Network::Primary, [unit] { world().emit([&] { unit->failedToShowEvent.raise(kCoveredMessage); }); });
    return false;
  }
  // A held opening is not queued here; close() raises it after the closed event.
  if (!held) w.soon(Network::Primary, [unit] { opened(unit); });
  // In other modes nothing is timed: the ad stays up until close() is called with this show's
  // serial.
  if (s.mode != AdMode::Auto) return true;
  if (!s.attended) {
    // Nobody to press a button: the ad closes itself, a video plays to its end first (or, as
    // the settings say, is skipped or fails).
    ShowResult end = ShowResult::Finished;
    if (video) parseShowResult(s.videoResult, end);
    const double length = video ? s.videoSeconds : s.fullScreenSeconds;
    const bool afterClose = s.rewardAfterClose;
    // A video shown at 10 with a length of 15 and a delay of 0.5 ends at 25.5. Reward and close
    // share one job to fix their order: reward() raises its event before close(), while
    // holdReward() has to come first because it needs the unit still showing.
    w.at(now + length + late, Network::Primary, [unit, serial, video, end, afterClose] {
      if (video && end == ShowResult::Finished) {
        if (afterClose) holdReward(unit, serial);
        else reward(unit, serial);
      }
      close(unit, serial);
    });
  } else if (video) {
    const bool afterClose = s.rewardAfterClose;
    // With a player attending, the end of the video only earns or holds the reward. The ad stays
    // on screen until close() is called.
    w.at(now + s.videoSeconds + late, Network::Primary, [unit, serial, afterClose] {
      if (afterClose) holdReward(unit, serial);
      else reward(unit, serial);
    });
  }
  return true;
}

// Both events go through a single emit(), so a duplicate repeats the pair, not just one of them.
void opened(const std::shared_ptr<UnitState>& unit) {
  world().emit([&] {
    unit->openingEvent.raise();
    if (unit->kind == UnitKind::RewardedVideo) unit->startedEvent.raise();
  });
}

// Raises closed, then a held opening, then a held reward. The flags are read and cleared under the
// lock first, so a repeated close of the same show returns early.
void close(const std::shared_ptr<UnitState>& unit, std::uint64_t showSerial) {
  AdWorld& w = world();
  bool held = false, rewardHeld = false;
  {
    std::lock_guard<std::mutex> lock(w.mutex());
    // A close timed for show 3 must not end show 4 of the same unit, so being on screen is not
    // enough and the serial has to match too.
    if (!unit->showing || unit->showSerial != showSerial) return;
    unit->showing = false;
    held = unit->openingHeld;
    unit->openingHeld = false;
    rewardHeld = unit->rewardHeld;
    // A held reward is not counted as unwatched, since reward() below will count the video as
    // watched.
    if (unit->kind == UnitKind::RewardedVideo && !unit->rewardEarned && !rewardHeld) ++w.tally.videosUnwatched;
  }
  w.emit([&] { unit->closedEvent.raise(); });
  if (held) opened(unit);  // the opening held back comes after the close
  if (rewardHeld) reward(unit, showSerial);  // a watched video's reward, after its close
}

void holdReward(const std::shared_ptr<UnitState>& unit, std::uint64_t showSerial) {
  std::lock_guard<std::mutex> lock(world().mutex());
  if (unit->showing && unit->showSerial == showSerial && !unit->rewardEarned) unit->rewardHeld = true;
}

// On screen, or after the close until the next show starts: a network may send the reward of
// a watched video once the player has closed it.
void reward(const std::shared_ptr<UnitState>& unit, std::uint64_t showSerial) {
  AdWorld& w = world();
  {
    std::lock_guard<std::mutex> lock(w.mutex());
    // Without the test for 0, a unit never shown would match serial 0 and pay out. The earned flag
    // limits a show to one reward, whoever asks for it.
    if (showSerial == 0 || unit->showSerial != showSerial || unit->rewardEarned) return;
    // A close already counted this show unwatched (the script sends its reward late).
    if (!unit->showing && !unit->rewardHeld && w.tally.videosUnwatched > 0) --w.tally.videosUnwatched;
    // Set before the event is raised, so a second request for this show is turned away. After a
    // close counted the video as unwatched, a late reward takes that tally from 1 to 0 and adds 1
    // to the watched one.
    unit->rewardEarned = true;
    unit->rewardHeld = false;
    ++w.tally.videosWatched;
  }
  w.emit([&] { unit->rewardedEvent.raise(Reward{}); });
}

}  // namespace primary

// ---------------------------------------------------------------- network

void PrimaryNetwork::initialize(std::function<void()> done) {
  // The flag is set by the job, so initialized() stays false until the SDK thread has run it. The
  // lock ends before done is called, which lets done call initialized() without blocking on the
  // mutex.
  world().soon(Network::Primary, [done = std::move(done)] {
    {
      std::lock_guard<std::mutex> lock(world().mutex());
      world().primaryInitialized = true;
    }
    if (done) done();
  });
}

bool PrimaryNetwork::initialized() {
  std::lock_guard<std::mutex> lock(world().mutex());
  return world().primaryInitialized;
}

// ---------------------------------------------------------------- banner

PrimaryBanner::PrimaryBanner(const std::string& unitId, AdSize size, AdPosition position)
    : unit_(world().addUnit(UnitKind::Banner, unitId, size, position)) {}
PrimaryBanner::~PrimaryBanner() { destroy(); }
void PrimaryBanner::loadAd(const AdRequest&) { primary::requestLoad(unit_); }
void PrimaryBanner::show() {
  // A destroyed banner can not be made visible again.
  locked(unit_, [](UnitState& u) { u.visible = !u.destroyed; });
}
void PrimaryBanner::hide() {
  locked(unit_, [](UnitState& u) { u.visible = false; });
}
void PrimaryBanner::destroy() { destroyUnit(unit_); }
const std::string& PrimaryBanner::unitId() const { return unit_->unitId; }
AdSize PrimaryBanner::size() const { return unit_->size; }
AdPosition PrimaryBanner::position() const { return unit_->position; }
bool PrimaryBanner::isLoaded() const {
  return locked(unit_, [](UnitState& u) { return u.loaded; });
}
bool PrimaryBanner::isVisible() const {
  return locked(unit_, [](UnitState& u) { return u.visible; });
}
AdEvent<>& PrimaryBanner::onAdLoaded() { return unit_->loadedEvent; }
AdEvent<const std::string&>& PrimaryBanner::onAdFailedToLoad() { return unit_->failedEvent; }

// ---------------------------------------------------------------- interstitial

PrimaryInterstitial::PrimaryInterstitial(const std::string& unitId)
    : unit_(world().addUnit(UnitKind::Interstitial, unitId, AdSize{}, AdPosition::TopLeft)) {}
PrimaryInterstitial::~PrimaryInterstitial() { destroy(); }
void PrimaryInterstitial::loadAd(const AdRequest&) { primary::requestLoad(unit_); }
bool PrimaryInterstitial::isLoaded() const {
  // Destroying a unit leaves its loaded flag as it was, so the destroyed flag has to be tested as
  // well.
  return locked(unit_, [](UnitState& u) { return u.loaded && !u.destroyed; });
}
bool PrimaryInterstitial::isShowing() const {
  return locked(unit_, [](UnitState& u) { return u.showing; });
}
void PrimaryInterstitial::show() { primary::showFullScreen(unit_); }
void PrimaryInterstitial::destroy() { destroyUnit(unit_); }
const std::string& PrimaryInterstitial::unitId() const { return unit_->unitId; }
AdEvent<>& PrimaryInterstitial::onAdLoaded() { return unit_->loadedEvent; }
AdEvent<const std::string&>& PrimaryInterstitial::onAdFailedToLoad() { return unit_->failedEvent; }
AdEvent<>& PrimaryInterstitial::onAdOpening() { return unit_->openingEvent; }
AdEvent<>& PrimaryInterstitial::onAdClosed() { return unit_->closedEvent; }
AdEvent<>& PrimaryInterstitial::onAdLeavingApplication() { return unit_->leavingEvent; }
AdEvent<const std::string&>& PrimaryInterstitial::onAdFailedToShow() { return unit_->failedToShowEvent; }

// ---------------------------------------------------------------- rewarded video

PrimaryRewardedVideo& PrimaryRewardedVideo::instance() {
  static PrimaryRewardedVideo video;
  return video;
}

// Asked of the world on each call, so this object keeps no unit pointer of its own that could go
// out of date.
std::shared_ptr<UnitState> PrimaryRewardedVideo::state() const { return world().rewardedVideo(); }

void PrimaryRewardedVideo::loadAd(const AdRequest&, const std::string& unitId) {
  auto u = state();
  // Set before the load is requested. The id belongs to the unit and not to the ticket, so
  // unitId() gives the latest one asked for.
  locked(u, [&](UnitState& s) { s.unitId = unitId; });
  primary::requestLoad(u);
}
bool PrimaryRewardedVideo::isLoaded() const {
  return locked(state(), [](UnitState& u) { return u.loaded; });
}
bool PrimaryRewardedVideo::isShowing() const {
  return locked(state(), [](UnitState& u) { return u.showing; });
}
void PrimaryRewardedVideo::show() { primary::showFullScreen(state()); }
std::string PrimaryRewardedVideo::unitId() const {
  return locked(state(), [](UnitState& u) { return u.unitId; });
}
// The reference points into the unit while the pointer returned by state() is gone after this
// line; it stays valid only as long as something else, such as the world, holds the unit.
AdEvent<>& PrimaryRewardedVideo::onAdLoaded() { return state()->loadedEvent; }
AdEvent<const std::string&>& PrimaryRewardedVideo::onAdFailedToLoad() { return state()->failedEvent; }
AdEvent<>& PrimaryRewardedVideo::onAdOpening() { return state()->openingEvent; }
AdEvent<>& PrimaryRewardedVideo::onAdStarted() { return state()->startedEvent; }
AdEvent<const Reward&>& PrimaryRewardedVideo::onAdRewarded() { return state()->rewardedEvent; }
AdEvent<>& PrimaryRewardedVideo::onAdClosed() { return state()->closedEvent; }
AdEvent<>& PrimaryRewardedVideo::onAdLeavingApplication() { return state()->leavingEvent; }
AdEvent<const std::string&>& PrimaryRewardedVideo::onAdFailedToShow() { return state()->failedToShowEvent; }

}  // namespace patrol::ads
