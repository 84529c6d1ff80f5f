#include "platform/store/SqliteStore.h"

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/backend/Backend.h"
#include "platform/engine/Log.h"

namespace patrol {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";
constexpr int kBusyMs = 100;  // a lock held elsewhere is a passing fault, not a reason to stall a frame
constexpr auto kRetryEvery = std::chrono::seconds(1);

// SQLite's answer proves the file is not a settings database only for these; everything else
// (locks, I/O errors, a full disk, files that cannot be opened) may pass.
bool provesForeign(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// A name from a file someone else made, fit for one log line.
std::string printable(const unsigned char* text) {
  std::string out;
  for (const unsigned char* p = text; p && *p && out.size() < 40; ++p)
    out += (*p >= 0x20 && *p < 0x7f) ? static_cast<char>(*p) : '?';
  return out;
}

std::string uriPath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int exec(sqlite3* db, const char* sql, std::string* why = nullptr) {
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK && why) *why = err ? err : sqlite3_errmsg(db);
  sqlite3_free(err);
  return rc;
}

}  // namespace

SqliteStore::SqliteStore(const std::string& dir, Log* log) : dir_(dir), log_(log) {
  path_ = (fs::path(dir) / kFileName).string();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    notSaving_ = "the data folder cannot be used";
    if (log_) log_->error("settings: data folder '" + dir + "' cannot be used; progress is kept in memory only this run");
    return;
  }
  folderUsable_ = true;
  const bool existed = fs::exists(path_, ec) || fs::is_symlink(path_, ec);
  std::string why;
  Verdict v = openWritable(why);
  if (v == Verdict::Ok) {
    std::map<std::string, std::int32_t> loaded;
    v = load(db_, loaded, why);
    if (v == Verdict::Ok) {
      values_.insert(loaded.begin(), loaded.end());
      return;
    }
  }
  closeDb();
  if (v == Verdict::Foreign) {
    if (existed) moveAside(why);
    values_.clear();
    if (openWritable(why) == Verdict::Ok) return;
    closeDb();
    stopSaving(why);
    return;
  }
  // A passing fault: play on what can be read, and keep trying to save.
  if (existed) readWhatCanBeRead();
  stopSaving(why);
}

SqliteStore::~SqliteStore() {
  // A last try for writes that could not be saved while the game ran.
  if (folderUsable_ && !pending_.empty()) {
    if (!upsert_) reopen();
    flush();
  }
  closeDb();
}

void SqliteStore::closeDb() {
  if (upsert_) sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

std::string SqliteStore::passingReason(int rc, const std::string& detail) const {
  if (access(dir_.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES)) return "the data folder is read-only";
  if ((rc & 0xff) == SQLITE_READONLY || (access(path_.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES)))
    return "settings.db is read-only";
  struct statvfs fsInfo {};
  const bool noRoom = statvfs(dir_.c_str(), &fsInfo) == 0 && fsInfo.f_bavail * fsInfo.f_frsize < 16384;
  if ((rc & 0xff) == SQLITE_FULL || ((rc & 0xff) == SQLITE_IOERR && noRoom)) return "the disk is full";
  if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return "settings.db is locked by another program";
  if ((rc & 0xff) == SQLITE_CANTOPEN) return "a file of the saved progress cannot be opened (" + detail + ")";
  return "settings.db cannot be written now (" + detail + ")";
}

// A failed SQLite call: proof that the file is not ours, or a passing fault and its reason.
SqliteStore::Verdict SqliteStore::judge(int rc, const std::string& detail, std::string& why) const {
  if (provesForeign(rc)) {
    why = detail;
    return Verdict::Foreign;
  }
  why = passingReason(rc, detail);
  return Verdict::Passing;
}

SqliteStore::Verdict SqliteStore::openWritable(std::string& why, int busyMs) {
  std::error_code ec;
  if (fs::exists(path_, ec) && !fs::is_regular_file(path_, ec)) {
    why = "not a regular file";
    return Verdict::Foreign;
  }
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  auto fail = [&](int code, const std::string& detail) { return judge(code, detail, why); };
  if (rc != SQLITE_OK) return fail(rc, db_ ? sqlite3_errmsg(db_) : "cannot open");
  sqlite3_busy_timeout(db_, busyMs < 0 ? kBusyMs : busyMs);
  // SQLite falls back to reading only when the file cannot be opened for writing.
  if (sqlite3_db_readonly(db_, "main") == 1) return fail(SQLITE_READONLY, "opened for reading only");
  // Judge an existing file before anything writes to it, so a damaged one is set aside as it was.
  std::error_code sizeEc;
  if (fs::exists(path_, sizeEc) && fs::file_size(path_, sizeEc) > 0) {
    const Verdict v = validate(db_, why);
    if (v != Verdict::Ok) return v;
  }
  std::string detail;
  for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kSchema})
    if ((rc = exec(db_, sql, &detail)) != SQLITE_OK) return fail(rc, detail);
  rc = sqlite3_prepare_v2(db_,
                          "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value",
                          -1, &upsert_, nullptr);
  if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db_));
  sqlite3_busy_timeout(db_, kBusyMs);
  return Verdict::Ok;
}

