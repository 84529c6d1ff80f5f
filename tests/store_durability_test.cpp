// The settings store keeps every write that returned, whatever kills the process, and a damaged
// file is set aside (bytes kept) with one log line while the game starts on defaults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <sqlite3.h>

#include "platform/engine/Log.h"
#include "platform/store/SqliteStore.h"
#include "support/GameRun.h"

using namespace patrol;
using namespace patrol::test;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are for comparison; a file that cannot be opened gives an
// empty string.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A database may be moved together with its -wal and -shm companions. Those are skipped, so one
// damaged database counts as one entry.
std::vector<fs::path> setAside(const std::string& dir) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find("settings.db.damaged-") == 0 &&
        e.path().filename().string().find("-wal") == std::string::npos &&
        e.path().filename().string().find("-shm") == std::string::npos)
      out.push_back(e.path());
  return out;
}

}  // namespace

// The inner block destroys the first store before the second opens the folder, so the later reads
// come from the file and not from the first store's memory.
TEST(Store, ReadsZeroForMissingKeysAndRemembersWritesAcrossReopen) {
  const std::string dir = freshDir("store");
  {
    SqliteStore s(dir, nullptr);
    ASSERT_TRUE(s.persistent());
    EXPECT_EQ(s.getInt("TotalEarning"), 0);
    s.setInt("TotalEarning", 5000);
    s.setInt("Vehicle3", 1);
    s.setInt("totalearning", -7);  // keys are case-sensitive
    s.setInt("TotalEarning", 4999);
    s.setInt("Min", INT32_MIN);
    s.setInt("Max", INT32_MAX);
  }
  SqliteStore s(dir, nullptr);
  EXPECT_EQ(s.getInt("TotalEarning"), 4999);
  EXPECT_EQ(s.getInt("totalearning"), -7);
  EXPECT_EQ(s.getInt("Vehicle3"), 1);
  EXPECT_EQ(s.getInt("Min"), INT32_MIN);
  EXPECT_EQ(s.getInt("Max"), INT32_MAX);
  // Six writes but five keys: the second write to TotalEarning replaces the first.
  EXPECT_EQ(s.all().size(), 5u);
}

// All rounds share one folder, so the file goes through a thousand kills in a row and the counter
// carries on from round to round.
TEST(Store, SurvivesSigkillAtRandomPointsOfAWriteLoop) {
  // A child writes progress in a loop and reports each write after setInt returns; the parent
  // kills it at a random moment; every reported write must be in the reopened file.
  const std::string dir = freshDir("kill");
  // The fixed seed repeats the same delays on each run; where in the loop a kill lands still
  // depends on scheduling.
  std::mt19937 rng(1234);
  int expected = 0;  // the last acknowledged counter across all rounds
  for (int round = 0; round < 1000; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      SqliteStore s(dir, nullptr);
      // The child leaves this loop only by _exit or by the kill, so it never falls through into
      // the parent's half of the test.
      for (int i = s.getInt("Counter") + 1;; ++i) {
        s.setInt("Counter", i);
        // This write sits between storing the counter and reporting it, which widens the gap in
        // which a counter is on disk but not yet acknowledged. The modulo limits these to 50 keys,
        // Key0 to Key49.
        s.setInt("Key" + std::to_string(i % 50), i);
        if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
      }
    }
    // The parent must give up its own write end, or the draining read below would never see the
    // end of the pipe after the child dies.
    close(fds[1]);
    // Wait for the loop to be running, then kill it at a random moment within it.
    int v;
    if (read(fds[0], &v, sizeof v) == sizeof v) expected = v;
    usleep(std::uniform_int_distribution<int>(0, 3000)(rng));
    // Reports still in the pipe were sent before the child died, so they are drained after the
    // kill and count as acknowledged.
    kill(pid, SIGKILL);
    while (read(fds[0], &v, sizeof v) == sizeof v) expected = v;
    close(fds[0]);
    // The child is reaped before the file is reopened, so no process of this round still has it
    // open.
    waitpid(pid, nullptr, 0);
    SqliteStore s(dir, nullptr);
    ASSERT_TRUE(s.persistent()) << "round " << round;
    ASSERT_GE(s.getInt("Counter"), expected) << "round " << round << ": a write that returned was lost";
    // One more than the last report is allowed: if 41 was reported, the child may have stored 42
    // and died before saying so. 43 would be impossible, since it needs the report of 42 first.
    ASSERT_LE(s.getInt("Counter"), expected + 1) << "round " << round;
    // Continue from what the file holds, as the next child does, so an unreported last write does
    // not upset the next round's bounds.
    expected = s.getInt("Counter");
    ASSERT_TRUE(setAside(dir).empty()) << "round " << round << ": the file was judged damaged";
  }
  EXPECT_GT(expected, 1000);
}

