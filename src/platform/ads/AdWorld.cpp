/*
 * Holds the state both networks share and runs their events in time order. Work is queued with
 * at() or soon() on a timeline; advance() moves the clock, takes out the jobs now due and runs
 * them on the network's thread or, with several callback threads, on a temporary pool. State is
 * guarded by mutex_, which functions ending in Locked expect the caller to hold, while listeners
 * have a reader-writer lock of their own. Jobs and event handlers run with mutex_ released,
 * because they may call back into this class.
 */
#include "platform/ads/AdWorld.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/ads/AdHostile.h"
#include "platform/ads/SecondNetwork.h"
#include "platform/backend/Backend.h"

namespace patrol::ads {

const char* positionName(AdPosition p) {
  switch (p) {
    case AdPosition::Top: return "top";
    case AdPosition::Bottom: return "bottom";
    case AdPosition::TopLeft: return "top-left";
    case AdPosition::TopRight: return "top-right";
    case AdPosition::BottomLeft: return "bottom-left";
    case AdPosition::BottomRight: return "bottom-right";
  }
  return "top-left";
}

const char* showResultName(ShowResult r) {
  switch (r) {
    case ShowResult::Failed: return "failed";
    case ShowResult::Skipped: return "skipped";
    case ShowResult::Finished: return "finished";
  }
  return "failed";
}

bool parseShowResult(const std::string& text, ShowResult& out) {
  // On an unknown word out keeps its old value and the result is false.
  if (text == "finished") out = ShowResult::Finished;
  else if (text == "skipped") out = ShowResult::Skipped;
  else if (text == "failed") out = ShowResult::Failed;
  else return false;
  return true;
}

AdRequest AdRequest::Builder::build() const {
  // The increment comes before the read, so the first request gets 1 and 0 stays free to mean
  // never built; atomic because builds may happen on several threads.
  static std::atomic<std::uint64_t> serial{0};
  return AdRequest(++serial);
}

AdWorld& AdWorld::get() {
  static AdWorld world;
  return world;
}

// Resetting with default settings gives the rewarded video unit a value before anyone installs the
// networks.
AdWorld::AdWorld() { reset(AdSettings{}); }

void AdWorld::reset(const AdSettings& s) {
  // Comes before either mutex is taken, since a job still running may need them, for instance
  // through emit().
  stopThreads();
  {
    std::unique_lock<std::shared_mutex> lock(listenersMutex_);
    listeners_.clear();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Others may still hold these units through shared pointers; the flag tells them the unit is
  // gone although the object lives on.
  for (auto& u : units_) u->destroyed = true;
  units_.clear();
  settings_ = s;
  ++epoch_;
  now_ = 0;
  timeline_.clear();
  // The same seed gives the same draws. The unsigned product wraps on overflow, and seed 0 becomes
  // 0xA5.
  random_.seed(s.seed * 0x9E3779B97F4A7C15ull + 0xA5);
  rewarded_ = std::make_shared<UnitState>();
  // The unit serial is not set back by a reset, so a new unit never shares a serial with one from
  // before it.
  rewarded_->serial = ++unitSerial_;
  rewarded_->kind = UnitKind::RewardedVideo;
  units_.push_back(rewarded_);
  primaryInitialized = false;
  second = SecondState{};
  tally = AdTally{};
}

void AdWorld::stopThreads() {
  primaryThread_.stop();
  secondThread_.stop();
}

double AdWorld::now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

void AdWorld::at(double when, Network n, std::function<void()> job) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The job serial breaks ties: two jobs for the same time keep the order they were queued in, and
  // no key occurs twice.
  timeline_.emplace(std::make_pair(when, ++jobSerial_), Job{n, std::move(job)});
}

void AdWorld::soon(Network n, std::function<void()> job) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The job is due at the current time, so one queued by a job inside advance() can still run in
  // that same advance().
  timeline_.emplace(std::make_pair(now_, ++jobSerial_), Job{n, std::move(job)});
}

void AdWorld::deliverNow(Network n, std::function<void()> job) { thread(n).runAndWait(std::move(job)); }

void AdWorld::advance(double seconds) {
  int threads = 1, strayKind = -1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A negative step counts as zero; the clock never runs backwards.
    now_ += std::max(0.0, seconds);
    threads = settings_.callbackThreads;
    // A misbehaving network now and then sends an event that belongs to no show.
    if (settings_.strays > 0 && drawLocked() < settings_.strays * std::max(0.0, seconds))
      strayKind = std::min(stray::kKinds - 1, static_cast<int>(drawLocked() * stray::kKinds));
  }
  // A job may schedule more at once (a close that makes a placement ready again later); a
  // bound keeps a faulty chain from holding the frame for ever.
  for (int ran = 0; ran < 10000;) {
    // Jobs are moved out under the lock and run after its release, because mutex_ cannot be locked
    // twice by one thread and a job may queue another.
    std::vector<Job> due;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // One job at a time, in time order; with several callback threads every job now due
      // at once.
      while (!timeline_.empty() && timeline_.begin()->first.first <= now_ && (threads > 1 || due.empty())) {
        due.push_back(std::move(timeline_.begin()->second));
        timeline_.erase(timeline_.begin());
      }
    }
    if (due.empty()) break;
    ran += static_cast<int>(due.size());
    // A single due job goes to its network's own thread even when several callback threads are
    // set.
    if (threads > 1 && due.size() > 1 && backend::hasThreads()) runAll(due, threads);
    else thread(due.front().network).runAndWait(std::move(due.front().fn));
  }
  // The stray goes last, alone: whether it belongs to no show is judged after every end due
  // in this frame was delivered, so it cannot overtake one.
  if (strayKind >= 0) thread(stray::networkOf(strayKind)).runAndWait([strayKind] { stray::randomEvent(strayKind); });
}

