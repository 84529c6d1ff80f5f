#include "platform/render/ViewScale.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace patrol {

float ViewScaleControl::frame(double ms) {
  if (!std::isfinite(ms) || ms < 0.0) return scale();
  if (hold_ > 0) --hold_;
  window_.push_back(ms);
  if (static_cast<int>(window_.size()) < kWindow) return scale();
  // The window's slow end, leaving out its two slowest frames (a load or a hitch is no reason).
  std::sort(window_.begin(), window_.end());
  const double slow = window_[window_.size() - 3];
  window_.clear();
  constexpr int last = static_cast<int>(std::size(kSteps)) - 1;
  if (slow > budgetMs_) {
    quietWindows_ = 0;
    if (step_ < last) {
      ++step_;
      hold_ = kHoldFrames;
    }
    return scale();
  }
  if (step_ == 0 || hold_ > 0) {
    quietWindows_ = 0;
    return scale();
  }
  // One step up costs about the ratio of the pixels; the whole frame is not all fill, so this
  // overestimates, and three quiet windows in a row (a second at 60 Hz) are asked for.
  const double up = kSteps[step_ - 1] / kSteps[step_];
  if (slow * up * up < 0.9 * budgetMs_) {
    if (++quietWindows_ >= 3) {
      --step_;
      quietWindows_ = 0;
    }
  } else {
    quietWindows_ = 0;
  }
  return scale();
}

}  // namespace patrol
