// Every kind of danger on the courses really ends the level: the car is put in the way of a
// barricade, a parked car, moving traffic, an open edge over water, a jump taken too slowly
// and the ground beyond the barriers, on the real courses with the game's own physics, and
// must fail the level ("when crash triggered..." and the failure latch).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "courses_level.h"
#include "gameplay/CourseParts.h"

using namespace patrol;
using patrol::test::CourseLevel;

namespace {

struct Case {
  int mode, level;
  const char* danger;
};

}  // namespace

TEST(CoursesCrash, EveryKindOfDangerEndsTheLevel) {
  const Case cases[] = {
      {1, 2, "barricade"}, {1, 1, "parked"}, {5, 8, "traffic"},
      {3, 1, "drop"},      {1, 3, "jump"},   {2, 4, "off the road"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.danger) + " on mode " + std::to_string(k.mode) + " level " + std::to_string(k.level));
    CourseLevel lv(k.mode, k.level);
    ASSERT_TRUE(Course::active());
    ASSERT_TRUE(VehicleController::current());
    const std::string danger = k.danger;
    if (danger == "off the road") {
      // over the barrier and down: the water under the world
      lv.place(60.f, 20.f, 3.f, 0.f, 0.f);
    } else {
      const CourseFeature* f = lv.feature(danger);
      ASSERT_TRUE(f) << "the level has no " << danger;
      if (danger == "barricade" || danger == "parked") {
        lv.place(f->s - 14.f, f->lat, 0.3f, 0.f, 12.f);  // straight at it
      } else if (danger == "traffic") {
        lv.place(f->s0 + 12.f, f->lat, 0.3f, 0.f, 0.f);  // standing in its lane as it comes
      } else if (danger == "drop") {
        const float mid = (f->s0 + f->s1) * 0.5f;  // towards the open edge
        lv.place(mid, f->side * (Course::active()->width * 0.5f - 2.f), 0.3f, f->side * 80.f, 7.f);
      } else if (danger == "jump") {
        lv.place(f->s0 - 4.f, 0.f, 0.3f, 0.f, 7.f);  // far too slow up the kick ramp and over the lip
      }
    }
    bool crashed = false;
    for (int i = 0; i < 60 * 10 && !GamePlayManagerStatics::isLevelFailed; ++i) {
      lv.frames(1);
      for (auto& line : lv.engine.log().takeNew()) crashed = crashed || line.find("when crash triggered...") != std::string::npos;
    }
    EXPECT_TRUE(crashed) << "no crash zone was entered";
    EXPECT_TRUE(GamePlayManagerStatics::isLevelFailed) << "the level did not fail";
    EXPECT_FALSE(GamePlayManagerStatics::isLevelComplete);
  }
}

TEST(CoursesCrash, TrafficDrivesToAndFroInItsLane) {
  CourseLevel lv(5, 8);
  const auto& traffic = lv.engine.activeScene()->findPath("Courses/Mode5Level8")->children();
  CourseTraffic* t = nullptr;
  for (auto& ch : traffic)
    if (auto* c = ch->getComponent<CourseTraffic>()) t = c;
  ASSERT_TRUE(t);
  Course* c = Course::active();
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 60 * 50; ++i) {
    lv.frames(1);
    lo = std::min(lo, t->distance());
    hi = std::max(hi, t->distance());
    const Vec3 p = t->gameObject()->position();
    ASSERT_NEAR(glm::dot(p - c->centreAt(t->distance()), c->rightAt(t->distance())), t->lat, 0.05f) << "it keeps to its lane";
  }
  EXPECT_NEAR(lo, t->s0, 0.5f);
  EXPECT_NEAR(hi, t->s1, 0.5f);
}
