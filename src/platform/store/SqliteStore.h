#pragma once
// The settings store on disk: an SQLite file (WAL journal, full sync) loaded into memory in
// one query when opened. Reads come from memory. A write outside a batch goes through to the
// file in its own transaction before setInt returns; the writes of a batch go in one
// transaction when the batch ends. Either way a killed process (or a power loss) keeps a
// commit whole or not at all.
//
// Only a file that SQLite proves is not a settings database (not a database, damaged pages,
// a schema that is not ours, objects of someone else's in it) is renamed aside, keeping its
// bytes, with one log line; the game then starts on defaults. A file that merely cannot be
// opened or written now (locked by another program, a full disk, a read-only folder, a
// journal that cannot be opened) is read as far as it can be and played on in memory: the
// store says once why progress is not being saved (notSavingReason, one log line) and keeps
// the writes it could not save, trying again about once a second until they reach the file.
// What this run changed is kept as what it did (a key set, the cash moved by an amount, a key
// raised or lowered to a value) and done again, in one transaction, on the values the file
// holds when it can be written: a copy read while the file could not be read whole (only its
// main part, or nothing) never writes its older values over the file's.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/SettingsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace patrol {

class Log;

class SqliteStore : public SettingsStore {
 public:
  // Opens (or creates) dir/settings.db. Never throws.
  SqliteStore(const std::string& dir, Log* log);
  ~SqliteStore() override;

  std::int32_t getInt(const std::string& key) const override;
  void setInt(const std::string& key, std::int32_t value) override;
  void addInt(const std::string& key, std::int32_t amount) override;
  void raiseInt(const std::string& key, std::int32_t value) override;
  void lowerInt(const std::string& key, std::int32_t value) override;
  std::map<std::string, std::int32_t> all() const override;
  void beginBatch() override { ++depth_; }
  void endBatch() override;
  // While it plays on the main file alone, without its journal's commits, the player is told.
  std::string notSavingReason() const override {
    return partial_ && !notSaving_.empty() ? notSaving_ + "; progress shown may be older" : notSaving_;
  }
  void retry() override;

  // True while writes reach the file.
  bool persistent() const { return db_ != nullptr && notSaving_.empty(); }
  // Writes made but not yet in the file.
  size_t unsavedWrites() const { return pending_.size(); }
  const std::string& path() const { return path_; }
  // Where a damaged file was moved, or "".
  const std::string& setAsidePath() const { return setAside_; }
  static constexpr const char* kFileName = "settings.db";

 private:
  enum class Verdict { Ok, Foreign, Passing };
  enum class Step { Add, Raise, Lower };
  // What this run did to one key since it last reached the file.
  struct Change {
    bool set = false;  // set: the key's value is `value`, whatever the file holds
    std::int64_t value = 0;
    std::vector<std::pair<Step, std::int64_t>> steps;  // otherwise done in order to the file's value
    std::int32_t onto(std::int32_t fileValue) const;
  };
  void change(const std::string& key, Step step, std::int32_t value);
  static std::int64_t apply(Step step, std::int64_t value, std::int64_t by);
  static bool mergeable(const std::pair<Step, std::int64_t>& last, Step step, std::int64_t by);
  Verdict openWritable(std::string& why, int busyMs = -1);  // -1: the usual wait for a lock
  Verdict validate(sqlite3* db, std::string& why);
  Verdict judge(int rc, const std::string& detail, std::string& why) const;
  Verdict load(sqlite3* db, std::map<std::string, std::int32_t>& out, std::string& why);
  void readWhatCanBeRead();
  bool readCopy(std::map<std::string, std::int32_t>& out);
  bool journalHasCommits() const;
  bool flush();
  bool savedAgain();
  void reopen();
  void closeDb();
  void moveAside(const std::string& why);
  void stopSaving(const std::string& why);
  std::string passingReason(int rc, const std::string& detail) const;
  std::string sideFileFault() const;

  std::string dir_, path_, setAside_;
  Log* log_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::unordered_map<std::string, std::int32_t> values_;
  sqlite3_stmt* select_ = nullptr;
  std::map<std::string, Change> pending_;  // written, not yet committed to the file
  int depth_ = 0;
  bool folderUsable_ = false;
  bool partial_ = false;  // the values were read from the main file alone, its journal unread
  std::string notSaving_;
  std::chrono::steady_clock::time_point lastTry_{};
};

}  // namespace patrol
