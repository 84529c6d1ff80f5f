#pragma once
// The settings store on disk: an SQLite file (WAL journal, full sync) loaded into memory in
// one query when opened. Reads come from memory; every write goes through to the file in
// its own transaction before setInt returns, so a killed process (or a power loss) keeps it.
// A file that is not a valid settings database is renamed aside, keeping its bytes, with
// one log line; the game then starts on defaults.
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/store/SettingsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace patrol {

class Log;

class SqliteStore : public SettingsStore {
 public:
  // Opens (or creates) dir/settings.db. Never throws: on an unusable folder the store keeps
  // its values in memory only and says so in the log.
  SqliteStore(const std::string& dir, Log* log);
  ~SqliteStore() override;

  std::int32_t getInt(const std::string& key) const override;
  void setInt(const std::string& key, std::int32_t value) override;
  std::map<std::string, std::int32_t> all() const override;

  bool persistent() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }
  // Where a damaged file was moved, or "".
  const std::string& setAsidePath() const { return setAside_; }
  static constexpr const char* kFileName = "settings.db";

 private:
  bool openFile(std::string& why);
  bool validate(std::string& why);
  bool loadAll(std::string& why);
  void closeDb();
  void moveAside(const std::string& why);

  std::string dir_, path_, setAside_;
  Log* log_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::unordered_map<std::string, std::int32_t> values_;
  bool writeErrorLogged_ = false;
};

}  // namespace patrol