// The jobs on up to threads threads at once; returns once all have run.
void AdWorld::runAll(std::vector<Job>& jobs, int threads) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic counter hands each index to one thread only, so every job runs once whichever
    // thread is faster.
    for (size_t i = next++; i < jobs.size(); i = next++) jobs[i].fn();
  };
  std::vector<std::thread> pool;
  // No more threads than jobs: 3 jobs with 8 threads allowed start 3.
  const size_t n = std::min(jobs.size(), static_cast<size_t>(threads));
  for (size_t i = 0; i < n; ++i) pool.emplace_back(work);
  for (auto& t : pool) t.join();
}

size_t AdWorld::jobsWaiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timeline_.size();
}

double AdWorld::drawLocked() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }

// A chance of zero uses up no draw, so an option left off does not shift the results of the
// others.
bool AdWorld::chanceLocked(double p) { return p > 0 && drawLocked() < p; }

// With a jitter of 0.5, a draw of 0.4 adds 0.2 seconds.
double AdWorld::jitterLocked() { return settings_.jitter > 0 ? drawLocked() * settings_.jitter : 0.0; }

std::string AdWorld::messageLocked(const std::string& usual) {
  if (!chanceLocked(settings_.oddMessages)) return usual;
  ++tally.oddMessages;
  static constexpr char control[] = "line\nbreak \"quoted\" \\ tab\t nul\0end";
  static const std::string odd[] = {
      "",
      std::string(10000, 'x'),
      "No fill \xff\xfe\xc3(",                     // not UTF-8
      std::string(control, sizeof control - 1),  // control characters and a NUL
      "%s%s%n {} \x1b[2J",
  };
  // The draw is scaled to the five entries: 0.5 gives 2.5 and so index 2. The min keeps the index
  // inside the table should the draw round up to 1.
  return odd[std::min<size_t>(std::size(odd) - 1, static_cast<size_t>(drawLocked() * std::size(odd)))];
}

// Decides under the lock, then raises without it. Both copies have finished when this returns, so
// the caller's captured data need only live that long.
void AdWorld::emit(const std::function<void()>& raise) {
  bool twice = false;
  int threads = 1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    twice = chanceLocked(settings_.duplicates);
    if (twice) ++tally.duplicated;
    threads = settings_.callbackThreads;
  }
  if (!twice) {
    raise();
  } else if (threads > 1 && backend::hasThreads()) {
    std::thread copy(raise);
    raise();
    copy.join();
  } else {
    raise();
    raise();
  }
}

std::shared_ptr<UnitState> AdWorld::addUnit(UnitKind kind, const std::string& unitId, AdSize size, AdPosition pos) {
  auto u = std::make_shared<UnitState>();
  u->kind = kind;
  u->unitId = unitId;
  u->size = size;
  u->position = pos;
  std::lock_guard<std::mutex> lock(mutex_);
  // The unit is still private to this call until here; the serial and the list are shared and need
  // the lock.
  u->serial = ++unitSerial_;
  units_.push_back(u);
  return u;
}

std::vector<std::shared_ptr<UnitState>> AdWorld::units() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy of the list, so callers can loop without the lock, but the units in it are the
  // shared ones.
  return units_;
}

void AdWorld::forgetDestroyed() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(units_, [](const std::shared_ptr<UnitState>& u) { return u->destroyed; });
}

std::shared_ptr<UnitState> AdWorld::rewardedVideo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rewarded_;
}

void AdWorld::addListener(SecondNetworkListener* l) {
  std::unique_lock<std::shared_mutex> lock(listenersMutex_);
  // Adding a listener twice has no effect, so it is called once per event and one removal is
  // enough.
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void AdWorld::removeListener(SecondNetworkListener* l) {
  // The exclusive lock waits for a running forEachListener(), so once this returns that loop no
  // longer uses the pointer.
  std::unique_lock<std::shared_mutex> lock(listenersMutex_);
  std::erase(listeners_, l);
}

int AdWorld::listenerCount() const {
  std::shared_lock<std::shared_mutex> lock(listenersMutex_);
  return static_cast<int>(listeners_.size());
}

void AdWorld::forEachListener(const std::function<void(SecondNetworkListener&)>& fn) {
  // Held during the callbacks: several threads may notify at once, but a callback must not add or
  // remove listeners, which needs the same lock exclusively.
  std::shared_lock<std::shared_mutex> lock(listenersMutex_);
  for (auto* l : listeners_) fn(*l);
}

bool AdWorld::fullScreenUp() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fullScreenUpLocked();
}

bool AdWorld::fullScreenUpLocked() const {
  // A non-empty name means a second-network show is up; after that any unit showing and not
  // destroyed counts.
  if (!second.showing.empty()) return true;
  for (auto& u : units_)
    if (u->showing && !u->destroyed) return true;
  return false;
}

}  // namespace patrol::ads
