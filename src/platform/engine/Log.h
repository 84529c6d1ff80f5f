#pragma once
// The engine log. Every line is kept (for the automation dump) and printed to stderr.
// Exception records are errors caught by a catch-all, logged with the object they concern.
#include <mutex>
#include <string>
#include <vector>

namespace patrol {

class Log {
 public:
  void info(const std::string& line);
  void warning(const std::string& line);
  void error(const std::string& line);
  // Verbose diagnostics: kept like any line, printed only with --verbose.
  void debug(const std::string& line);
  void exception(const std::string& what, const std::string& context);

  // Lines written since the last call (thread-safe: worker threads may log).
  std::vector<std::string> takeNew();
  const std::vector<std::string>& all() const { return all_; }
  size_t count() const;
  bool contains(const std::string& needle) const;
  void setEcho(bool echo) { echo_ = echo; }
  void setVerbose(bool v) { verbose_ = v; }
  void clear();

 private:
  void write(const char* level, const std::string& line, bool print);
  mutable std::mutex mutex_;
  std::vector<std::string> all_, fresh_;
  bool echo_ = true, verbose_ = false;
  static constexpr size_t kMaxKept = 200000;
};

}  // namespace patrol
