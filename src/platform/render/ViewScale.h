#pragma once
// The 3D view's resolution chosen from the measured frame time: a window whose frames take
// longer than their budget (the display's period, less a margin for the game's own work) draws
// its 3D view in fewer pixels, one step at a time, and goes back up once the frames would fit
// again at the larger size. A machine whose frames fit keeps the picture at full resolution.
#include <vector>

namespace patrol {

class ViewScaleControl {
 public:
  // The scales tried, largest first.
  static constexpr float kSteps[] = {1.f, 0.85f, 0.75f, 0.67f, 0.6f, 0.5f};
  static constexpr int kWindow = 20;       // frames judged together
  static constexpr int kHoldFrames = 300;  // after a step down, no step up for this long

  explicit ViewScaleControl(double budgetMs) : budgetMs_(budgetMs) {}
  // One drawn frame's time in milliseconds (drawing and presenting it); returns the scale for
  // the frames that follow.
  float frame(double ms);
  float scale() const { return kSteps[step_]; }
  double budgetMs() const { return budgetMs_; }

 private:
  double budgetMs_;
  int step_ = 0;
  int hold_ = 0;
  int quietWindows_ = 0;  // windows in a row that would have fitted one step up
  std::vector<double> window_;
};

}  // namespace patrol
