// The slow-motion camera moves (a jump, the finish) keep the car in the picture, in the part
// of a landscape screen the on-screen controls leave free: the autopilot drives real courses
// with the game's own systems, and on every frame of a move the car's middle is projected
// through the main camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "courses_level.h"
#include "gameplay/Autopilot.h"
#include "platform/render/Scene3D.h"

using namespace patrol;
using patrol::test::CourseLevel;

namespace {

// Normalised device coordinates (x right, y up, -1..1) of the free part of a 16:9 screen: the
// steering arrows, pedals, boost and auto buttons and the speedometer fill the corners and the
// bottom, the level and cash badges and the buttons the top.
constexpr float kAspect = 16.f / 9.f;
constexpr float kFreeX = 0.45f, kFreeBottom = -0.45f, kFreeTop = 0.65f;

struct Shot {
  int frames = 0, inShot = 0;
  float worstX = 0.f, worstY = 0.f;  // the projected car farthest from the middle
};

bool moving() { return CompleteFailStatics::lerpBoolf || CompleteFailStatics::lerpBoolfinish || CompleteFailStatics::resetlerpBoolf; }

}  // namespace

TEST(CoursesCamera, SlowMotionMovesKeepTheCarInTheFreePartOfTheScreen) {
  struct Case {
    int mode, level;
  };
  // Jumps and finishes on both sides of the road, by day and in the snow.
  const Case cases[] = {{1, 3}, {2, 6}, {4, 9}};
  for (const Case& k : cases) {
    SCOPED_TRACE("mode " + std::to_string(k.mode) + " level " + std::to_string(k.level));
    CourseLevel lv(k.mode, k.level);
    Autopilot::get().setOn(true);
    Shot jump, finish;
    bool sawFinish = false;
    for (int f = 0; f < 60 * 150 && !GamePlayManagerStatics::isLevelComplete && !GamePlayManagerStatics::isLevelFailed; ++f) {
      lv.frames(1);
      if (!moving()) continue;
      Shot& s = CompleteFailStatics::lerpBoolfinish || sawFinish ? finish : jump;
      if (CompleteFailStatics::lerpBoolfinish) sawFinish = true;
      Camera* cam = Camera::main();
      GameObject* car = VehicleController::current()->gameObject();
      ASSERT_TRUE(cam && car);
      const Vec4 clip = cam->projectionMatrix(kAspect) * cam->worldToCameraMatrix() * Vec4(car->position() + Vec3(0, 0.7f, 0), 1.f);
      ++s.frames;
      const bool ahead = clip.w > 0.f;
      const float x = ahead ? clip.x / clip.w : 9.f, y = ahead ? clip.y / clip.w : 9.f;
      if (ahead && std::abs(x) <= kFreeX && y >= kFreeBottom && y <= kFreeTop) ++s.inShot;
      if (std::max(std::abs(x), std::abs(y)) > std::max(std::abs(s.worstX), std::abs(s.worstY))) {
        s.worstX = x;
        s.worstY = y;
      }
    }
    Autopilot::get().setOn(false);
    ASSERT_TRUE(GamePlayManagerStatics::isLevelComplete) << "the autopilot did not finish the level";
    for (const auto& [what, s] : {std::pair<const char*, const Shot&>{"jump", jump}, {"finish", finish}}) {
      SCOPED_TRACE(what);
      ASSERT_GT(s.frames, 60) << "no slow-motion move";
      // A frame or two at the hand-overs may clip a corner; the shot itself keeps the car.
      EXPECT_GE(s.inShot, s.frames * 97 / 100) << s.inShot << " of " << s.frames << " frames; farthest at (" << s.worstX << ", " << s.worstY
                                               << ")";
    }
  }
}
