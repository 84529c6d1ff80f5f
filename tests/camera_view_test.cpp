// The chase camera keeps the car in view: a wall between the car and the camera's place
// pulls the camera in (on the test track, in this process); and a jump's view hands back to
// the chase camera while the car is still in the air (mode 1 level 3 under the autopilot).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "gameplay/Course.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/TestTrack.h"
#include "platform/vehicle/Vehicle.h"
#include "platform/vehicle/VehicleTable.h"
#include "support/GameRun.h"
#include "vehicle_track.h"

using namespace patrol;
using namespace patrol::test;

namespace {

float yawOf(const Quat& q) {
  const Vec3 f = forwardOf(q);
  return std::atan2(f.x, f.z);
}

}  // namespace

// A wall behind the car: the car stands on the wall lane with its tail 1.2 m off a 3 m wall (a
// building's side, a tall barrier) and drives slowly away from it. The camera's own place, 6 m
// behind the car, lies inside or beyond the wall for the first seconds: every frame it stays
// in front of the wall, and once the car is far enough it is back at its own distance.
TEST(ChaseCameraView, AWallBehindTheCarPullsTheCameraIn) {
  TrackEngine track;
  Engine& e = track.engine;
  TestTrack* t = e.findObjectOfType<TestTrack>();
  ChaseCamera* cam = e.findObjectOfType<ChaseCamera>();
  ASSERT_TRUE(t && t->car.get() && t->startLine.get() && cam);
  GameObject* car = t->car.get();
  auto* rb = car->getComponent<Rigidbody>();
  const float yaw0 = yawOf(t->startLine->rotation());
  const Vec3 ahead(std::sin(yaw0), 0.f, std::cos(yaw0));
  const Vec3 start = t->startLine->position() + ahead * 50.f;
  const float halfLength = car->getComponent<VehicleController>()->row().build.length * 0.5f;
  GameObject* wall = e.createObject("TallWall");
  wall->setPosition(start - ahead * (halfLength + 1.2f + 0.25f) + Vec3(0.f, 1.5f, 0.f));
  wall->setRotation(t->startLine->rotation());
  wall->addComponent<BoxCollider>()->size = Vec3(12.f, 3.f, 0.5f);
  car->setPosition(start + Vec3(0.f, 0.05f, 0.f));
  car->setRotation(t->startLine->rotation());
  rb->syncFromObject();
  cam->gameObject()->setPosition(start + Vec3(0.f, 2.3f, 0.f));
  const Vec3 face = start - ahead * (halfLength + 1.2f);
  Input& in = e.input();
  for (int i = 0; i < 30; ++i) e.runFrame(1.0 / 60.0);
  in.setHeldAxis("Vertical", 0.25f);
  int pulled = 0;
  for (int i = 0; i < 240; ++i) {
    e.runFrame(1.0 / 60.0);
    const float behind = glm::dot(face - cam->gameObject()->position(), ahead);
    ASSERT_LT(behind, 0.f) << "frame " << i << ": the camera is " << behind << " m behind the wall's face";
    pulled += cam->sightPulled();
  }
  in.setHeldAxis("Vertical", 0.f);
  EXPECT_GT(pulled, 10) << "the wall stood in the camera's way for a while (" << pulled << " frames)";
  EXPECT_FALSE(cam->sightPulled()) << "4 s later the car is far enough from the wall for the camera's own place";
}

// The jump of mode 1 level 3: the jump's view (the chase camera off) ends with the chase camera
// back on while the car is still over the gap, before it comes down on the landing deck.
TEST(ChaseCameraView, AJumpsViewHandsBackBeforeTheLanding) {
  SceneLoader loader(PATROL_CONTENT_DIR);
  auto courses = loader.loadFile("scenes/parts/courses.json", "Courses");
  const Course* course = courses->findPath("Courses/Mode1Level3/Road")->getComponent<Course>();
  ASSERT_TRUE(course);
  const CourseFeature* jump = nullptr;
  for (const CourseFeature& f : course->features)
    if (f.kind == "jump" && !jump) jump = &f;
  ASSERT_TRUE(jump);
  std::ostringstream s;
  s << "set LevelsCompletedMode1 9\nset SelectedVehicleIndex 0\nset Vehicle0 1\nframes 2\n"
       "call LevelSelection.modeSelectionPanel 1\ncall LevelSelection.levelSelected 3\n"
       "until-scene FinalScene 600\nautopilot on\nframes 1000\n";
  for (int i = 0; i < 230; ++i) s << "frames 3\ndump\n";  // the slow motion of the jump included
  GameOptions o;
  o.scene = "LevelSelection";
  const GameRun run = runGame(s.str(), o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  int shotAt = -1, backAt = -1;
  for (size_t i = 0; i < run.dumps.size() && backAt < 0; ++i) {
    const bool chase = run.dumps[i]["gameplay"]["chaseCamera"].get<bool>();
    if (shotAt < 0 && !chase) shotAt = static_cast<int>(i);
    if (shotAt >= 0 && chase) backAt = static_cast<int>(i);
  }
  ASSERT_GE(shotAt, 0) << "the jump's view never began";
  ASSERT_GE(backAt, 0) << "the chase camera never came back";
  const auto& back = run.dumps[backAt];
  EXPECT_LT(back["autopilot"]["s"].get<double>(), jump->s1) << "the chase camera came back with the car past the gap (ending at "
                                                           << jump->s1 << " m), over the landing deck";
  EXPECT_GT(back["gameplay"]["carPosition"][1].get<double>(), jump->h) << "and above the deck";
}
