#pragma once
// The settings store: integer values under case-sensitive text keys.
// getInt of a key never written gives 0. A write replaces the value and shows in every later
// read at once. The file-backed store commits a write before setInt returns; writes made
// inside a StoreBatch (one player action or one outcome) reach the file together in one commit
// when the outermost batch ends, so a killed process keeps all of them or none.
//
// A write says what it does: setInt sets a key, addInt moves it by an amount (the cash),
// raiseInt raises it to a value (progress that never goes back) and lowerInt lowers it to one
// (a best time, where 0 or less is none yet). In memory they are the same thing; a store that
// had to play on a copy that may be older than its file replays each as what it is onto the
// file's values, so that nothing on disk is replaced by a value worked out from an old read.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace patrol {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::int32_t getInt(const std::string& key) const = 0;
  virtual void setInt(const std::string& key, std::int32_t value) = 0;
  // Adds amount (negative to take away), saturating at the 32-bit limits.
  virtual void addInt(const std::string& key, std::int32_t amount) { setInt(key, added(getInt(key), amount)); }
  // Raises the key to value; a key already at or above it keeps its value.
  virtual void raiseInt(const std::string& key, std::int32_t value) { setInt(key, std::max(getInt(key), value)); }
  // Lowers the key to value; a key at 0 or less (none yet) takes any value.
  virtual void lowerInt(const std::string& key, std::int32_t value) { setInt(key, lowered(getInt(key), value)); }
  // Every key with its value, sorted by key (automation dump, inspector).
  virtual std::map<std::string, std::int32_t> all() const = 0;
  // Batches nest; only the outermost end commits. Use StoreBatch rather than these.
  virtual void beginBatch() {}
  virtual void endBatch() {}
  // "" while progress reaches the disk; otherwise why it does not (shown to the player).
  virtual std::string notSavingReason() const { return {}; }
  // Tries again to bring writes that could not be saved to the disk (called once a frame;
  // cheap when there is nothing to do).
  virtual void retry() {}

  static std::int32_t added(std::int64_t value, std::int64_t amount) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value + amount, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
  }
  static std::int32_t lowered(std::int32_t value, std::int32_t to) { return value <= 0 || to < value ? to : value; }
};

// The writes of one player action or outcome, made between construction and destruction:
// reads see each write at once, and the disk gets them all in one commit at the end.
class StoreBatch {
 public:
  explicit StoreBatch(SettingsStore& store) : store_(store) { store_.beginBatch(); }
  ~StoreBatch() { store_.endBatch(); }
  StoreBatch(const StoreBatch&) = delete;
  StoreBatch& operator=(const StoreBatch&) = delete;

 private:
  SettingsStore& store_;
};

// Memory only: tests and runs without a data folder.
class MemoryStore : public SettingsStore {
 public:
  std::int32_t getInt(const std::string& key) const override {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
  }
  void setInt(const std::string& key, std::int32_t value) override { values_[key] = value; }
  std::map<std::string, std::int32_t> all() const override { return {values_.begin(), values_.end()}; }

 private:
  std::unordered_map<std::string, std::int32_t> values_;
};

}  // namespace patrol
