#include "platform/store/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
  if (select_) sqlite3_finalize(select_);
  upsert_ = select_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Something other than a file where SQLite keeps the journal or its index: opened, a named pipe
// would stall the game on its first read or write, and a folder fails in ways SQLite reports as
// a read-only file. Named for the player; the game tries again while it is there.
std::string SqliteStore::sideFileFault() const {
  for (const char* side : {"-wal", "-shm"}) {
    struct stat st {};
    if (lstat((path_ + side).c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) continue;
    const char* kind = S_ISDIR(st.st_mode) ? "a folder" : S_ISFIFO(st.st_mode) ? "a named pipe" : "something else";
    return std::string(kFileName) + side + " is " + kind + ", not a file";
  }
  return {};
}

std::string SqliteStore::passingReason(int rc, const std::string& detail) const {
  if (std::string side = sideFileFault(); !side.empty()) return side;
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
  if (std::string side = sideFileFault(); !side.empty()) {
    why = side;
    return Verdict::Passing;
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
  // BEGIN IMMEDIATE takes the write lock without writing: a file that opens but cannot be
  // written (its journal index unusable) is found now, not at the first write.
  for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kSchema, "BEGIN IMMEDIATE", "ROLLBACK"})
    if ((rc = exec(db_, sql, &detail)) != SQLITE_OK) return fail(rc, detail);
  rc = sqlite3_prepare_v2(db_,
                          "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value",
                          -1, &upsert_, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key = ?1", -1, &select_, nullptr);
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

namespace {

// The bytes of a regular file: false when there is no such file to read, or it is larger than
// limit. With `head`, its first `limit` bytes only.
bool readBytes(const std::string& path, std::string& out, size_t limit = size_t{64} << 20, bool head = false) {
  out.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (head || static_cast<size_t>(st.st_size) <= limit);
  char buf[65536];
  while (ok && out.size() < limit) {
    const ssize_t n = read(fd, buf, std::min(sizeof buf, limit - out.size() + (head ? 0 : 1)));
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (!head && out.size() + static_cast<size_t>(n) > limit))
      ok = false;
    else
      out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ok;
}

bool writeBytes(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0 && done == bytes.size();
}

constexpr size_t kWalHeader = 32;

}  // namespace

// A copy of the file and its journal in a folder of our own, opened as SQLite opens any
// database: it merges the journal's commits into what it reads, so the copy holds the last
// progress saved even while another program keeps the file itself shut. The journal's header
// is read before and after the main file: a journal begun anew in between (its pages already
// copied back into a main file read half before) makes the copy unsafe, and it is not used.
bool SqliteStore::readCopy(std::map<std::string, std::int32_t>& out) {
  std::string head, main, wal;
  readBytes(path_ + "-wal", head, kWalHeader, true);
  if (!readBytes(path_, main)) return false;
  if (!readBytes(path_ + "-wal", wal) || wal.size() < kWalHeader) return false;  // no journal: nothing to merge
  if (head.size() < kWalHeader || head.compare(0, kWalHeader, wal, 0, kWalHeader) != 0) return false;
  std::error_code ec;
  std::string tmpl = (fs::temp_directory_path(ec) / "patrol-settings-XXXXXX").string();
  if (ec || !mkdtemp(tmpl.data())) return false;
  const std::string copy = tmpl + "/" + kFileName;
  bool ok = writeBytes(copy, main) && writeBytes(copy + "-wal", wal);
  if (ok) {
    sqlite3* db = nullptr;
    std::string why;
    ok = sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
         validate(db, why) == Verdict::Ok && load(db, out, why) == Verdict::Ok;
    sqlite3_close_v2(db);
  }
  fs::remove_all(tmpl, ec);
  return ok;
}

void SqliteStore::readWhatCanBeRead() {
  // First as readers normally do; then a copy with its journal; then the main file alone, as
  // it stands (a journal that cannot be opened, a lock that keeps readers out).
  const std::string uri = "file:" + uriPath(path_) + "?immutable=1";
  const struct {
    const char* name;
    int flags;
  } ways[] = {{path_.c_str(), SQLITE_OPEN_READONLY}, {nullptr, 0}, {uri.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI}};
  const bool sideFilesOk = sideFileFault().empty();  // SQLite opens them when it reads as usual
  for (const auto& way : ways) {
    std::map<std::string, std::int32_t> loaded;
    if (way.name == path_.c_str() && !sideFilesOk) continue;
    if (!way.name) {
      if (readCopy(loaded)) {
        values_.insert(loaded.begin(), loaded.end());
        return;
      }
      continue;
    }
    sqlite3* db = nullptr;
    std::string why;
    if (sqlite3_open_v2(way.name, &db, way.flags | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, kBusyMs);
      if (validate(db, why) == Verdict::Ok && load(db, loaded, why) == Verdict::Ok) {
        sqlite3_close_v2(db);
        values_.insert(loaded.begin(), loaded.end());
        // The main file alone misses what its journal holds: say so, this run's changes will
        // be done again on the file's own values.
        partial_ = (way.flags & SQLITE_OPEN_URI) && journalHasCommits();
        if (partial_ && log_)
          log_->warning("settings: only the main part of '" + path_ +
                        "' could be read; the last progress saved shows once it can be read whole");
        return;
      }
    }
    sqlite3_close_v2(db);
  }
  partial_ = true;  // nothing of the file could be read
}

bool SqliteStore::journalHasCommits() const {
  std::error_code ec;
  return fs::is_regular_file(path_ + "-wal", ec) && fs::file_size(path_ + "-wal", ec) > kWalHeader;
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
  if (!upsert_) return pending_.empty();
  if (pending_.empty()) return savedAgain();
  // Read and written in one transaction: each change is done on the value the file holds now,
  // and all of them land together or none does.
  std::string detail;
  std::vector<std::pair<std::string, std::int32_t>> written;
  int rc = exec(db_, "BEGIN IMMEDIATE", &detail);
  for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
    std::int32_t onFile = 0;
    if (!it->second.set) {
      sqlite3_bind_text(select_, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_TRANSIENT);
      rc = sqlite3_step(select_);
      if (rc == SQLITE_ROW) {
        // As load() reads it: a value that is not a 32-bit integer counts as none.
        const sqlite3_int64 v = sqlite3_column_int64(select_, 0);
        if (sqlite3_column_type(select_, 0) == SQLITE_INTEGER && v >= INT32_MIN && v <= INT32_MAX)
          onFile = static_cast<std::int32_t>(v);
        rc = SQLITE_DONE;
      }
      if (rc != SQLITE_DONE) detail = sqlite3_errmsg(db_);
      sqlite3_reset(select_);
      sqlite3_clear_bindings(select_);
      if (rc != SQLITE_DONE) break;
    }
    const std::int32_t value = it->second.onto(onFile);
    sqlite3_bind_text(upsert_, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(upsert_, 2, value);
    rc = sqlite3_step(upsert_);
    if (rc != SQLITE_DONE) detail = sqlite3_errmsg(db_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    written.emplace_back(it->first, value);
  }
  if (rc == SQLITE_OK) rc = exec(db_, "COMMIT", &detail);
  if (rc != SQLITE_OK) {
    if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    stopSaving(passingReason(rc, detail));
    // The next try opens the file anew: a connection that met a fault may keep failing after
    // the fault has passed (a journal or index file it could not open stays unopened).
    closeDb();
    return false;
  }
  // The values on disk now, which the game plays on from here.
  for (auto& [k, v] : written) values_[k] = v;
  pending_.clear();
  backend::persistData();
  return savedAgain();
}

// The file can be written (again): the notice goes.
bool SqliteStore::savedAgain() {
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
      partial_ = false;
      return;
    }
  }
  closeDb();
  if (v == Verdict::Foreign) {
    // Proven not ours now: set it aside and save everything this run knows.
    moveAside(why);
    if (openWritable(why) == Verdict::Ok) {
      for (auto& [k, value] : values_) pending_[k] = Change{true, value, {}};
      partial_ = false;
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

std::int64_t SqliteStore::apply(Step step, std::int64_t value, std::int64_t by) {
  switch (step) {
    case Step::Add:
      return added(value, by);
    case Step::Raise:
      return std::max(value, by);
    case Step::Lower:
      return value <= 0 || by < value ? by : value;
  }
  return value;
}

// Two steps in a row that are one step on any value: amounts of one sign (each saturates where
// their sum does), two raises, two lowers to best times.
bool SqliteStore::mergeable(const std::pair<Step, std::int64_t>& last, Step step, std::int64_t by) {
  if (last.first != step) return false;
  switch (step) {
    case Step::Add:
      return (last.second >= 0) == (by >= 0) && std::abs(last.second) < (std::int64_t{1} << 40);
    case Step::Raise:
      return true;
    case Step::Lower:
      return last.second > 0 && by > 0;
  }
  return false;
}

std::int32_t SqliteStore::Change::onto(std::int32_t fileValue) const {
  std::int64_t v = set ? value : fileValue;
  for (auto& [step, by] : steps) v = apply(step, v, by);
  return static_cast<std::int32_t>(v);
}

void SqliteStore::change(const std::string& key, Step step, std::int32_t by) {
  const std::int32_t before = getInt(key);
  values_[key] = static_cast<std::int32_t>(apply(step, before, by));
  Change& c = pending_[key];
  if (c.set) {
    c.value = values_[key];  // set, then moved: still a value of its own
  } else if (!c.steps.empty() && mergeable(c.steps.back(), step, by)) {
    auto& last = c.steps.back().second;
    last = step == Step::Add ? last + by : apply(step, last, by);
  } else {
    c.steps.emplace_back(step, by);
  }
  if (depth_ == 0) flush();
}

void SqliteStore::setInt(const std::string& key, std::int32_t value) {
  values_[key] = value;
  pending_[key] = Change{true, value, {}};
  if (depth_ == 0) flush();
}

void SqliteStore::addInt(const std::string& key, std::int32_t amount) { change(key, Step::Add, amount); }
void SqliteStore::raiseInt(const std::string& key, std::int32_t value) { change(key, Step::Raise, value); }
void SqliteStore::lowerInt(const std::string& key, std::int32_t value) { change(key, Step::Lower, value); }

std::map<std::string, std::int32_t> SqliteStore::all() const { return {values_.begin(), values_.end()}; }

}  // namespace patrol
