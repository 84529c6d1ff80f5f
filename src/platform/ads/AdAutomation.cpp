/*
 * Raises simulated ad events on request. Each call checks under the world's lock whether the event
 * is possible now and returns the reason if it is not. Otherwise a job goes to the network's SDK
 * thread with the lock released. Load outcomes, closes, rewards and finishes carry the ticket or
 * show serial read during the check, which lets the job recognise a load or show that has since
 * been replaced.
 */
#include "platform/ads/AdAutomation.h"

#include "platform/ads/AdJobs.h"
#include "platform/ads/AdWorld.h"
#include "platform/ads/SecondNetwork.h"

namespace patrol::ads::automation {

namespace {

std::string kindName(const UnitState& u) {
  switch (u.kind) {
    case UnitKind::Banner: return "banner";
    case UnitKind::Interstitial: return "interstitial";
    case UnitKind::RewardedVideo: return "rewarded video";
  }
  return "unit";
}

std::string loadOutcome(const std::shared_ptr<UnitState>& unit, bool filled, const std::string& message) {
  if (!unit) return "the unit was never created";
  std::uint64_t ticket = 0;
  {
    std::lock_guard<std::mutex> lock(world().mutex());
    if (unit->destroyed) return "the unit was destroyed";
    if (unit->pendingLoads.empty()) return "no load of this " + kindName(*unit) + " is waiting for its outcome";
    // Loads are answered oldest first: with tickets 4 and 5 waiting, 4 is the one handed on. It is
    // only read here, not removed.
    ticket = unit->pendingLoads.front();
  }
  // Delivered after the lock's block has ended: a job that needs the same mutex could not proceed
  // while this thread held it and waited for the handover.
  world().deliverNow(Network::Primary, [unit, ticket, filled, message] { primary::loadOutcome(unit, ticket, filled, message); });
  return {};
}

}  // namespace

std::string primaryLoaded(const std::shared_ptr<UnitState>& unit) { return loadOutcome(unit, true, ""); }

std::string primaryFailed(const std::shared_ptr<UnitState>& unit, const std::string& message) {
  return loadOutcome(unit, false, message);
}

std::string primaryClose(const std::shared_ptr<UnitState>& unit) {
  if (!unit) return "the unit was never created";
  std::uint64_t serial = 0;
  {
    std::lock_guard<std::mutex> lock(world().mutex());
    if (unit->kind == UnitKind::Banner) return "a banner-type unit has nothing to close";
    if (!unit->showing) return "this " + kindName(*unit) + " is not on screen";
    serial = unit->showSerial;
  }
  world().deliverNow(Network::Primary, [unit, serial] { primary::close(unit, serial); });
  return {};
}

std::string primaryReward() {
  auto unit = world().rewardedVideo();
  std::uint64_t serial = 0;
  {
    std::lock_guard<std::mutex> lock(world().mutex());
    // On screen, or closed with the next show not yet started: a late reward.
    if (unit->showSerial == 0) return "the rewarded video was never shown";
    if (unit->rewardEarned) return "this show of the rewarded video has had its reward";
    serial = unit->showSerial;
  }
  world().deliverNow(Network::Primary, [unit, serial] { primary::reward(unit, serial); });
  return {};
}

std::string secondReady(const std::string& placement, bool on) {
  {
    std::lock_guard<std::mutex> lock(world().mutex());
    SecondState& s = world().second;
    if (!s.initialized) return "the second network is not initialized";
    // The count test comes before any indexing, since operator[] on the map would add an unknown
    // placement.
    if (!s.ready.count(placement)) return "no placement '" + placement + "'";
    // Going unready changes the flag at once and raises no callback; a placement that is already
    // ready gets no second one either.
    if (!on) {
      s.ready[placement] = false;
      return {};
    }
    if (s.ready[placement]) return {};
  }
  world().deliverNow(Network::Second, [placement] {
    {
      std::lock_guard<std::mutex> lock(world().mutex());
      world().second.ready[placement] = true;
    }
    // The flag is set before the listeners run, so they find the placement ready, and the mutex is
    // free again by then, so a listener may take it.
    world().emit([&] { world().forEachListener([&](SecondNetworkListener& l) { l.onPlacementReady(placement); }); });
  });
  return {};
}

std::string secondFinish(const std::string& placement, ShowResult result) {
  std::uint64_t serial = 0;
  {
    std::lock_guard<std::mutex> lock(world().mutex());
    const SecondState& s = world().second;
    if (!s.ready.count(placement)) return "no placement '" + placement + "'";
    // The second network has one slot for the show on screen, so a finish for any other placement
    // is refused.
    if (s.showing != placement) return "placement '" + placement + "' is not showing";
    serial = s.showSerial;
  }
  world().deliverNow(Network::Second, [placement, serial, result] { second::finish(placement, serial, result); });
  return {};
}

}  // namespace patrol::ads::automation
