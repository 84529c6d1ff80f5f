/*
 * Logs named events to memory and, when a file is open, to a JSON-lines file, and answers a
 * dependency check on worker threads. logEvent() fills a list that takeNew() empties. The check
 * and its continuations go through runOnWorker(), and settle() joins or runs whatever that
 * collected. The plugin's system calls settle() in each render, after publishing the clock that
 * events from other threads are stamped with.
 */
#include "platform/analytics/Analytics.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "platform/backend/Backend.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/os/DataFile.h"

namespace patrol::analytics {

namespace {
// Guards g_fresh, g_file and g_session. The workers have their own mutex, so a worker can log
// while another is being started.
std::mutex g_mutex;
std::vector<std::string> g_fresh;
std::FILE* g_file = nullptr;
std::string g_session = "0";
// The platform clock for events logged off the main thread (written once a frame).
std::atomic<double> g_clock{0.0};
std::thread::id g_mainThread = std::this_thread::get_id();

// The engine's clock is read directly on the main thread only. Other threads, and the main thread
// while there is no current engine, get the value stored at the last render, or 0 before the
// first.
double clockNow() {
  if (std::this_thread::get_id() == g_mainThread)
    if (Engine* e = Engine::current()) return e->time().realtimeSinceStartup;
  return g_clock.load();
}
}  // namespace

void open(const std::string& dataDir, std::uint64_t sessionSeed) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Whichever thread calls open() counts as the main thread from here on.
  g_mainThread = std::this_thread::get_id();
  char buf[32];
  // The same seed gives the same session id, always 16 hex digits. Seed 0 leaves just the addend,
  // "5851f42d4c957f2d"; the product wraps modulo 2^64.
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(sessionSeed * 0x9E3779B97F4A7C15ull + 0x5851F42D4C957F2Dull));
  g_session = buf;
  if (g_file) std::fclose(g_file);
  // Cleared before the early return and the new open, so neither an empty dataDir nor a failed
  // open leaves a pointer to a closed file.
  g_file = nullptr;
  if (dataDir.empty()) return;
  const auto path = std::filesystem::path(dataDir) / "analytics.jsonl";
  std::string why;
  g_file = os::appendRegularFile(path.string(), why);
  if (!g_file)
    if (Engine* e = Engine::current()) e->log().warning("analytics.jsonl " + why + "; analytics events are not written to a file");
}

void close() {
  // Workers finish first so that events they log still reach the file. This must come before
  // taking g_mutex: a worker inside logEvent() needs that mutex, and joining it while holding the
  // lock would never end.
  settle();
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
}

void logEvent(const std::string& name) {
  const double t = clockNow();
  std::lock_guard<std::mutex> lock(g_mutex);
  // Kept in memory before the file check, so takeNew() sees the event even when no file is open.
  g_fresh.push_back(name);
  if (!g_file) return;
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  nlohmann::json line = {{"event", name}, {"time", t}, {"wallMs", wall}, {"session", g_session}};
  // An indent of -1 keeps the object on one line. The replace handler swaps invalid UTF-8 in a
  // name for a replacement character, where the default would throw.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), g_file);
  std::fflush(g_file);
}

std::vector<std::string> takeNew() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::string> out;
  // The swap empties g_fresh under the lock, so each event is handed out once.
  out.swap(g_fresh);
  return out;
}

std::string sessionId() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_session;
}

// ---------------------------------------------------------------- dependency check

namespace {

struct Status {
  DependencyStatus value;
  const char* name;
};
constexpr Status kStatuses[] = {
    {DependencyStatus::Available, "Available"}, {DependencyStatus::Missing, "Missing"},
    {DependencyStatus::Disabled, "Disabled"},   {DependencyStatus::Outdated, "Outdated"},
    {DependencyStatus::Updating, "Updating"},   {DependencyStatus::Denied, "Denied"},
    {DependencyStatus::Other, "Other"},
};

std::atomic<DependencyStatus> g_platformStatus{DependencyStatus::Available};

// Worker threads started by tasks and continuations, joined by settle(). Where the platform
// has no threads (the browser) the work waits in `g_deferred` and settle() runs it on the main
// thread, in the frame's render stage, as late as the joins would have been.
std::mutex g_workersMutex;
std::vector<std::thread> g_workers;
std::vector<std::function<void()>> g_deferred;

void runOnWorker(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(g_workersMutex);
  if (backend::hasThreads()) g_workers.emplace_back(std::move(fn));
  else g_deferred.push_back(std::move(fn));
}

}  // namespace

