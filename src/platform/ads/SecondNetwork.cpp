/*
 * Runs the second network's placements through a cycle: scheduled, ready, showing, finished and
 * scheduled again. Public calls change the one shared state under the world's mutex and leave the
 * listener calls to jobs on the SDK thread. In Auto mode the timeline drives the whole cycle; in
 * other modes a placement becomes ready or finishes only when becomeReady() or finish() is called
 * from elsewhere. The show serial ties a timed end to its own show.
 */
#include "platform/ads/SecondNetwork.h"

#include "platform/ads/AdJobs.h"
#include "platform/ads/AdWorld.h"

namespace patrol::ads {

namespace {

// Queued rather than raised in place, so listeners hear of a refused show on the SDK thread and
// not inside the caller's show().
void raiseError(const std::string& message) {
  world().soon(Network::Second, [message] {
    world().emit([&] { world().forEachListener([&](SecondNetworkListener& l) { l.onNetworkError(message); }); });
  });
}

void raiseStarted(const std::string& placement) {
  world().emit([&] { world().forEachListener([&](SecondNetworkListener& l) { l.onPlacementStarted(placement); }); });
}

}  // namespace

// ---------------------------------------------------------------- jobs

namespace second {

// At clock 100, a delay of 2 and a jitter of 0.3 make the placement due at 102.3.
void scheduleReady(const std::string& placement, double delay) {
  AdWorld& w = world();
  if (w.settings().mode != AdMode::Auto) return;
  double when = 0;
  {
    std::lock_guard<std::mutex> lock(w.mutex());
    when = w.nowLocked() + delay + w.jitterLocked();
  }
  w.at(when, Network::Second, [placement] { becomeReady(placement); });
}

// Does nothing before initialization, for an unknown placement or for one that is ready already,
// so a repeated job neither draws nor tells the listeners again.
void becomeReady(const std::string& placement) {
  bool filled = false;
  {
    std::lock_guard<std::mutex> lock(world().mutex());
    SecondState& s = world().second;
    auto it = s.ready.find(placement);
    if (!s.initialized || it == s.ready.end() || it->second) return;
    filled = world().drawLocked() < world().settings().fillRate;
    if (filled) it->second = true;
  }
  if (!filled) {
    // Each retry waits the full latency and draws afresh. With a fill rate of 0 in Auto mode this
    // repeats without the placement ever getting ready.
    scheduleReady(placement, world().settings().readyLatency);  // no fill: the network tries again
    return;
  }
  world().emit([&] { world().forEachListener([&](SecondNetworkListener& l) { l.onPlacementReady(placement); }); });
}

// Ends a show once: the placement on screen and the serial must both match. The serial matters
// because a placement can be shown again, and an end meant for its show 4 must not cut off show 5.
void finish(const std::string& placement, std::uint64_t showSerial, ShowResult result) {
  AdWorld& w = world();
  bool held = false;
  {
    std::lock_guard<std::mutex> lock(w.mutex());
    SecondState& s = w.second;
    if (s.showing != placement || s.showSerial != showSerial) return;
    s.showing.clear();
    s.done = false;
    held = s.startHeld;
    s.startHeld = false;
    // Only the rewarded placement counts as a video here; a result other than Finished counts as
    // unwatched.
    if (placement == kRewardedPlacementId) ++(result == ShowResult::Finished ? w.tally.videosWatched : w.tally.videosUnwatched);
  }
  w.emit([&] { w.forEachListener([&](SecondNetworkListener& l) { l.onPlacementFinished(placement, result); }); });
  if (held) raiseStarted(placement);  // the start held back comes after the finish
  // The next ad's latency runs from the end of the show, not from its start.
  scheduleReady(placement, w.settings().readyLatency);
}

// Records that the video played out but leaves it on screen; finish() is still needed to end the
// show.
void markDone(std::uint64_t showSerial) {
  std::lock_guard<std::mutex> lock(world().mutex());
  SecondState& s = world().second;
  if (!s.showing.empty() && s.showSerial == showSerial) s.done = true;
}

}  // namespace second

// ---------------------------------------------------------------- network

void SecondNetwork::initialize(const std::string& gameId, bool testMode) {
  {
    std::lock_guard<std::mutex> lock(world().mutex());
    SecondState& s = world().second;
    // A second call keeps the first game id and test mode, and does not schedule another pair of
    // ready jobs.
    if (s.initialized) return;
    s.initialized = true;
    s.gameId = gameId;
    s.testMode = testMode;
  }
  // Has to come after the locked block, because scheduleReady() takes the same mutex, which can
  // not be locked twice by one thread.
  second::scheduleReady(kDefaultPlacementId, world().settings().readyLatency);
  second::scheduleReady(kRewardedPlacementId, world().settings().readyLatency);
}

bool SecondNetwork::isInitialized() {
  std::lock_guard<std::mutex> lock(world().mutex());
  return world().second.initialized;
}

std::string SecondNetwork::gameId() {
  std::lock_guard<std::mutex> lock(world().mutex());
  return world().second.gameId;
}

bool SecondNetwork::testMode() {
  std::lock_guard<std::mutex> lock(world().mutex());
  return world().second.testMode;
}

void SecondNetwork::addListener(SecondNetworkListener* l) { world().addListener(l); }
void SecondNetwork::removeListener(SecondNetworkListener* l) { world().removeListener(l); }
int SecondNetwork::listenerCount() { return world().listenerCount(); }

bool SecondNetwork::isReady() { return isReady(kDefaultPlacementId); }

bool SecondNetwork::isReady(const std::string& placementId) {
  std::lock_guard<std::mutex> lock(world().mutex());
  const SecondState& s = world().second;
  auto it = s.ready.find(placementId);
  // An unknown placement is simply not ready; find() does not add it to the map. A placement on
  // screen is not ready either, since show() takes its ad.
  return s.initialized && it != s.ready.end() && it->second;
}

void SecondNetwork::show() { show(kDefaultPlacementId); }

void SecondNetwork::show(const std::string& placementId) {
  AdWorld& w = world();
  const AdSettings& settings = w.settings();
  // Doubles as the refusal flag: left empty, the show goes ahead.
  std::string error;
  std::uint64_t serial = 0;
  double now = 0, late = 0;
  bool held = false;
  {
    std::lock_guard<std::mutex> lock(w.mutex());
    SecondState& s = w.second;
    auto it = s.ready.find(placementId);
    // The first reason that applies is the one reported. This network's own show is tested before
    // the check across both networks, so the message can name the placement in the way.
    if (!s.initialized) error = "the network is not initialized";
    else if (it == s.ready.end()) error = "no placement '" + placementId + "'";
    else if (!s.showing.empty()) error = "placement '" + s.showing + "' is already showing";
    else if (w.fullScreenUpLocked()) error = "can't show placement '" + placementId + "' while another ad is open";
    else if (!it->second) error = "placement '" + placementId + "' is not ready";
    if (error.empty()) {
      it->second = false;  // the ad is spent; the network loads the next one after the show
      s.showing = placementId;
      s.done = false;
      s.shownAt = now = w.nowLocked();
      serial = ++s.showSerial;
      // When held, the started event is left out below and finish() raises it after the finished
      // event.
      held = s.startHeld = w.chanceLocked(settings.disorder);
      if (held) ++w.tally.disordered;
      late = w.jitterLocked();
    }
  }
  if (!error.empty()) {
    raiseError(error);
    return;
  }
  if (!held) w.soon(Network::Second, [placementId] { raiseStarted(placementId); });
  // Outside Auto mode the placement stays on screen until finish() is called with this serial.
  if (settings.mode != AdMode::Auto) return;
  const bool video = placementId == kRewardedPlacementId;
  if (!settings.attended) {
    ShowResult end = ShowResult::Finished;
    if (video) parseShowResult(settings.videoResult, end);
    const double length = video ? settings.videoSeconds : settings.fullScreenSeconds;
    // Shown at 40 with a length of 5 and no jitter, the ad finishes at 45.
    w.at(now + length + late, Network::Second, [placementId, serial, end] { second::finish(placementId, serial, end); });
  } else if (video) {
    // With a player attending, the end of the video only marks it done; closing it is left to a
    // later finish().
    w.at(now + settings.videoSeconds + late, Network::Second, [serial] { second::markDone(serial); });
  }
}

std::string SecondNetwork::showing() {
  std::lock_guard<std::mutex> lock(world().mutex());
  return world().second.showing;
}

}  // namespace patrol::ads
