/*
 * Log lines go into two lists under one mutex: the full history, and the lines not yet collected,
 * which takeNew() hands over and empties. The level functions all funnel into write(), which takes
 * the lock itself, so they must not be called with it held.
 */
#include "platform/engine/Log.h"

#include <cstdio>

namespace patrol {

void Log::write(const char* level, const std::string& line, bool print) {
  std::lock_guard<std::mutex> lock(mutex_);
  // At 200000 lines the oldest 100000 go in one block, so the costly shift of the vector is rare.
  if (all_.size() >= kMaxKept) all_.erase(all_.begin(), all_.begin() + kMaxKept / 2);
  if (fresh_.size() >= kMaxKept) fresh_.erase(fresh_.begin(), fresh_.begin() + kMaxKept / 2);
  all_.push_back(line);
  fresh_.push_back(line);
  if (echo_ && print) std::fprintf(stderr, "[%s] %s\n", level, line.c_str());
}

void Log::info(const std::string& line) { write("info", line, true); }
void Log::warning(const std::string& line) { write("warn", line, true); }
void Log::error(const std::string& line) { write("error", line, true); }
// With verbose_ off the line is still stored; only the stderr copy is skipped.
void Log::debug(const std::string& line) { write("debug", line, verbose_); }
void Log::exception(const std::string& what, const std::string& context) {
  write("exception", "Exception: " + what + " (context: " + context + ")", true);
}

std::vector<std::string> Log::takeNew() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  out.swap(fresh_);
  return out;
}

size_t Log::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return all_.size();
}

bool Log::contains(const std::string& needle) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& l : all_)
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

void Log::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  all_.clear();
  fresh_.clear();
}

}  // namespace patrol
