// The slow-motion zones of a course, driven into with the game's own physics: each one
// slows the game as the zone dispatch says and moves the course's "CameraCine" /
// "CameraCineStart" pair to its own view, so a course's later jumps and its finish get
// their own side view rather than the first jump's.
#include <gtest/gtest.h>

#include "courses_level.h"
#include "gameplay/CourseParts.h"

using namespace patrol;
using patrol::test::CourseLevel;

TEST(CoursesZones, EachSlowMotionZoneTakesTheViewBesideTheCarOnItsOwnSide) {
  struct Case {
    int mode, level;
    const char* zone;
    float timeScale;
  } cases[] = {
      {1, 8, "JumpCamera2", 0.35f},  // the second jump of a two-jump course
      {1, 3, "FinishCamera", 0.25f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.zone) + " of mode " + std::to_string(k.mode) + " level " + std::to_string(k.level));
    CourseLevel lv(k.mode, k.level);
    GameObject* root = lv.engine.findPath("Courses/Mode" + std::to_string(k.mode) + "Level" + std::to_string(k.level));
    ASSERT_TRUE(root);
    GameObject* zone = root->findChild(k.zone);
    ASSERT_TRUE(zone);
    auto* view = zone->getComponent<CourseCameraZone>();
    ASSERT_TRUE(view);
    GameObject* cine = root->findChild("CameraCine");
    GameObject* back = root->findChild("CameraCineStart");
    EXPECT_GT(glm::distance(cine->position(), view->cinePosition), 5.f) << "the view starts elsewhere";
    // drive into the zone along the road
    const float s = Course::active()->project(zone->position());
    lv.place(s - 12.f, 0.f, 0.3f, 0.f, 15.f);
    bool slowed = false;
    for (int i = 0; i < 120 && !slowed; ++i) {
      lv.frames(1);
      slowed = std::abs(lv.engine.time().timeScale - k.timeScale) < 1e-4f;
    }
    EXPECT_TRUE(slowed) << "the zone's slow motion did not start";
    // The view travels beside the car on the zone's own side of the road, turned on the car;
    // the return pose is behind the car.
    GameObject* car = VehicleController::current()->gameObject();
    const Vec3 right = zone->rotation() * Vec3(1, 0, 0);
    const float zoneSide = glm::dot(view->cinePosition - zone->position(), right);
    const float viewSide = glm::dot(cine->position() - car->position(), right);
    EXPECT_GT(zoneSide * viewSide, 0.f) << "the view is on the other side of the road";
    EXPECT_LT(glm::distance(cine->position(), car->position()), 12.f);
    EXPECT_GT(glm::dot(forwardOf(cine->rotation()), glm::normalize(car->position() - cine->position())), 0.98f);
    EXPECT_LT(glm::dot(back->position() - car->position(), forwardOf(car->rotation())), 0.f);
  }
}
