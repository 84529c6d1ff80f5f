#pragma once
// Events a misbehaving network sends whatever its state: a reward for a video that was never
// shown, a close of an ad that is not on screen, a finished placement nothing showed, a load
// outcome with no load waiting. Nothing in the networks' state changes; only the handlers run.
//
// Each is raised on the calling thread, which must not be the main thread (an SDK thread, or
// a test's own threads, several at once). The networks send them by themselves when the
// settings ask for strays (AdSettings.h).
#include <memory>
#include <string>

#include "platform/ads/AdTypes.h"
#include "platform/ads/AdWorld.h"

namespace patrol::ads::stray {

enum class PrimaryEvent { Loaded, Failed, Opening, Started, Closed, Rewarded };
void primary(const std::shared_ptr<UnitState>& unit, PrimaryEvent e, const std::string& message = "No fill");
void secondReady(const std::string& placement);
void secondError(const std::string& message);
void secondStarted(const std::string& placement);
void secondFinished(const std::string& placement, ShowResult result);

// The networks' own strays: kind 0..kKinds-1, delivered on networkOf(kind)'s SDK thread.
// A stray that would belong to a show on screen is not sent (nothing could tell it from the
// show's own event), nor a reward of the video while its last show, closed, is unrewarded
// (it would read as that show's late reward).
inline constexpr int kKinds = 10;
Network networkOf(int kind);
void randomEvent(int kind);

}  // namespace patrol::ads::stray
