#pragma once
// The settings store: integer values under case-sensitive text keys.
// getInt of a key never written gives 0. A write replaces the value and is durable when
// setInt returns (the file-backed store commits it at once).
#include <cstdint>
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
  // Every key with its value, sorted by key (automation dump, inspector).
  virtual std::map<std::string, std::int32_t> all() const = 0;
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
