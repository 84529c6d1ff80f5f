#pragma once
// Events of the simulated networks raised on request, for the automation script (--ads manual)
// and for the on-screen buttons of a full-screen ad. Each is delivered on the network's SDK
// thread, like a real event; the call returns once the SDK thread has handed it over, so
// whatever the handlers posted runs at the start of the next frame.
// Each returns "" or why the event cannot happen now (nothing is raised then).
#include <memory>
#include <string>

#include "platform/ads/AdTypes.h"

namespace patrol::ads {

struct UnitState;

namespace automation {
// The oldest load of the unit that is still waiting ends: filled, or failed with message.
std::string primaryLoaded(const std::shared_ptr<UnitState>& unit);
std::string primaryFailed(const std::shared_ptr<UnitState>& unit, const std::string& message);
// The full-screen unit on screen closes (a video closes without its reward unless it had one).
std::string primaryClose(const std::shared_ptr<UnitState>& unit);
// The rewarded video's last show was watched to its end: its reward is raised, while the video
// is on screen or after its close (until the next show starts).
std::string primaryReward();
// A placement of the second network gets ready (with its ready callback) or stops being ready.
std::string secondReady(const std::string& placement, bool on);
// The second network's show of placement ends with result.
std::string secondFinish(const std::string& placement, ShowResult result);
}  // namespace automation

}  // namespace patrol::ads
