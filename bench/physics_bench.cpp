// Physics cost on the test track: one engine frame (one fixed step with the vehicles'
// fixedUpdate, the world step, trigger dispatch and the frame's other work) and the world step
// alone, with 1 and with 15 vehicles at full throttle. x_realtime is how many times faster than
// real time the simulation runs (1/60 s of game time per frame). In the frame benchmark,
// bullet_share is the part of the frame's wall time spent in Bullet's own step, and
// game_over_bullet what the rest of the frame adds to it (goal: at most 0.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/Vehicle.h"

using namespace patrol;

namespace {

struct TrackBench {
  Engine engine;
  std::shared_ptr<SceneLoader> loader = std::make_shared<SceneLoader>(PATROL_CONTENT_DIR);
  std::vector<VehicleController*> cars;
  int frames = 0;

  explicit TrackBench(int vehicles) {
    engine.contentDir = PATROL_CONTENT_DIR;
    engine.log().setEcho(false);
    engine.setSceneFactory([l = loader](const std::string& n) { return l->load(n); });
    PhysicsWorld::install(engine);
    engine.setScene(loader->load("TestTrack"));
    cars.push_back(engine.find("Car")->getComponent<VehicleController>());
    // More vehicles side by side on the open ground, 40 m apart, each on its own line.
    for (int i = 1; i < vehicles; ++i) {
      GameObject* o = engine.createObject("BenchCar" + std::to_string(i));
      o->setActive(false);
      auto* v = o->addComponent<VehicleController>();
      v->vehicleIndex = i % 15;
      o->setActive(true);
      cars.push_back(v);
    }
    place();
    engine.input().setHeldAxis("Vertical", 1.f);
  }
  ~TrackBench() { PhysicsWorld::uninstall(engine); }

  void place() {
    for (size_t i = 0; i < cars.size(); ++i) {
      GameObject* o = cars[i]->gameObject();
      o->setPosition(Vec3(i == 0 ? 0.f : -300.f + 40.f * static_cast<float>(i), 0.1f, 20.f));
      o->setRotation(Quat(1.f, 0.f, 0.f, 0.f));
      if (auto* rb = o->getComponent<Rigidbody>()) rb->syncFromObject();
      cars[i]->setControls(0.f, 1.f);
    }
    frames = 0;
  }
  // Back to the start line every 40 s of driving, before the fastest car runs out of straight.
  void lap(benchmark::State& state) {
    if (++frames < 60 * 40) return;
    state.PauseTiming();
    place();
    state.ResumeTiming();
  }
};

}  // namespace

static void BM_TestTrackFrame(benchmark::State& state) {
  TrackBench b(static_cast<int>(state.range(0)));
  for (int i = 0; i < 120; ++i) b.engine.runFrame(1.0 / 60.0);
  const PhysicsWorld& w = *PhysicsWorld::instance();
  double frames = 0, bullet = 0;
  for (auto _ : state) {
    const double before = w.bulletSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    b.engine.runFrame(1.0 / 60.0);
    frames += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    bullet += w.bulletSeconds() - before;
    b.lap(state);
  }
  state.counters["bullet_share"] = bullet / frames;
  state.counters["game_over_bullet"] = (frames - bullet) / bullet;
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TestTrackFrame)->Arg(1)->Arg(15)->Unit(benchmark::kMicrosecond);

static void BM_PhysicsWorldStep(benchmark::State& state) {
  TrackBench b(static_cast<int>(state.range(0)));
  for (int i = 0; i < 120; ++i) b.engine.runFrame(1.0 / 60.0);
  PhysicsWorld& w = *PhysicsWorld::instance();
  for (auto _ : state) {
    w.fixedStep(1.f / 60.f);
    w.afterFixedStep();
    b.lap(state);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhysicsWorldStep)->Arg(1)->Arg(15)->Unit(benchmark::kMicrosecond);

