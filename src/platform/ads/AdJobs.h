#pragma once
// What the simulated networks do, as jobs on their SDK threads (AdWorld.h). Shared by the
// networks' own timing, the on-screen buttons of a full-screen ad and the automation hooks.
// Each job checks that what it acts on is still the same (the same load, the same show), so
// a job that was overtaken by a user's click or a script's event does nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ads/AdTypes.h"

namespace patrol::ads {

struct UnitState;

namespace primary {
// Main thread. A new load of unit: its outcome follows after the load latency (auto), as a
// failure (none), or when the script says (manual).
void requestLoad(const std::shared_ptr<UnitState>& unit);
// Main thread. Puts a loaded full-screen unit on screen; false if it had no ad, or if another
// full-screen ad covers the app (then the failed-to-show event follows).
bool showFullScreen(const std::shared_ptr<UnitState>& unit);
// SDK-thread jobs.
void loadOutcome(const std::shared_ptr<UnitState>& unit, std::uint64_t ticket, bool filled, const std::string& message);
void opened(const std::shared_ptr<UnitState>& unit);  // opening, and started for a video
void close(const std::shared_ptr<UnitState>& unit, std::uint64_t showSerial);
// The show's reward: while on screen, or after its close until the next show starts.
void reward(const std::shared_ptr<UnitState>& unit, std::uint64_t showSerial);
// The video played to its end; its reward is raised after its close.
void holdReward(const std::shared_ptr<UnitState>& unit, std::uint64_t showSerial);
}  // namespace primary

namespace second {
// SDK-thread jobs.
void becomeReady(const std::string& placement);
void finish(const std::string& placement, std::uint64_t showSerial, ShowResult result);
void markDone(std::uint64_t showSerial);
// Any thread, with AdWorld::mutex() not held: in auto mode the placement gets ready (or
// tries again, when the fill draw fails) after delay.
void scheduleReady(const std::string& placement, double delay);
}  // namespace second

}  // namespace patrol::ads
