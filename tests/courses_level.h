#pragma once
// A level of "FinalScene" run in this process with the game's own systems, as `patrol
// --headless` sets them up, for course tests that need to put the car somewhere.
#include <memory>
#include <string>

#include "gameplay/Course.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/physics/Physics.h"
#include "platform/store/SettingsStore.h"
#include "platform/vehicle/Vehicle.h"
#include "state/Handover.h"

namespace patrol::test {

// The game's engine as `patrol --headless` sets it up, on one level of "FinalScene".
struct Level {
  Engine engine;
  std::shared_ptr<SceneLoader> loader;
  Level(int mode, int level) {
    engine.headless = true;
    engine.log().setEcho(false);
    engine.contentDir = PATROL_CONTENT_DIR;
    engine.setStore(std::make_unique<MemoryStore>());
    loader = std::make_shared<SceneLoader>(engine.contentDir);
    engine.setSceneFactory([l = loader](const std::string& n) { return l->load(n); });
    HostOptions opt;
    opt.headless = true;
    opt.contentDir = engine.contentDir;
    for (auto& p : Host::get().plugins())
      if (p.start) p.start(engine, opt);
    resetHandover();
    LevelSelectionStatics::modeValue = mode;
    *LevelSelectionStatics::levelOfMode(mode) = level;
    engine.setScene(loader->load("FinalScene"));
    frames(2);
  }
  ~Level() {
    auto& ps = Host::get().plugins();
    for (auto it = ps.rbegin(); it != ps.rend(); ++it)
      if (it->stop) it->stop(engine);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(1.0 / 60.0);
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