// Shared by every copy of a task and by the worker that completes it. The result is written once,
// before done turns true under the mutex, and does not change afterwards.
struct DependencyTask::State {
  std::mutex mutex;
  bool done = false;
  DependencyStatus result = DependencyStatus::Other;
  std::vector<std::function<void(DependencyStatus)>> continuations;
};

const char* dependencyStatusName(DependencyStatus s) {
  for (const Status& st : kStatuses)
    if (st.value == s) return st.name;
  return "Other";
}

// On unknown text, out keeps its old value and the result is false.
bool parseDependencyStatus(const std::string& text, DependencyStatus& out) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Status& st : kStatuses) {
    std::string n = st.name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (n == lower) {
      out = st.value;
      return true;
    }
  }
  return false;
}

void setPlatformDependencyStatus(DependencyStatus s) { g_platformStatus = s; }

void DependencyTask::continueWith(std::function<void(DependencyStatus)> fn) {
  std::shared_ptr<State> s = state_;
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (!s->done) {
      // Stored under the same lock that guards done, so the worker either finds this continuation
      // in its swap or has already set done; it cannot be lost between the two.
      s->continuations.push_back(std::move(fn));
      return;
    }
  }
  // Already complete: the continuation still runs on a worker, never inline.
  runOnWorker([s, fn = std::move(fn)] { fn(s->result); });
}

bool DependencyTask::completed() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->done;
}

DependencyTask checkAndFixDependencies() {
  auto s = std::make_shared<DependencyTask::State>();
  runOnWorker([s] {
    const DependencyStatus answer = g_platformStatus.load();
    std::vector<std::function<void(DependencyStatus)>> then;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->result = answer;
      s->done = true;
      // Taken out under the lock but run after it is released, so a continuation may call
      // completed() or continueWith() on the same task without deadlock. They run one after
      // another, in the order they were attached.
      then.swap(s->continuations);
    }
    for (auto& fn : then) fn(answer);
  });
  return DependencyTask(s);
}

void settle() {
  // Repeats because a worker can start another. If a continuation attaches a second one to the
  // finished task, the first pass joins the check's worker, the second joins the new one, and the
  // third finds both lists empty and returns. The lists are swapped out so that g_workersMutex is
  // free during the joins.
  for (;;) {
    std::vector<std::thread> batch;
    std::vector<std::function<void()>> deferred;
    {
      std::lock_guard<std::mutex> lock(g_workersMutex);
      batch.swap(g_workers);
      deferred.swap(g_deferred);
    }
    if (batch.empty() && deferred.empty()) return;
    for (auto& t : batch) t.join();
    for (auto& fn : deferred) fn();
  }
}

namespace {
// A process that ends without a last frame (a tool, a test harness) still joins the workers:
// a joinable thread destroyed at exit would abort the process.
struct JoinWorkersAtExit {
  // Defined after g_workers and g_deferred, hence destroyed before them, so both lists still exist
  // when settle() uses them.
  ~JoinWorkersAtExit() { settle(); }
} g_joinWorkersAtExit;
}  // namespace

namespace {

// Once a frame, in the render stage: the clock for off-thread events, and the workers of the
// frame joined so their log lines land in this frame.
class AnalyticsSystem : public EngineSystem {
 public:
  explicit AnalyticsSystem(Engine& e) : engine_(e) {}
  void render() override {
    g_clock = engine_.time().realtimeSinceStartup;
    settle();
  }

 private:
  Engine& engine_;
};

std::unique_ptr<AnalyticsSystem> g_system;
std::string g_depsOption = "available";

}  // namespace

}  // namespace patrol::analytics

using namespace patrol;

PATROL_HOST_INIT(analytics) {
  Plugin p;
  p.name = "analytics";
  p.options = [](CLI::App& cli) {
    cli.add_option("--analytics-deps", analytics::g_depsOption,
                   "What the platform answers the analytics dependency check: available, missing, disabled, outdated, "
                   "updating, denied or other");
  };
  p.start = [](Engine& e, const HostOptions&) {
    analytics::DependencyStatus s;
    // An unknown option value stops the start here, before the system is created or added.
    if (!analytics::parseDependencyStatus(analytics::g_depsOption, s))
      throw std::runtime_error("--analytics-deps: unknown status '" + analytics::g_depsOption + "'");
    analytics::setPlatformDependencyStatus(s);
    analytics::g_system = std::make_unique<analytics::AnalyticsSystem>(e);
    e.addSystem(analytics::g_system.get());
  };
  p.stop = [](Engine& e) {
    analytics::settle();
    // The engine was given a plain pointer, so the system is taken out of it before being freed.
    if (analytics::g_system) e.removeSystem(analytics::g_system.get());
    analytics::g_system.reset();
  };
  Host::get().addPlugin(std::move(p));
}
