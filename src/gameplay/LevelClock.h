#pragma once
// The level clock and the level's records: how long the run has been going, shown on the HUD;
// at the finish the time, the level's best time and "NEW RECORD" on the completion panel, and
// the stars earned against the course's par times, lit one by one.
//
// The clock counts physics steps from the first drive input of the run (throttle, brake or
// steering asked of the driven vehicle, by the player or the autopilot; the time before it,
// looking round or reading the caption, costs nothing) to the finish zone, so it runs in game time: a slow-motion zone or a pause slows the clock exactly as
// much as it slows the car, and never costs the player. It stops at the finish zone (not at the
// completion panel 0.6 s later) and at a failure.
//
// Records (settings store, written inside the completion's store batch, so they reach the disk
// in the same commit as the progress and the cash): the best time in whole milliseconds,
// lowered only by a faster finish, and the stars, raised only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/Ui.h"
#include "state/LevelTimes.h"

namespace patrol {

class LevelClock : public Component {
 public:
  static inline Ref<LevelClock> instance;

  Ref<Text> clockText;            // HUD: the running time
  Ref<Text> timeText, bestText;   // completion panel: "TIME 0:42.37", "BEST 0:40.12"
  Ref<GameObject> recordBadge;    // completion panel: shown when the best time was beaten
  std::vector<Ref<Image>> stars;  // completion panel: the three stars
  int earned = 0;                 // stars of this run, set at the completion (shown in the dump)

  void awake() override;
  void onDestroy() override;
  void fixedUpdate() override;
  void update() override;

  // The finish zone was reached: the clock stops.
  void finishReached();
  // Game time of the run so far in whole milliseconds.
  std::int32_t elapsedMs() const;
  bool stopped() const { return stopped_; }
  // The run's first drive input has come: the clock is counting (or has counted and stopped).
  bool started() const { return started_; }
  // Physics steps counted so far.
  std::int64_t steps() const { return steps_; }
  // The completion: stops the clock, writes the level's records (mode 1..5, level 1..10; any
  // other mode records nothing) and fills the completion panel. Runs inside the completion's
  // store batch. Returns whether the run beat the level's best time.
  bool recordCompletion(int mode, int level);

 private:
  void showStars(float realSeconds);
  std::int64_t steps_ = 0;
  bool stopped_ = false;
  bool started_ = false;
  float panelClock_ = -1.f;  // real seconds since the completion panel filled; < 0 before
};

}  // namespace patrol
