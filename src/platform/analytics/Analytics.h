#pragma once
// Analytics: events logged by name. Each goes to the automation dump's "analytics" list and
// is appended, one JSON object a line with time and session id, to analytics.jsonl in the
// data folder. Safe to call from any thread.
//
// At start-up the game asks analytics to check, and where it can fix, the platform services
// it depends on. The answer comes as a task that completes on a worker thread; a continuation
// attached to it runs on a worker thread too. The plugin waits for those workers at the end of
// each frame (settle), so a headless run logs what they say at a fixed frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace patrol::analytics {

// Opens the event file in dataDir ("" keeps events in memory only).
void open(const std::string& dataDir, std::uint64_t sessionSeed);
void close();
void logEvent(const std::string& name);
std::vector<std::string> takeNew();
std::string sessionId();

// ---------------------------------------------------------------- dependency check

enum class DependencyStatus { Available, Missing, Disabled, Outdated, Updating, Denied, Other };
const char* dependencyStatusName(DependencyStatus s);  // "Available", "Missing", ...
bool parseDependencyStatus(const std::string& text, DependencyStatus& out);  // any case

class DependencyTask {
 public:
  struct State;
  explicit DependencyTask(std::shared_ptr<State> s) : state_(std::move(s)) {}
  // Runs fn(status) on a worker thread once the check has completed.
  void continueWith(std::function<void(DependencyStatus)> fn);
  bool completed() const;

 private:
  std::shared_ptr<State> state_;
};

// Starts the check on a worker thread.
DependencyTask checkAndFixDependencies();
// What the platform answers the check with (--analytics-deps; Available by default).
void setPlatformDependencyStatus(DependencyStatus s);
// Waits until every worker started so far has finished. Not from a worker.
void settle();

}  // namespace patrol::analytics