SqliteStore::Verdict SqliteStore::validate(sqlite3* db, std::string& why) {
  auto fail = [&](int rc) { return judge(rc, sqlite3_errmsg(db), why); };
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  rc = sqlite3_step(st);
  std::string result;
  if (rc == SQLITE_ROW && sqlite3_column_text(st, 0)) result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return fail(rc);
  if (result != "ok") {
    why = "damaged pages: " + result;
    return Verdict::Foreign;
  }
  // Ours holds the one table settings and nothing else: another table, an index, a view or a
  // trigger (which could quietly undo every write) makes it someone else's file.
  rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &st, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  bool ours = false, empty = true;
  std::string foreign;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    empty = false;
    const std::string type = printable(sqlite3_column_text(st, 0));
    const std::string name = printable(sqlite3_column_text(st, 1));
    if (type == "table" && name == "settings")
      ours = true;
    else if (foreign.empty())
      foreign = type + " '" + name + "'";
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return fail(rc);
  // A database with no tables yet is a file whose creation was cut short: ours, and empty.
  if (empty) return Verdict::Ok;
  if (!foreign.empty()) {
    why = "foreign schema object: " + foreign;
    return Verdict::Foreign;
  }
  // Exactly our two columns, the key first and the primary key.
  rc = sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info('settings')", -1, &st, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  std::string columns;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW)
    columns += printable(sqlite3_column_text(st, 0)) + ":" + std::to_string(sqlite3_column_int(st, 1)) + ",";
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return fail(rc);
  if (!ours || columns != "key:1,value:0,") {
    why = "wrong schema";
    return Verdict::Foreign;
  }
  return Verdict::Ok;
}

SqliteStore::Verdict SqliteStore::load(sqlite3* db, std::map<std::string, std::int32_t>& out, std::string& why) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    int skipped = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const unsigned char* k = sqlite3_column_text(st, 0);
      const sqlite3_int64 v = sqlite3_column_int64(st, 1);
      if (!k || sqlite3_column_type(st, 1) != SQLITE_INTEGER || v < INT32_MIN || v > INT32_MAX) {
        ++skipped;
        continue;
      }
      out[reinterpret_cast<const char*>(k)] = static_cast<std::int32_t>(v);
    }
    if (skipped && log_) log_->warning("settings: ignored " + std::to_string(skipped) + " entries that are not 32-bit integers");
  }
  sqlite3_finalize(st);
  if (rc == SQLITE_DONE) return Verdict::Ok;
  return judge(rc, sqlite3_errmsg(db), why);
}

