/*
 * Runs queued jobs one at a time on a worker thread while the caller blocks. runAndWait() starts
 * the thread if needed, queues a job and sleeps until loop() has counted it finished. mutex_
 * guards the queue and counters and is released while a job runs.
 */
#include "platform/ads/SdkThread.h"

#include <cassert>

#include "platform/backend/Backend.h"

namespace patrol::ads {

void SdkThread::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] { loop(); });
  id_ = thread_.get_id();
  backend::nameThread(thread_, name_);
}

void SdkThread::stop() {
  std::thread t;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    stop_ = true;
    t = std::move(thread_);
  }
  // Woken and joined without the lock, since loop() needs mutex_ to drain its queue.
  wake_.notify_all();
  t.join();
  std::lock_guard<std::mutex> lock(mutex_);
  id_ = {};
}

bool SdkThread::running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return thread_.joinable();
}

void SdkThread::runAndWait(std::function<void()> job) {
  assert(!onThisThread() && "runAndWait from the SDK thread itself would wait for ever");
  if (!backend::hasThreads()) {
    // One thread only (the browser): the job runs here, at the same point of the frame.
    job();
    return;
  }
  start();
  std::unique_lock<std::mutex> lock(mutex_);
  jobs_.push_back(std::move(job));
  // With 4 jobs submitted before, mine is 5; jobs run in order, so finished_ reaching 5 means this
  // one has run.
  const std::uint64_t mine = ++submitted_;
  wake_.notify_one();
  done_.wait(lock, [&] { return finished_ >= mine; });
}

void SdkThread::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, nothing left
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
    ++finished_;
    done_.notify_all();
  }
}

}  // namespace patrol::ads
