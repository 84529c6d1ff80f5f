// Course and autopilot figures, in one process with the game's own systems (headless):
//   BM_AutopilotFiftyLevels  the autopilot drives all fifty levels with vehicle 0 to the finish:
//                            game seconds, wall seconds, the speed of the slowest level as a
//                            multiple of real time, peak RSS and RSS growth first to last load
//   BM_HeaviestLevelAutopilot  mode 5 level 10 driven to the finish, as a multiple of real time
//   BM_CourseBuild           switching a course on builds its geometry: colliders only
//                            (headless) and with everything that shows (windowed)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>

#include "gameplay/Autopilot.h"
#include "gameplay/Course.h"
#include "platform/host/HeadlessGame.h"
#include "state/Handover.h"

using namespace patrol;

namespace {

using Clock = std::chrono::steady_clock;

// The game as `patrol --headless` sets it up.
struct Game : HeadlessGame {
  Game() : HeadlessGame(PATROL_CONTENT_DIR) {}
  ~Game() { Autopilot::get().setOn(false); }
  void startLevel(int mode, int level) {
    resetHandover();
    LevelSelectionStatics::modeValue = mode;
    *LevelSelectionStatics::levelOfMode(mode) = level;
    engine.setScene(loader->load("FinalScene"));
    engine.runFrame(1.0 / 60.0);
  }
  // Drives the level with the autopilot until it is complete (or fails, or 6 minutes pass).
  // Returns the game seconds it took; wall seconds in `wall`.
  double drive(int mode, int level, double& wall, bool& finished) {
    startLevel(mode, level);
    Autopilot::get().setOn(true);
    const double t0 = engine.time().time;
    const auto w0 = Clock::now();
    for (int f = 0; f < 60 * 360; ++f) {
      engine.runFrame(1.0 / 60.0);
      if (GamePlayManagerStatics::isLevelComplete || GamePlayManagerStatics::isLevelFailed) break;
    }
    wall = std::chrono::duration<double>(Clock::now() - w0).count();
    finished = GamePlayManagerStatics::isLevelComplete && !GamePlayManagerStatics::isLevelFailed;
    Autopilot::get().setOn(false);
    return engine.time().time - t0;
  }
};

long rssKb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

static void BM_AutopilotFiftyLevels(benchmark::State& state) {
  for (auto _ : state) {
    Game g;
    double game = 0, wall = 0, slowest = 1e9;
    int finished = 0;
    long first = 0;
    for (int k = 0; k < 50; ++k) {
      double w = 0;
      bool done = false;
      const double t = g.drive(1 + k / 10, 1 + k % 10, w, done);
      if (k == 0) first = rssKb();
      game += t;
      wall += w;
      finished += done;
      slowest = std::min(slowest, t / w);
    }
    const long last = rssKb();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["levels_finished"] = finished;
    state.counters["game_s"] = game;
    state.counters["wall_s"] = wall;
    state.counters["x_real_time_all"] = game / wall;
    state.counters["x_real_time_slowest_level"] = slowest;
    state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
    state.counters["rss_growth_KB"] = static_cast<double>(last - first);
  }
}
BENCHMARK(BM_AutopilotFiftyLevels)->Unit(benchmark::kSecond)->Iterations(1);

static void BM_HeaviestLevelAutopilot(benchmark::State& state) {
  Game g;
  double game = 0, wall = 0;
  for (auto _ : state) {
    double w = 0;
    bool done = false;
    game += g.drive(5, 10, w, done);
    wall += w;
    if (!done) state.SkipWithError("the autopilot did not finish mode 5 level 10");
  }
  state.counters["x_real_time"] = game / wall;
}
BENCHMARK(BM_HeaviestLevelAutopilot)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_CourseBuild(benchmark::State& state) {
  const bool drawn = state.range(0) != 0;
  Game g;
  g.engine.headless = !drawn;
  for (auto _ : state) {
    state.PauseTiming();
    g.engine.setScene(g.loader->load("FinalScene"));
    GameObject* root = g.engine.findPath("Courses/Mode5Level10");
    state.ResumeTiming();
    root->setActive(true);
    benchmark::DoNotOptimize(Course::active());
  }
  state.SetLabel(drawn ? "road, barriers, scenery (windowed)" : "road, barriers, solids (headless)");
}
BENCHMARK(BM_CourseBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