void SqliteStore::readWhatCanBeRead() {
  // First as readers normally do; then the main file alone, as it stands (a journal that cannot
  // be opened, a lock that keeps readers out).
  const std::string uri = "file:" + uriPath(path_) + "?immutable=1";
  const struct {
    const char* name;
    int flags;
  } ways[] = {{path_.c_str(), SQLITE_OPEN_READONLY}, {uri.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI}};
  for (const auto& way : ways) {
    sqlite3* db = nullptr;
    std::string why;
    std::map<std::string, std::int32_t> loaded;
    if (sqlite3_open_v2(way.name, &db, way.flags | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, kBusyMs);
      if (validate(db, why) == Verdict::Ok && load(db, loaded, why) == Verdict::Ok) {
        sqlite3_close_v2(db);
        values_.insert(loaded.begin(), loaded.end());
        return;
      }
    }
    sqlite3_close_v2(db);
  }
}

void SqliteStore::moveAside(const std::string& why) {
  const auto stamp =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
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
  if (log_)
    log_->error("settings: '" + path_ + "' is damaged (" + why + "); moved aside to '" + target + "', starting on defaults");
}

void SqliteStore::stopSaving(const std::string& why) {
  if (notSaving_.empty() && log_)
    log_->error("settings: progress is not being saved (" + why + "): '" + path_ +
                "'; the game plays on in memory and saves once the file can be written");
  notSaving_ = why;
}

bool SqliteStore::flush() {
  if (pending_.empty()) return true;
  if (!upsert_) return false;
  // One write commits on its own; several go in one transaction: all of them or none.
  const bool grouped = pending_.size() > 1;
  std::string detail;
  int rc = grouped ? exec(db_, "BEGIN IMMEDIATE", &detail) : SQLITE_OK;
  for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
    sqlite3_bind_text(upsert_, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(upsert_, 2, it->second);
    rc = sqlite3_step(upsert_);
    if (rc != SQLITE_DONE) detail = sqlite3_errmsg(db_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (grouped && rc == SQLITE_OK) rc = exec(db_, "COMMIT", &detail);
  if (rc != SQLITE_OK) {
    if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    stopSaving(passingReason(rc, detail));
    return false;
  }
  pending_.clear();
  backend::persistData();
  if (!notSaving_.empty()) {
    notSaving_.clear();
    if (log_) log_->info("settings: progress is being saved again to '" + path_ + "'");
  }
  return true;
}

void SqliteStore::reopen() {
  closeDb();
  std::string why;
  // While another program holds a lock, a retry gives up at once rather than stall a frame.
  Verdict v = openWritable(why, 0);
  if (v == Verdict::Ok) {
    // Keys this run has not changed take the file's values (they could not be read before).
    std::map<std::string, std::int32_t> loaded;
    v = load(db_, loaded, why);
    if (v == Verdict::Ok) {
      for (auto& [k, value] : loaded)
        if (!pending_.count(k)) values_[k] = value;
      return;
    }
  }
  closeDb();
  if (v == Verdict::Foreign) {
    // Proven not ours now: set it aside and save everything this run knows.
    moveAside(why);
    if (openWritable(why) == Verdict::Ok) {
      for (auto& [k, value] : values_) pending_[k] = value;
      return;
    }
    closeDb();
  }
}

void SqliteStore::retry() {
  if (!folderUsable_ || depth_ > 0 || (notSaving_.empty() && pending_.empty())) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastTry_ < kRetryEvery) return;
  lastTry_ = now;
  if (!upsert_) reopen();
  if (upsert_) flush();
}

void SqliteStore::endBatch() {
  if (depth_ > 0 && --depth_ == 0) flush();
}

std::int32_t SqliteStore::getInt(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void SqliteStore::setInt(const std::string& key, std::int32_t value) {
  values_[key] = value;
  pending_[key] = value;
  if (depth_ == 0) flush();
}

std::map<std::string, std::int32_t> SqliteStore::all() const { return {values_.begin(), values_.end()}; }

}  // namespace patrol
