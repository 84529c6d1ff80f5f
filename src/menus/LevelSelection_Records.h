#pragma once
// How well the levels went, on the level-selection screen: each completed level's button shows
// its stars and its best time, each mode card the stars earned of the mode's thirty. Both read
// the level records (the "StarsMode<m>Level<n>" and "BestTimeMsMode<m>Level<n>" keys) every
// frame, so a record set in another scene shows on the next visit.
#include "platform/engine/Component.h"

namespace patrol {

// On a level button's "Record" child (children "Star1".."Star3" and the "Best" label): shown
// once the level is completed, with the stars earned lit and the others dim. The button's mode
// and level are the ones level selection gives its lock overlay.
class LevelRecord : public Component {
 public:
  void start() override;
  void update() override;
  int mode() const { return mode_; }
  int level() const { return level_; }

 private:
  int mode_ = 0, level_ = 0;
};

// On a mode card: "12 / 30" into its "Count" child.
class ModeStars : public Component {
 public:
  int mode = 1;
  void update() override;
};

}  // namespace patrol
