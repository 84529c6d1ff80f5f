// Engine core figures: settings store read and write, headless frame cost, start-up.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/content/Registry.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/store/SqliteStore.h"

using namespace patrol;
namespace fs = std::filesystem;

namespace {

std::string benchDir(const char* tag) {
  fs::path d = fs::temp_directory_path() / ("patrol-bench-" + std::to_string(getpid())) / tag;
  fs::remove_all(d);
  fs::create_directories(d);
  return d.string();
}

class Spinner : public Component {
 public:
  float angle = 0;
  void update() override { angle += 90.f * Engine::get().time().deltaTime; }
};
PATROL_COMPONENT(Spinner) { t.field("angle", &Spinner::angle); }

// Writes the cash once a frame when `writes` is set, as a level outcome or a purchase does.
class CashWriter : public Component {
 public:
  bool writes = false;
  int n = 0;
  void update() override {
    if (writes) Engine::get().store().setInt("TotalEarning", ++n);
  }
};
PATROL_COMPONENT(CashWriter) { t.field("writes", &CashWriter::writes); }

}  // namespace

static void BM_StoreReadFromMemory(benchmark::State& state) {
  SqliteStore store(benchDir("read"), nullptr);
  for (int i = 0; i < 15; ++i) store.setInt("Vehicle" + std::to_string(i), i & 1);
  store.setInt("TotalEarning", 1234);
  const std::string key = "TotalEarning";
  for (auto _ : state) benchmark::DoNotOptimize(store.getInt(key));
}
BENCHMARK(BM_StoreReadFromMemory);

// Write-through latency: median and p99 of single writes, each its own committed transaction.
static void BM_StoreWriteThrough(benchmark::State& state) {
  SqliteStore store(benchDir("write"), nullptr);
  std::vector<double> us;
  int i = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    store.setInt("TotalEarning", ++i);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}
BENCHMARK(BM_StoreWriteThrough)->Iterations(3000);

// The writes of one outcome (a level completion writes up to five keys, a purchase two) made
// in one batch, one commit, against the same writes committed one by one. Each iteration is
// one outcome; the figures are per outcome.
static void storeOutcome(benchmark::State& state, bool grouped) {
  SqliteStore store(benchDir(grouped ? "grouped" : "ungrouped"), nullptr);
  const int keys = static_cast<int>(state.range(0));
  std::vector<std::string> names;
  for (int k = 0; k < keys; ++k) names.push_back("Key" + std::to_string(k));
  std::vector<double> us;
  int i = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ++i;
    if (grouped) {
      StoreBatch batch(store);
      for (auto& k : names) store.setInt(k, i);
    } else {
      for (auto& k : names) store.setInt(k, i);
    }
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}
static void BM_StoreOutcomeGrouped(benchmark::State& state) { storeOutcome(state, true); }
static void BM_StoreOutcomeOneByOne(benchmark::State& state) { storeOutcome(state, false); }
BENCHMARK(BM_StoreOutcomeGrouped)->Arg(1)->Arg(2)->Arg(5)->Iterations(2000);
BENCHMARK(BM_StoreOutcomeOneByOne)->Arg(2)->Arg(5)->Iterations(2000);

// A headless frame of 1,000 spinning objects that writes a key to the settings file, against
// the same frame without the write (Arg 1: writes, 0: does not).
static void BM_FrameWithStoreWrite(benchmark::State& state) {
  Engine engine;
  engine.log().setEcho(false);
  engine.setStore(std::make_unique<SqliteStore>(benchDir(state.range(0) ? "framewrite" : "framenowrite"), nullptr));
  SceneLoader loader(PATROL_CONTENT_DIR);
  json doc = json::parse(R"({"objects": [ {"name": "Root", "components": [{"type": "CashWriter"}], "children": [
      {"repeat": {"var": "i", "from": 1, "to": 1000}, "object": {"name": "O${i}", "components": [{"type": "Spinner"}]}} ]} ]})");
  engine.setScene(loader.loadJson(doc, "frame.json", "Frame"));
  engine.find("Root")->getComponent<CashWriter>()->writes = state.range(0) != 0;
  for (auto _ : state) engine.runFrame(1.0 / 60.0);
}
BENCHMARK(BM_FrameWithStoreWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_HeadlessFrameSplash(benchmark::State& state) {
  Engine engine;
  engine.log().setEcho(false);
  SceneLoader loader(PATROL_CONTENT_DIR);
  engine.setSceneFactory([&](const std::string& n) { return loader.load(n); });
  engine.setScene(loader.load("Splash"));
  for (auto _ : state) {
    engine.runFrame(1.0 / 60.0);
    if (engine.activeSceneName() != "Splash") {
      state.PauseTiming();
      engine.setScene(loader.load("Splash"));
      state.ResumeTiming();
    }
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrameSplash);

static void BM_HeadlessFrameThousandObjects(benchmark::State& state) {
  Engine engine;
  engine.log().setEcho(false);
  SceneLoader loader(".");
  json doc = json::parse(R"({"objects": [ {"name": "Root", "children": [
      {"repeat": {"var": "i", "from": 1, "to": 1000}, "object": {"name": "O${i}", "components": [{"type": "Spinner"}]}} ]} ]})");
  engine.setScene(loader.loadJson(doc, "thousand.json", "Thousand"));
  for (auto _ : state) engine.runFrame(1.0 / 60.0);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrameThousandObjects);

static void BM_LoadingScreen222Frames(benchmark::State& state) {
  Engine engine;
  SceneLoader loader(std::string(PATROL_SOURCE_DIR) + "/tests/content/flow");
  engine.setSceneFactory([&](const std::string& n) { return loader.load(n); });
  for (auto _ : state) {
    state.PauseTiming();
    engine.loadSceneNow("Workshop");
    state.ResumeTiming();
    for (int i = 0; i < 222; ++i) engine.runFrame(1.0 / 60.0);
  }
}
BENCHMARK(BM_LoadingScreen222Frames)->Unit(benchmark::kMillisecond);

// Process start to the end of the first frame of "Splash" (the driver prints its dump line
// then), and to the process's exit; the peak resident set. The whole game, headless; a data
// folder made by the first run, as a player's would be.
static void BM_ProcessStartHeadless(benchmark::State& state) {
  const std::string data = benchDir("start");
  long maxRssKb = 0;
  double toFirstFrame = 0;
  for (auto _ : state) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) break;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::freopen("/dev/null", "w", stderr);
      execl(PATROL_EXE, PATROL_EXE, "--headless", "--data-dir", data.c_str(), "--content-dir", PATROL_CONTENT_DIR, "--script", "-",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    (void)!write(in[1], "frames 1\ndump\nquit\n", 20);
    close(in[1]);
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
    }
    toFirstFrame += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    while (read(out[0], &c, 1) == 1) {
    }
    close(out[0]);
    int status;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    maxRssKb = std::max(maxRssKb, ru.ru_maxrss);
  }
  state.counters["first_frame_ms"] = toFirstFrame / static_cast<double>(state.iterations());
  state.counters["peak_rss_MB"] = static_cast<double>(maxRssKb) / 1024.0;
}
BENCHMARK(BM_ProcessStartHeadless)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
