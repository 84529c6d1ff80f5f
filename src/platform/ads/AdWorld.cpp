#include "platform/ads/AdWorld.h"

#include <algorithm>
#include <atomic>

#include "platform/ads/SecondNetwork.h"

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
  if (text == "finished") out = ShowResult::Finished;
  else if (text == "skipped") out = ShowResult::Skipped;
  else if (text == "failed") out = ShowResult::Failed;
  else return false;
  return true;
}

AdRequest AdRequest::Builder::build() const {
  static std::atomic<std::uint64_t> serial{0};
  return AdRequest(++serial);
}

AdWorld& AdWorld::get() {
  static AdWorld world;
  return world;
}

AdWorld::AdWorld() { reset(AdSettings{}); }

void AdWorld::reset(const AdSettings& s) {
  stopThreads();
  {
    std::lock_guard<std::mutex> lock(listenersMutex_);
    listeners_.clear();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& u : units_) u->destroyed = true;
  units_.clear();
  settings_ = s;
  ++epoch_;
  now_ = 0;
  timeline_.clear();
  random_.seed(s.seed * 0x9E3779B97F4A7C15ull + 0xA5);
  rewarded_ = std::make_shared<UnitState>();
  rewarded_->serial = ++unitSerial_;
  rewarded_->kind = UnitKind::RewardedVideo;
  units_.push_back(rewarded_);
  primaryInitialized = false;
  second = SecondState{};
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
  timeline_.emplace(std::make_pair(when, ++jobSerial_), Job{n, std::move(job)});
}

void AdWorld::soon(Network n, std::function<void()> job) {
  std::lock_guard<std::mutex> lock(mutex_);
  timeline_.emplace(std::make_pair(now_, ++jobSerial_), Job{n, std::move(job)});
}

void AdWorld::deliverNow(Network n, std::function<void()> job) { thread(n).runAndWait(std::move(job)); }

void AdWorld::advance(double seconds) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += std::max(0.0, seconds);
  }
  // A job may schedule more at once (a close that makes a placement ready again later); a
  // bound keeps a faulty chain from holding the frame for ever.
  for (int i = 0; i < 10000; ++i) {
    Job job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (timeline_.empty() || timeline_.begin()->first.first > now_) return;
      job = std::move(timeline_.begin()->second);
      timeline_.erase(timeline_.begin());
    }
    thread(job.network).runAndWait(std::move(job.fn));
  }
}

size_t AdWorld::jobsWaiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timeline_.size();
}

double AdWorld::drawLocked() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }

std::shared_ptr<UnitState> AdWorld::addUnit(UnitKind kind, const std::string& unitId, AdSize size, AdPosition pos) {
  auto u = std::make_shared<UnitState>();
  u->kind = kind;
  u->unitId = unitId;
  u->size = size;
  u->position = pos;
  std::lock_guard<std::mutex> lock(mutex_);
  u->serial = ++unitSerial_;
  units_.push_back(u);
  return u;
}

std::vector<std::shared_ptr<UnitState>> AdWorld::units() const {
  std::lock_guard<std::mutex> lock(mutex_);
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
  std::lock_guard<std::mutex> lock(listenersMutex_);
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void AdWorld::removeListener(SecondNetworkListener* l) {
  std::lock_guard<std::mutex> lock(listenersMutex_);
  std::erase(listeners_, l);
}

int AdWorld::listenerCount() const {
  std::lock_guard<std::mutex> lock(listenersMutex_);
  return static_cast<int>(listeners_.size());
}

void AdWorld::forEachListener(const std::function<void(SecondNetworkListener&)>& fn) {
  std::lock_guard<std::mutex> lock(listenersMutex_);
  for (auto* l : listeners_) fn(*l);
}

bool AdWorld::fullScreenUp() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!second.showing.empty()) return true;
  for (auto& u : units_)
    if (u->showing && !u->destroyed) return true;
  return false;
}

}  // namespace patrol::ads
