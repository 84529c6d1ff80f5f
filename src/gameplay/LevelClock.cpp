#include "gameplay/LevelClock.h"

#include <algorithm>
#include <cmath>

#include "gameplay/Course.h"
#include "gameplay/GamePlayManager.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SettingsStore.h"
#include "platform/vehicle/Vehicle.h"
#include "state/Facts.h"
#include "state/Handover.h"
#include "state/Keys.h"

namespace patrol {


namespace {

const Vec4 kLit{1.f, 0.773f, 0.192f, 1.f};       // the gold of an earned star
const Vec4 kUnlit{0.23f, 0.28f, 0.38f, 0.9f};   // a star missed
constexpr float kStarStagger = 0.35f;            // real seconds between two stars lighting
constexpr float kStarPop = 0.3f;                 // real seconds a star takes to settle
constexpr float kStarSize = 110.f;               // reference pixels, as the panel lays them out

}  // namespace

void LevelClock::awake() { instance.reset(this); }

void LevelClock::onDestroy() {
  if (instance.get() == this) instance.reset();
}

// Fixed step, game time: one step of the run, from the step whose controls first ask the
// driven vehicle to move. Stops with the outcome.
void LevelClock::fixedUpdate() {
  if (stopped_) return;
  if (GamePlayManagerStatics::isLevelComplete || GamePlayManagerStatics::isLevelFailed) {
    stopped_ = true;
    return;
  }
  if (!started_) {
    const GamePlayManager* gm = GamePlayManager::instance.get();
    GameObject* car = gm ? gm->drivenCar() : nullptr;
    const VehicleController* v = car ? car->getComponent<VehicleController>() : nullptr;
    if (!v || !v->driveAsked()) return;
    started_ = true;
  }
  ++steps_;
}

void LevelClock::finishReached() { stopped_ = true; }

std::int32_t LevelClock::elapsedMs() const {
  const double ms = static_cast<double>(steps_) * Engine::get().time().fixedDeltaTime * 1000.0;
  return static_cast<std::int32_t>(std::min<double>(std::llround(ms), INT32_MAX));
}

bool LevelClock::recordCompletion(int mode, int level) {
  stopped_ = true;
  const std::int32_t ms = elapsedMs();
  // The par times the course's data carries (none: one star for any finish).
  const Course* course = Course::active();
  earned = course ? course->par.starsFor(static_cast<float>(ms) / 1000.f) : 1;
  bool record = false;
  std::int32_t best = ms;
  if (facts::isMode(mode) && facts::isLevel(level)) {
    SettingsStore& store = Engine::get().store();
    const std::string bestKey = keys::BestTimeMs(mode, level), starsKey = keys::Stars(mode, level);
    const std::int32_t before = store.getInt(bestKey);
    record = before <= 0 || ms < before;
    if (record) store.lowerInt(bestKey, ms);
    best = record ? ms : before;
    if (store.getInt(starsKey) < earned) store.raiseInt(starsKey, earned);
    Engine::get().log().info("level " + std::to_string(level) + " of mode " + std::to_string(mode) + " in " +
                             levelrecord::formatTime(ms) + ", " + std::to_string(earned) + " stars" +
                             (record ? ", a new best time" : ", best " + levelrecord::formatTime(best)));
  }
  if (Text* t = timeText.get()) t->text = "TIME " + levelrecord::formatTime(ms);
  if (Text* t = bestText.get()) t->text = "BEST " + levelrecord::formatTime(best);
  if (GameObject* b = recordBadge.get()) b->setActive(record);
  panelClock_ = 0.f;
  showStars(0.f);
  return record;
}

// The stars light one after another in real time (the game runs at a tenth of its speed behind
// the completion panel): each pops up larger and settles to its size; missed ones stay dim.
void LevelClock::showStars(float t) {
  for (size_t k = 0; k < stars.size(); ++k) {
    Image* img = stars[k].get();
    if (!img) continue;
    auto* rt = img->gameObject()->getComponent<RectTransform>();
    if (static_cast<int>(k) >= earned) {
      img->color = kUnlit;
      if (rt) rt->sizeDelta = Vec2(kStarSize);
      continue;
    }
    const float u = (t - kStarStagger * static_cast<float>(k)) / kStarPop;
    if (u <= 0.f) {
      img->color = kUnlit;
      if (rt) rt->sizeDelta = Vec2(kStarSize);
      continue;
    }
    img->color = kLit;
    // Up to 1.35 times its size half-way, then back to 1.
    const float s = u >= 1.f ? 1.f : 1.f + 0.35f * std::sin(3.14159265f * u);
    if (rt) rt->sizeDelta = Vec2(kStarSize * s);
  }
}

void LevelClock::update() {
  if (Text* t = clockText.get()) t->text = levelrecord::formatTime(elapsedMs());
  if (panelClock_ >= 0.f && panelClock_ < kStarStagger * 3.f + kStarPop) {
    panelClock_ += Engine::get().time().unscaledDeltaTime;
    showStars(panelClock_);
  }
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(LevelClock) {
  t.field("clockText", &LevelClock::clockText);
  t.field("timeText", &LevelClock::timeText);
  t.field("bestText", &LevelClock::bestText);
  t.field("recordBadge", &LevelClock::recordBadge);
  t.field("stars", &LevelClock::stars);
  t.field("earned", &LevelClock::earned);
}
