// Gameplay scene figures, in one process with the game's own systems (headless):
//   BM_FinalSceneLoad        building "FinalScene" and its first frame (the level start), per level
//   BM_FiftyLevelLoads       all fifty levels loaded twice in a row: peak RSS, RSS growth over the first round
//                            and over the second
//   BM_MenuLoopThousandLoads 1,000 loads of the menu scenes: RSS growth
//   BM_HeaviestLevelSim/N    simulated game seconds per wall second with the throttle held (mode 5, level 10)
//                            with N vehicles active, and what the frame adds to Bullet's own step
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "platform/host/HeadlessGame.h"
#include "gameplay/Course.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/Vehicle.h"
#include "state/Handover.h"

using namespace patrol;

namespace {

// The game as `patrol --headless` sets it up.
struct Game : HeadlessGame {
  Game() : HeadlessGame(PATROL_CONTENT_DIR) {}
  // Loads the gameplay scene on a level and runs its first frame (the level start).
  void playLevel(int mode, int level) {
    LevelSelectionStatics::modeValue = mode;
    *LevelSelectionStatics::levelOfMode(mode) = level;
    engine.setScene(loader->load("FinalScene"));
    engine.runFrame(1.0 / 60.0);
  }
};

long rssKb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

static void BM_FinalSceneLoad(benchmark::State& state) {
  Game g;
  int k = 0;
  for (auto _ : state) {
    g.playLevel(1 + (k / 10) % 5, 1 + k % 10);
    ++k;
  }
  state.SetLabel("build + level start, all fifty levels in turn");
}
BENCHMARK(BM_FinalSceneLoad)->Unit(benchmark::kMillisecond)->Iterations(50);

static void BM_FiftyLevelLoads(benchmark::State& state) {
  for (auto _ : state) {
    Game g;
    long first = 0, round1 = 0;
    // Two rounds of all fifty: the first grows with the courses' sizes, the second shows
    // whether anything is kept from one load to the next.
    for (int k = 0; k < 100; ++k) {
      g.playLevel(1 + (k % 50) / 10, 1 + k % 10);
      for (int f = 0; f < 30; ++f) g.engine.runFrame(1.0 / 60.0);
      if (k == 0) first = rssKb();
      if (k == 49) round1 = rssKb();
    }
    const long last = rssKb();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
    state.counters["growth_first_to_50th_KB"] = static_cast<double>(round1 - first);
    state.counters["growth_second_round_KB"] = static_cast<double>(last - round1);
  }
}
BENCHMARK(BM_FiftyLevelLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

// The menu loop loaded 1,000 times ("MainMenu", "Garage", "LevelSelection" in turn, ten frames
// each): RSS after the first hundred loads (everything warmed up) and growth from there on.
static void BM_MenuLoopThousandLoads(benchmark::State& state) {
  for (auto _ : state) {
    Game g;
    const char* scenes[] = {"MainMenu", "Garage", "LevelSelection"};
    long warm = 0;
    for (int k = 0; k < 1000; ++k) {
      g.engine.setScene(g.loader->load(scenes[k % 3]));
      for (int f = 0; f < 10; ++f) g.engine.runFrame(1.0 / 60.0);
      if (k == 99) warm = rssKb();
    }
    const long last = rssKb();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["rss_after_100_MB"] = static_cast<double>(warm) / 1024.0;
    state.counters["growth_100_to_1000_KB"] = static_cast<double>(last - warm);
    state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  }
}
BENCHMARK(BM_MenuLoopThousandLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_HeaviestLevelSim(benchmark::State& state) {
  Game g;
  const int vehicles = static_cast<int>(state.range(0));
  // The player's car, and for the crowded run fourteen more along the road ahead of it, each
  // 30 m further on, all at full throttle.
  auto start = [&] {
    g.playLevel(5, 10);
    if (Course* c = Course::active())
      for (int i = 1; i < vehicles; ++i) {
        GameObject* o = g.engine.createObject("BenchCar" + std::to_string(i));
        o->setActive(false);
        o->addComponent<VehicleController>()->vehicleIndex = i % 15;
        const float s = 30.f * static_cast<float>(i);
        o->setPosition(c->worldAt(s, 0.f, 0.6f));
        const Vec3 f = c->forwardAt(s);
        o->setRotation(lookRotation(f));
        o->setActive(true);
      }
  };
  start();
  g.engine.input().setHeldAxis("Vertical", 1.f);
  const int frames = 600;  // 10 s of game time a pass
  double simulated = 0, wall = 0, bullet = 0;
  for (auto _ : state) {
    const double before = PhysicsWorld::instance()->bulletSeconds();
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) g.engine.runFrame(1.0 / 60.0);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    bullet += PhysicsWorld::instance()->bulletSeconds() - before;
    simulated += frames / 60.0;
    state.PauseTiming();
    start();  // back to the start, so every pass drives the same stretch
    state.ResumeTiming();
  }
  state.counters["x_real_time"] = simulated / wall;
  state.counters["game_over_bullet"] = (wall - bullet) / bullet;
}
BENCHMARK(BM_HeaviestLevelSim)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(5);
