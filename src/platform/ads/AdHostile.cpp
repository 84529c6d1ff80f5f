#include "platform/ads/AdHostile.h"

#include "platform/ads/SecondNetwork.h"

namespace patrol::ads::stray {

namespace {

void raise(const std::shared_ptr<UnitState>& u, PrimaryEvent e, const std::string& message) {
  switch (e) {
    case PrimaryEvent::Loaded: u->loadedEvent.raise(); break;
    case PrimaryEvent::Failed: u->failedEvent.raise(message); break;
    case PrimaryEvent::Opening: u->openingEvent.raise(); break;
    case PrimaryEvent::Started: u->startedEvent.raise(); break;
    case PrimaryEvent::Closed: u->closedEvent.raise(); break;
    case PrimaryEvent::Rewarded: u->rewardedEvent.raise(Reward{}); break;
  }
}

// A full-screen unit not on screen (the rewarded video, or an interstitial), drawn with the
// world's lock held; null when there is none.
std::shared_ptr<UnitState> idleUnitLocked(bool video) {
  AdWorld& w = world();
  if (video) {
    for (auto& u : w.unitsLocked())
      if (u->kind == UnitKind::RewardedVideo) return u->showing ? nullptr : u;
    return nullptr;
  }
  std::vector<std::shared_ptr<UnitState>> idle;
  for (auto& u : w.unitsLocked())
    if (u->kind == UnitKind::Interstitial && !u->destroyed && !u->showing) idle.push_back(u);
  if (idle.empty()) return nullptr;
  return idle[std::min(idle.size() - 1, static_cast<size_t>(w.drawLocked() * idle.size()))];
}

}  // namespace

void primary(const std::shared_ptr<UnitState>& unit, PrimaryEvent e, const std::string& message) {
  if (unit) raise(unit, e, message);
}

void secondReady(const std::string& placement) {
  world().forEachListener([&](SecondNetworkListener& l) { l.onPlacementReady(placement); });
}

void secondError(const std::string& message) {
  world().forEachListener([&](SecondNetworkListener& l) { l.onNetworkError(message); });
}

void secondStarted(const std::string& placement) {
  world().forEachListener([&](SecondNetworkListener& l) { l.onPlacementStarted(placement); });
}

void secondFinished(const std::string& placement, ShowResult result) {
  world().forEachListener([&](SecondNetworkListener& l) { l.onPlacementFinished(placement, result); });
}

Network networkOf(int kind) { return kind < 5 ? Network::Primary : Network::Second; }

void randomEvent(int kind) {
  AdWorld& w = world();
  std::function<void()> event;
  {
    std::lock_guard<std::mutex> lock(w.mutex());
    if (kind < 5) {
      // A reward, a close or an opening of the video not on screen; a close or a load outcome
      // of an interstitial not on screen.
      static constexpr PrimaryEvent events[] = {PrimaryEvent::Rewarded, PrimaryEvent::Closed, PrimaryEvent::Opening,
                                                PrimaryEvent::Closed, PrimaryEvent::Loaded};
      auto unit = idleUnitLocked(kind < 3);
      if (!unit) return;
      const PrimaryEvent e = events[kind];
      // A reward after a closed, unrewarded show would read as that show's late reward.
      if (e == PrimaryEvent::Rewarded && unit->showSerial > 0 && !unit->rewardEarned) return;
      event = [unit, e] {
        raise(unit, e, "");
        if (e == PrimaryEvent::Opening) raise(unit, PrimaryEvent::Started, "");
      };
    } else {
      const bool idle = w.second.showing.empty();
      switch (kind) {
        case 5: event = [] { secondFinished(kRewardedPlacementId, ShowResult::Finished); }; break;
        case 6: event = [] { secondFinished(kDefaultPlacementId, ShowResult::Finished); }; break;
        case 7: event = [] { secondStarted(kRewardedPlacementId); }; break;
        case 8: event = [] { secondReady(kRewardedPlacementId); }; break;
        default: event = [m = w.messageLocked("Internal error")] { secondError(m); }; break;
      }
      if (kind <= 7 && !idle) return;  // would read as the event of the show on screen
    }
    ++w.tally.strays;
  }
  w.emit(event);
}

}  // namespace patrol::ads::stray
