#pragma once
// The test track in this process, as tools/vehicle_tune runs it: the game's content, physics
// installed, the TestTrack scene loaded. Shared by the driving-feel and garage-stat tests.
#include <memory>
#include <string>

#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace patrol::test {

struct TrackEngine {
  Engine engine;
  TrackEngine() {
    engine.contentDir = PATROL_CONTENT_DIR;
    engine.log().setEcho(false);
    auto loader = std::make_shared<SceneLoader>(engine.contentDir);
    engine.setSceneFactory([loader](const std::string& n) { return loader->load(n); });
    PhysicsWorld::install(engine);
    engine.setScene(loader->load("TestTrack"));
  }
  ~TrackEngine() { PhysicsWorld::uninstall(engine); }
};

}  // namespace patrol::test
