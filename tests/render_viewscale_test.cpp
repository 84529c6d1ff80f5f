// The 3D view's scale chosen from the frame time: full size while frames fit their budget,
// one step down per window of slow frames, back up only once frames would fit one step up.
#include <gtest/gtest.h>

#include <vector>

#include "platform/render/ViewScale.h"

using patrol::ViewScaleControl;

namespace {

// Feeds `frames` frames of `ms` each; returns the scale after them.
float feed(ViewScaleControl& c, int frames, double ms) {
  float s = c.scale();
  for (int i = 0; i < frames; ++i) s = c.frame(ms);
  return s;
}

}  // namespace

TEST(ViewScale, FollowsTheFrameTimeWithHysteresis) {
  constexpr int W = ViewScaleControl::kWindow;
  struct Case {
    const char* what;
    std::vector<std::pair<int, double>> frames;  // runs of (frames, ms)
    float expect;
  };
  const Case cases[] = {
      {"frames that fit stay at full size", {{10 * W, 13.0}}, 1.f},
      {"one slow window is one step down", {{W, 20.0}}, 0.85f},
      {"slow frames go down step by step to the smallest", {{20 * W, 40.0}}, 0.5f},
      {"two hitches in a window are no reason", {{W - 2, 8.0}, {2, 80.0}, {W - 2, 8.0}, {2, 80.0}}, 1.f},
      {"fast frames right after a step down hold it", {{W, 20.0}, {ViewScaleControl::kHoldFrames - W, 5.0}}, 0.85f},
      {"then three fast windows go back up", {{W, 20.0}, {ViewScaleControl::kHoldFrames + 4 * W, 5.0}}, 1.f},
      // 12 ms at 0.85 would be about 16.6 ms at 1, over 0.9 of the budget: it stays.
      {"frames that would not fit one step up stay down", {{W, 20.0}, {ViewScaleControl::kHoldFrames + 10 * W, 12.0}}, 0.85f},
      {"times that are not times change nothing", {{10 * W, -1.0}}, 1.f},
  };
  for (const Case& c : cases) {
    ViewScaleControl control(14.0);
    float s = 1.f;
    for (auto [n, ms] : c.frames) s = feed(control, n, ms);
    EXPECT_FLOAT_EQ(s, c.expect) << c.what;
  }
}
