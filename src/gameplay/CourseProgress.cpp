/*
 * Turns the driven car's position into a distance along the active course and shows it as a bar,
 * checkpoint marks and text. The first update that finds no set-up runs it, fixing the start and
 * finish distances that later updates measure against. From then on the car is projected onto the
 * centre line, and the furthest distance reached drives the fill, the text and the mark colours. A
 * failed level freezes that distance and writes the crash line once.
 */
#include "gameplay/CourseProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gameplay/Course.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/LevelClock.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "state/LevelTimes.h"

namespace patrol {

std::string CourseProgress::words(float metres) {
  char b[32];
  const float m = std::max(0.f, metres);
  // The switch comes at 995 because rounding to tens would give "1000 m" from there: 994 reads
  // "990 m", 995 reads "1.0 km".
  if (m >= 995.f) std::snprintf(b, sizeof b, "%.1f km", m / 1000.f);
  else std::snprintf(b, sizeof b, "%d m", static_cast<int>(std::lround(m / 10.f) * 10));
  return b;
}

// Once the course and the vehicle are there: the way runs from where the vehicle starts to the
// finish arch; a mark for each checkpoint on it.
void CourseProgress::setUp() {
  const Course* course = Course::active();
  const GamePlayManager* gm = GamePlayManager::instance.get();
  GameObject* car = gm ? gm->drivenCar() : nullptr;
  if (!course || !course->valid() || !car) {
    gameObject()->setActive(false);
    return;
  }
  // Set before the track is looked up, so a missing track costs only the marks.
  setUp_ = true;
  startS_ = course->project(car->position());
  // At least 1 m of way, so the divisions by finishS_ - startS_ never meet zero.
  finishS_ = std::max(startS_ + 1.f, course->finishDistance());
  s_ = best_ = startS_;
  GameObject* back = track.get();
  if (!back) return;
  for (const CourseFeature& f : course->features) {
    if (f.kind != "checkpoint" || f.s <= startS_ || f.s >= finishS_) continue;
    GameObject* mark = Engine::get().createObject("Checkpoint", back);
    auto* rt = mark->addComponent<RectTransform>();
    // Share of the way, not of the course: start 20, finish 1020 and a checkpoint at 270 give
    // 0.25.
    const float u = (f.s - startS_) / (finishS_ - startS_);
    rt->anchorMin = rt->anchorMax = Vec2(u, 0.5f);
    rt->pivot = Vec2(0.5f, 0.5f);
    rt->sizeDelta = Vec2(10.f, 40.f);
    auto* img = mark->addComponent<Image>();
    img->color = markColor;
    img->cornerRadius = 5.f;
    marks_.emplace_back(f.s, Ref<Image>(img));
  }
}

void CourseProgress::update() {
  if (!setUp_) {
    setUp();
    if (!setUp_) return;
  }
  const Course* course = Course::active();
  const GamePlayManager* gm = GamePlayManager::instance.get();
  GameObject* car = gm ? gm->drivenCar() : nullptr;
  if (course && course->valid() && car && !GamePlayManagerStatics::isLevelFailed) {
    // The last answer is the hint, so the search begins near where the car was.
    s_ = course->project(car->position(), s_);
    best_ = std::max(best_, std::min(s_, finishS_));  // a respawn or a spin does not take the way back
  }
  fraction_ = std::clamp((best_ - startS_) / (finishS_ - startS_), 0.f, 1.f);
  toGo_ = finishS_ - best_;
  if (Image* f = fill.get()) f->fillAmount = fraction_;
  if (Text* t = toGoText.get()) t->text = toGo_ <= 0.5f ? "FINISH" : words(toGo_) + " TO GO";
  for (auto& [s, mark] : marks_)
    if (Image* img = mark.get()) img->color = best_ >= s ? passedColor : markColor;
  // reported_ keeps later updates from rewriting the line with a later clock reading.
  if (GamePlayManagerStatics::isLevelFailed && !reported_) {
    reported_ = true;
    const LevelClock* clock = LevelClock::instance.get();
    const std::string time = levelrecord::formatTime(clock ? clock->elapsedMs() : 0);
    if (Text* t = crashText.get())
      t->text = words(best_ - startS_) + " OF " + words(finishS_ - startS_) + " (" + std::to_string(static_cast<int>(fraction_ * 100.f)) +
                "%) IN " + time;
  }
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(CourseProgress) {
  t.field("fill", &CourseProgress::fill);
  t.field("track", &CourseProgress::track);
  t.field("toGoText", &CourseProgress::toGoText);
  t.field("crashText", &CourseProgress::crashText);
  t.field("markColor", &CourseProgress::markColor);
  t.field("passedColor", &CourseProgress::passedColor);
}
