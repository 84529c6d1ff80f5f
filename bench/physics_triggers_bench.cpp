// Trigger zones and the heaviest level headless:
//   BM_TriggerZoneStep/N    one physics step of a bare world holding N trigger zones spread over
//                           a 2 km square and one body moving through them (the zones' broad
//                           phase: the cost should hardly grow with N)
//   BM_HeaviestLevelProcess the game executable run headless on mode 5, level 10 with the
//                           autopilot for 145 s of real game time, the whole process from start
//                           to exit: game seconds per wall second (x_real_time). Run it with
//                           --benchmark_repetitions=5 for the median.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

using namespace patrol;

static void BM_TriggerZoneStep(benchmark::State& state) {
  Engine engine;
  engine.log().setEcho(false);
  PhysicsWorld::install(engine);
  const int zones = static_cast<int>(state.range(0));
  std::uint32_t seed = 12345;
  auto unit = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < zones; ++i) {
    GameObject* o = engine.createObject("Zone" + std::to_string(i));
    o->setPosition(Vec3(unit() * 2000.f - 1000.f, 0.f, unit() * 2000.f - 1000.f));
    o->setRotation(glm::angleAxis(unit() * 6.28f, Vec3(0, 1, 0)));
    auto* box = o->addComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = Vec3(8.f + unit() * 20.f, 4.f, 3.f);
  }
  GameObject* car = engine.createObject("Car");
  car->addComponent<BoxCollider>()->size = Vec3(2.f, 1.5f, 4.5f);
  auto* rb = car->addComponent<Rigidbody>();
  rb->useGravity = false;
  rb->setVelocity(Vec3(20.f, 0.f, 14.f));
  PhysicsWorld& w = *PhysicsWorld::instance();
  int n = 0;
  for (auto _ : state) {
    if (++n % 4000 == 0) {  // back across the square before leaving it
      car->setPosition(Vec3(-900.f, 0.f, -900.f));
      rb->syncFromObject();
      rb->setVelocity(Vec3(20.f, 0.f, 14.f));
    }
    w.fixedStep(1.f / 60.f);
    w.afterFixedStep();
  }
  state.counters["zones"] = zones;
  PhysicsWorld::uninstall(engine);
}
BENCHMARK(BM_TriggerZoneStep)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

static void BM_HeaviestLevelProcess(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("patrol_bench_heaviest_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "drive.txt", out = dir / "out.json", data = dir / "data";
  std::ofstream(script) << "static LevelSelection.modeValue 5\n"
                           "static LevelSelection.mode5lvlno 10\n"
                           "frames 2\nautopilot on\nseconds 145\ndump\nquit\n";
  const std::string cmd = std::string("'") + PATROL_EXE + "' --headless --scene FinalScene --seed 1 --data-dir '" + data.string() +
                          "' --script '" + script.string() + "' > '" + out.string() + "' 2>/dev/null";
  double game = 0, wall = 0;
  for (auto _ : state) {
    fs::remove_all(data);
    fs::create_directories(data);
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) {
      state.SkipWithError("the game exited with an error");
      break;
    }
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    game += nlohmann::json::parse(text.str()).at("time").get<double>();
  }
  state.counters["game_s"] = game / static_cast<double>(state.iterations());
  state.counters["wall_s"] = wall / static_cast<double>(state.iterations());
  state.counters["x_real_time"] = wall > 0 ? game / wall : 0;
  fs::remove_all(dir);
}
BENCHMARK(BM_HeaviestLevelProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
