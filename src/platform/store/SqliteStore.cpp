#include "platform/store/SqliteStore.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/engine/Log.h"

namespace patrol {

namespace fs = std::filesystem;

namespace {
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";
}

SqliteStore::SqliteStore(const std::string& dir, Log* log) : dir_(dir), log_(log) {
  path_ = (fs::path(dir) / kFileName).string();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    if (log_) log_->error("settings: data folder '" + dir + "' cannot be used; progress is kept in memory only this run");
    return;
  }
  std::string why;
  const bool existed = fs::exists(path_, ec) || fs::is_symlink(path_, ec);
  if (openFile(why) && loadAll(why)) return;
  closeDb();
  if (existed) {
    moveAside(why);
    values_.clear();
    if (openFile(why) && loadAll(why)) return;
    closeDb();
  }
  if (log_) log_->error("settings: cannot create '" + path_ + "' (" + why + "); progress is kept in memory only this run");
}

SqliteStore::~SqliteStore() { closeDb(); }

void SqliteStore::closeDb() {
  if (upsert_) sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SqliteStore::openFile(std::string& why) {
  std::error_code ec;
  if (fs::exists(path_, ec) && !fs::is_regular_file(path_, ec)) {
    why = "not a regular file";
    return false;
  }
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    why = db_ ? sqlite3_errmsg(db_) : "cannot open";
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  char* err = nullptr;
  auto exec = [&](const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      why = err ? err : sqlite3_errmsg(db_);
      sqlite3_free(err);
      err = nullptr;
      return false;
    }
    return true;
  };
  // Judge an existing file before anything writes to it, so a damaged one is set aside as it was.
  std::error_code sizeEc;
  if (fs::exists(path_, sizeEc) && fs::file_size(path_, sizeEc) > 0) {
    if (!validate(why)) return false;
  }
  if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") || !exec(kSchema)) return false;
  if (sqlite3_prepare_v2(db_, "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value",
                         -1, &upsert_, nullptr) != SQLITE_OK) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool SqliteStore::validate(std::string& why) {
  sqlite3_stmt* st = nullptr;
  std::string result;
  if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0)) result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  else why = sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  if (result != "ok") {
    if (!result.empty()) why = "damaged pages: " + result;
    return false;
  }
  // A database with no tables yet is a file whose creation was cut short: ours, and empty.
  sqlite3_stmt* master = nullptr;
  int tables = -1;
  if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master", -1, &master, nullptr) == SQLITE_OK &&
      sqlite3_step(master) == SQLITE_ROW)
    tables = sqlite3_column_int(master, 0);
  sqlite3_finalize(master);
  if (tables == 0) return true;
  // Ours has exactly one table, settings(key, value).
  if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings LIMIT 0", -1, &st, nullptr) != SQLITE_OK) {
    why = std::string("not a settings database: ") + sqlite3_errmsg(db_);
    return false;
  }
  const int columns = sqlite3_column_count(st);
  sqlite3_finalize(st);
  sqlite3_stmt* cols = nullptr;
  int n = 0;
  if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM pragma_table_info('settings')", -1, &cols, nullptr) == SQLITE_OK &&
      sqlite3_step(cols) == SQLITE_ROW)
    n = sqlite3_column_int(cols, 0);
  sqlite3_finalize(cols);
  if (columns != 2 || n != 2) {
    why = "wrong schema";
    return false;
  }
  return true;
}

bool SqliteStore::loadAll(std::string& why) {
  // The table must have exactly our two columns.
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &st, nullptr) != SQLITE_OK) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  if (sqlite3_column_count(st) != 2) {
    sqlite3_finalize(st);
    why = "wrong schema";
    return false;
  }
  int rc;
  int skipped = 0;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* k = sqlite3_column_text(st, 0);
    if (!k || sqlite3_column_type(st, 1) != SQLITE_INTEGER) {
      ++skipped;
      continue;
    }
    const sqlite3_int64 v = sqlite3_column_int64(st, 1);
    if (v < INT32_MIN || v > INT32_MAX) {
      ++skipped;
      continue;
    }
    values_[reinterpret_cast<const char*>(k)] = static_cast<std::int32_t>(v);
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  if (skipped && log_) log_->warning("settings: ignored " + std::to_string(skipped) + " entries that are not 32-bit integers");
  return true;
}

void SqliteStore::moveAside(const std::string& why) {
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::string target;
  std::error_code ec;
  for (int n = 0; n < 1000; ++n) {
    target = path_ + ".damaged-" + std::to_string(stamp) + (n ? "-" + std::to_string(n) : "");
    if (!fs::exists(target, ec)) break;
  }
  fs::rename(path_, target, ec);
  if (ec) {
    if (log_) log_->error("settings: '" + path_ + "' is damaged (" + why + ") and cannot be moved aside (" + ec.message() + ")");
    return;
  }
  for (const char* side : {"-wal", "-shm"}) {
    std::error_code e2;
    if (fs::exists(path_ + side, e2)) fs::rename(path_ + side, target + side, e2);
  }
  setAside_ = target;
  if (log_) log_->error("settings: '" + path_ + "' is damaged (" + why + "); moved aside to '" + target + "', starting on defaults");
}

std::int32_t SqliteStore::getInt(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void SqliteStore::setInt(const std::string& key, std::int32_t value) {
  values_[key] = value;
  if (!upsert_) return;
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(upsert_, 2, value);
  const int rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  if (rc != SQLITE_DONE && !writeErrorLogged_) {
    writeErrorLogged_ = true;
    if (log_) log_->error(std::string("settings: write failed (") + sqlite3_errstr(rc) + "); values are kept in memory");
  }
}

std::map<std::string, std::int32_t> SqliteStore::all() const { return {values_.begin(), values_.end()}; }

}  // namespace patrol
