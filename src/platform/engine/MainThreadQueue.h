#pragma once
// Work posted from other threads (ad SDK callbacks, analytics), run on the main thread
// at the start of the next frame, in posting order.
#include <functional>
#include <mutex>
#include <vector>

namespace patrol {

class MainThreadQueue {
 public:
  void post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(fn));
  }
  // Main thread only. Work posted while draining runs in the next drain.
  void drain() {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch.swap(pending_);
    }
    for (auto& fn : batch) fn();
  }
  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace patrol
