#pragma once
// A level of "FinalScene" run in this process with the game's own systems, as `patrol
// --headless` sets them up, for course tests that need to put the car somewhere.
#include <memory>
#include <string>

#include "app/ProcessState.h"
#include "gameplay/Course.h"
#include "platform/host/HeadlessGame.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/Vehicle.h"
#include "state/Handover.h"

namespace patrol::test {

// The game as `patrol --headless` sets it up, on one level of "FinalScene".
struct CourseLevel : HeadlessGame {
  CourseLevel(int mode, int level) : HeadlessGame(PATROL_CONTENT_DIR) {
    resetProcessState();
    LevelSelectionStatics::modeValue = mode;
    *LevelSelectionStatics::levelOfMode(mode) = level;
    engine.setScene(loader->load("FinalScene"));
    frames(2);
  }
  // Puts the car at a place of the course, facing `yawOffset` degrees off the road's way,
  // then sets it moving at `speed` m/s that way.
  void place(float s, float lat, float up, float yawOffset, float speed) {
    Course* c = Course::active();
    GameObject* car = VehicleController::current()->gameObject();
    car->setPosition(c->worldAt(s, lat, up));
    car->setRotation(quatFromEuler(Vec3(0.f, c->yawAt(s) + yawOffset, 0.f)));
    frames(1);  // the body takes up the new pose at the next step, at rest
    Vec3 f = forwardOf(car->rotation());
    car->getComponent<Rigidbody>()->setVelocity(f * speed);
  }
  const CourseFeature* feature(const std::string& kind) const {
    for (const CourseFeature& f : Course::active()->features)
      if (f.kind == kind) return &f;
    return nullptr;
  }
};

}  // namespace patrol::test
