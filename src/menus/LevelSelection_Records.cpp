/*
 * Fills in the stars and best times on the level buttons and the star totals on the mode cards,
 * reading the saved keys afresh every frame. LevelRecord learns its mode and level once, in start,
 * from the live level-selection controller.
 */
#include "menus/LevelSelection_Records.h"

#include <algorithm>

#include "menus/LevelSelection.h"
#include "menus/MenuCommon.h"
#include "platform/content/Registry.h"
#include "platform/ui/Ui.h"
#include "state/Facts.h"
#include "state/Keys.h"
#include "state/LevelTimes.h"

namespace patrol {

namespace {
const Vec4 kLit{1.f, 0.773f, 0.192f, 1.f};
const Vec4 kDim{0.05f, 0.08f, 0.16f, 0.45f};
}  // namespace

void LevelRecord::start() {
  LevelSelection* ls = LevelSelection::instance.get();
  // 0 and 0 mark a button that could not be identified; update then treats it as not completed and
  // hides its children.
  if (!ls || !ls->levelOfButton(gameObject()->parent(), mode_, level_)) mode_ = level_ = 0;
}

void LevelRecord::update() {
  // With 4 levels completed, level 4 shows its record and level 5 does not.
  const bool completed = mode_ > 0 && menus::readInt(keys::LevelsCompletedMode(mode_)) >= level_;
  const int stars = completed ? std::clamp(menus::readInt(keys::Stars(mode_, level_)), 0, 3) : 0;
  const std::int32_t best = completed ? menus::readInt(keys::BestTimeMs(mode_, level_)) : 0;
  for (int k = 1; k <= 3; ++k)
    if (GameObject* s = gameObject()->findChild("Star" + std::to_string(k))) {
      s->setActive(completed);
      // Two stars earned light k = 1 and 2 and dim 3.
      if (auto* img = s->getComponent<Image>()) img->color = k <= stars ? kLit : kDim;
    }
  if (GameObject* b = gameObject()->findChild("Best")) {
    // A time of 0 means that none is stored, so the label hides.
    b->setActive(best > 0);
    if (auto* t = b->getComponent<Text>(); t && best > 0) t->text = levelrecord::formatTime(best);
  }
}

void ModeStars::update() {
  if (!facts::isMode(mode)) return;
  int total = 0;
  // Clamping each level to 0 to 3 keeps the sum within the total shown beside it.
  for (int n = 1; n <= facts::kLevelsPerMode; ++n) total += std::clamp(menus::readInt(keys::Stars(mode, n)), 0, 3);
  if (GameObject* c = gameObject()->findChild("Count"))
    if (auto* t = c->getComponent<Text>()) t->text = std::to_string(total) + " / " + std::to_string(3 * facts::kLevelsPerMode);
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(LevelRecord) {}
PATROL_COMPONENT(ModeStars) { t.field("mode", &ModeStars::mode); }
