#pragma once
// The thread on which a simulated ad network delivers its events, as a real SDK does on its
// own thread. The main thread hands a job over and waits until it has run: events then reach
// the game's main-thread queue at a fixed point of the frame, so automation stays
// deterministic while every handler still runs off the main thread. Where the platform has no
// threads (backend::hasThreads(), the browser) the job runs on the caller's thread instead.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace patrol::ads {

class SdkThread {
 public:
  explicit SdkThread(std::string name) : name_(std::move(name)) {}
  ~SdkThread() { stop(); }
  SdkThread(const SdkThread&) = delete;

  // Starts the thread if it is not running.
  void start();
  // Runs what is queued, then ends the thread. Safe to call twice.
  void stop();
  bool running() const;
  // Runs job on this thread and returns once it has run (the thread is started if needed).
  // Not for use on this thread itself.
  void runAndWait(std::function<void()> job);
  // True on this thread (for checks in tests).
  bool onThisThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::this_thread::get_id() == id_;
  }

 private:
  void loop();
  std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::function<void()>> jobs_;
  std::uint64_t submitted_ = 0, finished_ = 0;
  bool stop_ = false;
  std::thread thread_;
  std::thread::id id_;
};

}  // namespace patrol::ads