TEST(Store, GameKeepsAWriteWhenKilledRightAfterIt) {
  // The real game: write through the driver, wait for its dump, kill -9, read the file.
  const std::string dir = freshDir("game-kill");
  // in feeds the game's standard input, where "--script -" reads its commands; out carries its
  // standard output back.
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(PATROL_EXE, PATROL_EXE, "--headless", "--data-dir", dir.c_str(), "--content-dir", PATROL_CONTENT_DIR, "--script",
          "-", static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit keeps the child from running the rest of the test
    // program.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // The dump comes after both sets, so its output shows that they have been carried out.
  const std::string script = "set TotalEarning 777\nset Unlockmode2 1\ndump\n";
  ASSERT_EQ(write(in[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') {
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // Closed only after the kill: an earlier close would end the script and could let the game quit
  // by itself.
  close(in[1]);
  close(out[0]);
  SqliteStore s(dir, nullptr);
  EXPECT_EQ(s.getInt("TotalEarning"), 777);
  EXPECT_EQ(s.getInt("Unlockmode2"), 1);
}

TEST(Store, DamagedFilesAreSetAsideAndTheGameStartsOnDefaults) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& db)> damage;
  };
  auto validWithCash = [](const fs::path& db) {
    SqliteStore s(db.parent_path().string(), nullptr);
    for (int i = 0; i < 300; ++i) s.setInt("Key" + std::to_string(i), i);
    s.setInt("TotalEarning", 9000);
  };
  // Moves everything from the write-ahead log into the main file and leaves WAL mode, so the
  // damage done next hits the only copy of the data.
  auto checkpointed = [&](const fs::path& db) {
    validWithCash(db);
    sqlite3* h = nullptr;
    sqlite3_open(db.string().c_str(), &h);
    sqlite3_exec(h, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    sqlite3_close(h);
  };
  const Case cases[] = {
      {"text file", [](const fs::path& db) { std::ofstream(db) << "this is not a database\n"; }},
      {"truncated",
       [&](const fs::path& db) {
         checkpointed(db);
         fs::resize_file(db, 1500);
       }},
      {"bit-flipped header",
       [&](const fs::path& db) {
         checkpointed(db);
         // Opening for both reading and writing keeps the existing content; a plain output stream
         // would empty the file.
         std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(3);
         f.put('X');  // "SQLite format 3" becomes "SQLXte format 3"
       }},
      {"wrong schema",
       [](const fs::path& db) {
         // A sound SQLite file whose settings table has the wrong columns, so only a look at the
         // schema can reject it.
         sqlite3* h = nullptr;
         sqlite3_open(db.string().c_str(), &h);
         sqlite3_exec(h, "CREATE TABLE settings (a, b, c); INSERT INTO settings VALUES (1, 2, 3);", nullptr, nullptr, nullptr);
         sqlite3_close(h);
       }},
      {"directory in its place", [](const fs::path& db) { fs::create_directories(db / "inside"); }},
  };
  for (const Case& c : cases) {
    const std::string dir = freshDir("damaged");
    const fs::path db = fs::path(dir) / SqliteStore::kFileName;
    c.damage(db);
    // Noted before the game runs, because the game moves the damaged item away.
    const bool wasDir = fs::is_directory(db);
    const std::string before = wasDir ? std::string() : readAll(db);
    GameOptions o;
    o.dataDir = dir;
    GameRun run = runGame("dump\nset Sound 1\ndump\n", o);
    ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    EXPECT_TRUE(run.dumps[0]["store"].empty()) << c.name << ": " << run.dumps[0]["store"].dump();
    int lines = 0;
    for (auto& l : run.logLines()) lines += l.find("settings:") == 0 ? 1 : 0;
    EXPECT_EQ(lines, 1) << c.name;
    auto aside = setAside(dir);
    ASSERT_EQ(aside.size(), 1u) << c.name;
    if (!wasDir) {
      // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
      EXPECT_TRUE(readAll(aside[0]) == before) << c.name << ": the damaged bytes were not kept";
    }
    // The new file works: the write went through and a reopen sees it.
    SqliteStore s(dir, nullptr);
    EXPECT_EQ(s.getInt("Sound"), 1) << c.name;
  }
}

TEST(Store, UnusableDataFolderRunsInMemoryWithOneLogLine) {
  const std::string parent = freshDir("notadir");
  // A path below a plain file cannot be created by any user, whereas permission bits would not
  // stop root.
  const std::string file = parent + "/plainfile";
  std::ofstream(file) << "x";
  GameOptions o;
  o.dataDir = file + "/data";
  GameRun run = runGame("set TotalEarning 10\ndump\n", o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.last()["store"]["TotalEarning"], 10);
  int lines = 0;
  for (auto& l : run.logLines()) lines += l.find("settings:") == 0 ? 1 : 0;
  EXPECT_EQ(lines, 1);
}

TEST(Store, WithoutADataFolderTheGameSavesInThePerUserOne) {
  // No --data-dir: the player's own folder under the home folder.
  const std::string home = freshDir("home");
  const std::string script = home + "/script.txt";
  std::ofstream(script) << "set TotalEarning 321\nquit\n";
  pid_t pid = fork();
  if (pid == 0) {
    // Set after the fork, so the test process keeps its own environment.
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(PATROL_EXE, PATROL_EXE, "--headless", "--content-dir", PATROL_CONTENT_DIR, "--script", script.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string dir = home + "/.local/share/BlueSiren/Patrol";
  // Checked before the store is opened below, because opening one creates the file if it is
  // missing.
  ASSERT_TRUE(fs::is_regular_file(dir + "/settings.db"));
  SqliteStore s(dir, nullptr);
  EXPECT_EQ(s.getInt("TotalEarning"), 321);
}
