// Trigger zones and the heaviest level headless:
//   BM_TriggerZoneStep/N    one physics step of a bare world holding N trigger zones spread over
//                           a 2 km square and one body moving through them (the zones' broad
//                           phase: the cost should hardly grow with N)
//   BM_HeaviestLevelProcess the game executable run headless as a player gets to mode 5, level 10:
//                           started in the level selection, the level chosen, the loading
//                           screen, the autopilot's drive with a dump every 10 s of game time
//                           (as bench/headless_level.sh) until the dump that shows the level
//                           complete, then quit. x_real_time is game seconds at the completion
//                           over wall seconds since the process started; exit_ms the wall time
//                           from the quit to the end of the process. Run it with
//                           --benchmark_repetitions=5 for the median.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

namespace {

// The game as a child process reading its script from a pipe, so that the next command can
// depend on the last dump.
struct Child {
  pid_t pid = -1;
  FILE* in = nullptr;   // the game's standard input
  FILE* out = nullptr;  // its standard output
};

Child spawn(const std::vector<std::string>& args) {
  int toChild[2], fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return {};
  Child c;
  c.pid = ::fork();
  if (c.pid == 0) {
    ::dup2(toChild[0], 0);
    ::dup2(fromChild[1], 1);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 2);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  c.in = ::fdopen(toChild[1], "w");
  c.out = ::fdopen(fromChild[0], "r");
  return c;
}

bool readLine(FILE* f, std::string& line) {
  line.clear();
  char buf[1 << 16];
  while (std::fgets(buf, sizeof buf, f)) {
    line += buf;
    if (!line.empty() && line.back() == '\n') return true;
  }
  return !line.empty();
}

}  // namespace

static void BM_HeaviestLevelProcess(benchmark::State& state) {
  namespace fs = std::filesystem;
  using clock = std::chrono::steady_clock;
  const fs::path data = fs::temp_directory_path() / ("patrol_bench_heaviest_" + std::to_string(::getpid()));
  double game = 0, wall = 0, exitWall = 0;
  for (auto _ : state) {
    fs::remove_all(data);
    fs::create_directories(data);
    const auto t0 = clock::now();
    Child c = spawn({PATROL_EXE, "--headless", "--seed", "1", "--data-dir", data.string(), "--content-dir", PATROL_CONTENT_DIR, "--scene",
                     "LevelSelection", "--script", "-"});
    if (!c.in || !c.out) {
      state.SkipWithError("cannot start the game");
      break;
    }
    std::fputs("set Unlockmode5 1\nset LevelsCompletedMode5 9\nframes 2\ncall LevelSelection.modeSelectionPanel 5\n"
               "call LevelSelection.levelSelected 10\nuntil-scene FinalScene 600\nautopilot on\nseconds 10\ndump\n",
               c.in);
    std::fflush(c.in);
    double at = -1;
    std::string line;
    for (int dumps = 0; dumps < 60 && readLine(c.out, line);) {
      if (line.empty() || line.front() != '{') continue;
      ++dumps;
      if (line.find("\"GamePlayManager.isLevelComplete\":true") != std::string::npos) {
        wall += std::chrono::duration<double>(clock::now() - t0).count();
        at = nlohmann::json::parse(line).at("time").get<double>();
        break;
      }
      std::fputs("seconds 10\ndump\n", c.in);
      std::fflush(c.in);
    }
    const auto quitAt = clock::now();
    std::fputs("quit\n", c.in);
    std::fclose(c.in);
    while (readLine(c.out, line)) {
    }
    std::fclose(c.out);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    exitWall += std::chrono::duration<double>(clock::now() - quitAt).count();
    if (at < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the level was not completed, or the game exited with an error");
      break;
    }
    game += at;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["game_s"] = game / n;
  state.counters["wall_s"] = wall / n;
  state.counters["exit_ms"] = 1000.0 * exitWall / n;
  state.counters["x_real_time"] = wall > 0 ? game / wall : 0;
  fs::remove_all(data);
}
BENCHMARK(BM_HeaviestLevelProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
