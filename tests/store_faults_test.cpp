// Faults that pass are not damage: a settings file that is locked, in a read-only folder, on a
// full disk or with a journal that cannot be opened is read as far as it can be, played on in
// memory with one log line and a notice, and saved once it can be written; nothing is set
// aside. A second copy of the game on the same data folder is refused, and the lock dies with
// the process that held it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "gameplay_fixture.h"
#include "platform/store/SqliteStore.h"
#include "soak_session.h"
#include "support/GameRun.h"
#include "support/TmpMount.h"

using namespace patrol;
using namespace patrol::test;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Matches anywhere in the name, so a -wal or -shm companion that was set aside counts too.
bool anythingSetAside(const std::string& dir) {
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".damaged-") != std::string::npos) return true;
  return false;
}

// Counts lines, not occurrences: a line that holds the needle twice adds one.
int linesWith(const std::vector<std::string>& log, const std::string& needle) {
  int n = 0;
  for (auto& l : log) n += l.find(needle) != std::string::npos ? 1 : 0;
  return n;
}


// Fills the file system of dir until nothing more can be written.
void fill(const std::string& file) {
  // Use this only on a small mount of its own, since it stops only when a write fails.
  std::ofstream out(file, std::ios::binary);
  const std::string block(4096, 'x');
  // The flush matters: write alone may just fill the stream's buffer, and the full disk would show
  // up late. After the first failure the stream stays failed and the loop ends.
  while (out.write(block.data(), block.size()) && out.flush()) {
  }
}

// Gives a running game time to try the file again after a fault is lifted. The tests step a few
// frames afterwards and expect saved to be true by then.
void waitForRetry() { std::this_thread::sleep_for(std::chrono::milliseconds(1200)); }

}  // namespace

// Each case goes through the same stages: seed and break the folder, start the game, complete a
// level while nothing can be saved, lift the fault, wait, quit, then compare the file with the
// last dump.
TEST(StoreFaults, APassingFaultIsPlayedOnInMemoryAndTheOutcomeIsOnDiskOnceItPasses) {
  // Each fault is there when the game starts and goes away while it runs; a level completed
  // meanwhile must be on disk after a clean quit, and the notice must say what the fault was.
  struct Case {
    const char* what;
    const char* reason;                 // in the notice and in the one log line
    std::function<std::string()> make;  // seeds a data folder, makes the fault; "" cannot here
    std::function<void(const std::string&)> end;
  };
  // Nine levels of mode 1 are done, so completing level 10 below moves LevelsCompletedMode1 from 9
  // to 10, a change that can be looked for on disk.
  const std::vector<std::pair<std::string, int>> seed = {{"TotalEarning", 700}, {"Unlockmode2", 1}, {"LevelsCompletedMode1", 9}};
  auto folder = [&](const char* tag) {
    const std::string dir = freshDir(tag);
    seedStore(dir, seed);
    return dir;
  };
  // holder and disk live outside the cases because make creates the fault and end, called much
  // later, has to undo it through the same connection or mount.
  sqlite3* holder = nullptr;
  std::unique_ptr<TmpMount> disk;
  // The data goes into a subfolder of the mount, which leaves the mount's root free for the filler
  // file. An empty result means the mount failed and the case is skipped.
  auto mounted = [&](const char* options) -> std::string {
    disk = std::make_unique<TmpMount>(options);
    if (disk->dir.empty()) return "";
    const std::string dir = disk->dir + "/data";
    seedStore(dir, seed);
    return dir;
  };
  const Case cases[] = {
      {"a folder as the journal index", "settings.db-shm is a folder, not a file",
       [&] {
         const std::string dir = folder("shm-folder");
         fs::create_directory(dir + "/settings.db-shm");
         return dir;
       },
       [](const std::string& dir) { fs::remove(dir + "/settings.db-shm"); }},
      {"a folder as the journal", "settings.db-wal is a folder, not a file",
       [&] {
         const std::string dir = folder("wal-folder");
         fs::create_directory(dir + "/settings.db-wal");
         return dir;
       },
       [](const std::string& dir) { fs::remove(dir + "/settings.db-wal"); }},
      {"a named pipe as the journal index", "settings.db-shm is a named pipe, not a file",
       [&] {
         const std::string dir = folder("shm-fifo");
         return mkfifo((dir + "/settings.db-shm").c_str(), 0644) == 0 ? dir : "";
       },
       [](const std::string& dir) { fs::remove(dir + "/settings.db-shm"); }},
      {"a named pipe as the journal", "settings.db-wal is a named pipe, not a file",
       [&] {
         const std::string dir = folder("wal-fifo");
         return mkfifo((dir + "/settings.db-wal").c_str(), 0644) == 0 ? dir : "";
       },
       [](const std::string& dir) { fs::remove(dir + "/settings.db-wal"); }},
      // Another connection holds the file exclusively, as `sqlite3` with locking_mode=EXCLUSIVE
      // and BEGIN EXCLUSIVE would from outside.
      {"locked by another program", "settings.db is locked by another program",
       [&] {
         const std::string dir = folder("locked");
         sqlite3_open((dir + "/settings.db").c_str(), &holder);
         // Setting each value to itself takes the write lock without changing the progress that is
         // compared at the end.
         return sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE settings SET value=value;", nullptr,
                             nullptr, nullptr) == SQLITE_OK
                    ? dir
                    : "";
       },
       [&](const std::string&) {
         sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
         // The close is needed as well as the commit: with locking_mode=EXCLUSIVE a connection
         // keeps its file lock after the transaction ends.
         sqlite3_close(holder);
       }},
      {"a full disk", "the disk is full",
       [&] {
         const std::string dir = mounted("size=512k");
         // The store is seeded before the disk is filled; the other way round there would be no
         // room for the progress the game is to read.
         if (!dir.empty()) fill(disk->dir + "/filler");
         return dir;
       },
       [&](const std::string&) { fs::remove(disk->dir + "/filler"); }},
      {"a read-only folder", "the data folder is read-only",
       [&] {
         const std::string dir = mounted("size=1m");
         // Remounted only after seeding, for a read-only mount could not take the seed.
         return !dir.empty() && disk->remount(MS_RDONLY) ? dir : "";
       },
       [&](const std::string&) { disk->remount(0); }},
  };
  int tried = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = c.make();
    if (dir.empty()) {
      std::printf("[ skipped  ] %s: cannot be made here (a mount needs root)\n", c.what);
      continue;
    }
    ++tried;
    GameSession game({"--headless", "--seed", "7", "--scene", "FinalScene"}, dir, gameplayContent());
    json d = game.step("static LevelSelection.modeValue 1\nstatic LevelSelection.mode1lvlno 10\nframes 2\n", 60);
    ASSERT_FALSE(game.ended()) << game.failure();
    EXPECT_EQ(d["store"].value("TotalEarning", 0), 700) << "what could be read is played on";
    EXPECT_EQ(d["store"].value("Unlockmode2", 0), 1);
    EXPECT_FALSE(d["saving"]["saved"].get<bool>());
    // Only the start is compared, over the length of the expected reason, so the game may add
    // detail after it.
    EXPECT_EQ(d["saving"]["reason"].get<std::string>().substr(0, std::string(c.reason).size()), c.reason) << d["saving"].dump();
    d = game.step("call GamePlayManager.LevelComplete\nframes 2\n", 60);
    ASSERT_FALSE(game.ended()) << game.failure();
    EXPECT_FALSE(d["saving"]["saved"].get<bool>());
    // The new level is already visible in the dump while saved is still false, so at this point it
    // exists in memory alone.
    EXPECT_EQ(d["store"].value("LevelsCompletedMode1", 0), 10);
    // The order counts: the fault goes first, then the game gets time to retry, and only then is
    // its state dumped.
    c.end(dir);
    waitForRetry();
    d = game.step("frames 2\n", 60);
    EXPECT_TRUE(d["saving"]["saved"].get<bool>()) << d["saving"].dump();
    // Taken before the quit, to be compared below with everything the file holds.
    const json played = d["store"];
    EXPECT_EQ(game.finish(), 0);
    // Exactly one line although the fault lasted through many frames and at least two steps:
    // repeated failures must not fill the log.
    EXPECT_EQ(linesWith(game.log(), "settings: progress is not being saved (" + std::string(c.reason)), 1);
    EXPECT_EQ(linesWith(game.log(), "settings: progress is being saved again"), 1);
    EXPECT_EQ(linesWith(game.log(), "damaged"), 0);
    EXPECT_FALSE(anythingSetAside(dir));
    SqliteStore after(dir, nullptr);
    // The whole store is compared, so a key that was lost or added on the way to disk fails here
    // too.
    EXPECT_EQ(json(after.all()), played) << "the outcome reached the file";
    EXPECT_EQ(after.getInt("LevelsCompletedMode1"), 10);
    EXPECT_EQ(after.getInt("CashRewarded1"), 1);
    // A lower bound: the seeded 700 plus at least 3400 earned by the completion, 4100 in all. The
    // exact reward is not pinned here.
    EXPECT_GE(after.getInt("TotalEarning"), 700 + 3000 + 400);
    disk.reset();
  }
  // The four folder and pipe cases and the locked file need no mount, so at least five cases must
  // run even without root.
  EXPECT_GE(tried, 5);
}

// The script writes nothing, so saved has to turn true without a pending write to succeed first.
TEST(StoreFaults, TheNoticeGoesWhenTheFaultPassesWithNothingToSave) {
  const std::string dir = freshDir("nothing-pending");
  seedStore(dir, {{"TotalEarning", 700}});
  fs::create_directory(dir + "/settings.db-shm");
  GameSession game({"--headless"}, dir);
  json d = game.step("frames 2\n");
  ASSERT_FALSE(game.ended()) << game.failure();
  EXPECT_FALSE(d["saving"]["saved"].get<bool>());
  fs::remove(dir + "/settings.db-shm");
  waitForRetry();
  d = game.step("frames 2\n");
  EXPECT_TRUE(d["saving"]["saved"].get<bool>()) << d["saving"].dump();
  EXPECT_EQ(game.finish(), 0);
}

// Unlike the level completed above, the writes here are plain sets, and the reason must match in
// full.
TEST(StoreFaults, AFullDiskKeepsTheWritesAndSavesThemWhenThereIsRoom) {
  TmpMount disk("size=512k");
  if (disk.dir.empty()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  const std::string dir = disk.dir + "/data";
  // Seed first, fill second: both the folder and its database must exist before the space runs
  // out.
  seedStore(dir, {{"TotalEarning", 700}});
  fill(disk.dir + "/filler");
  GameSession game({"--headless"}, dir);
  json d = game.step("frames 1\nset TotalEarning 4242\nset Vehicle3 1\nframes 2\n");
  ASSERT_FALSE(game.ended()) << game.failure();
  EXPECT_FALSE(d["saving"]["saved"].get<bool>());
  EXPECT_EQ(d["saving"]["reason"], "the disk is full");
  // The new value is served from memory while the file cannot take it.
  EXPECT_EQ(d["store"].value("TotalEarning", 0), 4242);
  fs::remove(disk.dir + "/filler");
  waitForRetry();
  d = game.step("frames 2\n");
  EXPECT_TRUE(d["saving"]["saved"].get<bool>()) << d["saving"].dump();
  EXPECT_EQ(game.finish(), 0);
  EXPECT_EQ(linesWith(game.log(), "settings: progress is not being saved (the disk is full)"), 1);
  EXPECT_FALSE(anythingSetAside(dir));
  SqliteStore after(dir, nullptr);
  // Both writes made during the fault must arrive, not just the latest one.
  EXPECT_EQ(after.getInt("TotalEarning"), 4242);
  EXPECT_EQ(after.getInt("Vehicle3"), 1);
}

// Here the fault is never lifted, so the run has to start, play and exit cleanly without saving
// once.
TEST(StoreFaults, AReadOnlyFolderLoadsItsProgressAndSaysReadOnly) {
  TmpMount disk("size=1m");
  if (disk.dir.empty()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const std::string dir = disk.dir + "/data";
  seedStore(dir, {{"TotalEarning", 700}, {"LevelsCompletedMode1", 4}});
  // Comes after seeding, and is asserted because on a writable mount the rest would test nothing.
  ASSERT_TRUE(disk.remount(MS_RDONLY));
  GameRun run = runGame("frames 1\nset Sound 1\nframes 1\ndump\n", [&] {
    GameOptions o;
    o.dataDir = dir;
    return o;
  }());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.last()["store"].value("TotalEarning", 0), 700);
  EXPECT_EQ(run.last()["store"].value("LevelsCompletedMode1", 0), 4);
  EXPECT_EQ(run.last()["store"].value("Sound", 0), 1) << "played on in memory";
  EXPECT_EQ(run.last()["saving"]["reason"], "the data folder is read-only");
  const auto log = run.logLines();
  // One settings line for the whole run, even though Sound was set and could not be saved.
  EXPECT_EQ(linesWith(log, "settings:"), 1);
  EXPECT_EQ(linesWith(log, "read-only"), 1);
  EXPECT_EQ(linesWith(log, "damaged"), 0);
  EXPECT_FALSE(anythingSetAside(dir));
}

TEST(StoreFaults, TheNoticeSaysWhyOnScreenAndKeepsClearOfTheAds) {
  // One short line at the bottom of the screen, over every scene (docs/screenshots/save-notice.png),
  // moved to the top where a banner takes the bottom (level selection).
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const std::string dir = freshDir("notice");
  seedStore(dir, {{"TotalEarning", 700}});
  // This fault stays until the end, so the notice must be present in both dumps.
  fs::create_directory(dir + "/settings.db-wal");
  GameOptions o;
  o.dataDir = dir;
  o.args = {"--offscreen", "--width", "640", "--height", "360"};
  // The first dump is taken in the main menu, the second in level selection; the frames before
  // each let the scene settle.
  GameRun run = runGame(
      "until-scene MainMenu 900\nframes 30\ndump\ncall MainMenu.Play\nuntil-scene Garage 900\n"
      "call VehicleSelection.Play\nuntil-scene LevelSelection 900\nframes 30\ndump\n",
      o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 2u);
  int banners = 0;
  for (const json& d : run.dumps) {
    SCOPED_TRACE(d["scene"].get<std::string>());
    std::vector<json> notices;
    for (auto& l : d["render"]["labels"])
      if (l["text"] == "Progress is not being saved: settings.db-wal is a folder, not a file") notices.push_back(l["rect"]);
    // Exactly one notice per screen: none would hide the problem, two would mean it is drawn
    // twice. The assertion also guards the index below.
    ASSERT_EQ(notices.size(), 1u);
    const json& n = notices[0];
    // Rectangles are x, y, width and height, so index 3 is the height.
    EXPECT_LE(n[3].get<float>(), 20.f) << "one short line";
    for (auto& b : d["render"]["blockers"]) {
      if (b["path"].get<std::string>().rfind("AdNetworks/Banner", 0) != 0) continue;
      ++banners;
      const json& a = b["rect"];
      // Two rectangles are apart if one ends before the other begins on either axis. For example,
      // a notice at y 340 and a banner from y 0 with height 50 pass, since 0 + 50 <= 340. Edges
      // that touch count as apart.
      const bool apart = n[0].get<float>() + n[2].get<float>() <= a[0].get<float>() ||
                         a[0].get<float>() + a[2].get<float>() <= n[0].get<float>() ||
                         n[1].get<float>() + n[3].get<float>() <= a[1].get<float>() ||
                         a[1].get<float>() + a[3].get<float>() <= n[1].get<float>();
      EXPECT_TRUE(apart) << "the notice " << n.dump() << " is under " << b["path"] << " " << a.dump();
    }
  }
  // Without this floor the overlap check could pass simply because no banner was there to compare.
  EXPECT_GE(banners, 2) << "the ads were up on both screens";
}

// Each database is valid and has the right settings table with real progress; a single extra
// table, trigger, view or index is enough to have it set aside. The trigger shows why it matters:
// it would empty the table after each insert.
TEST(StoreFaults, ForeignSchemaObjectsAreSetAsideWithTheirBytes) {
  const char* objects[] = {
      "CREATE TABLE scores (name TEXT, points INTEGER)",
      "CREATE TRIGGER wipe AFTER INSERT ON settings BEGIN DELETE FROM settings; END",
      "CREATE VIEW cash AS SELECT value FROM settings WHERE key = 'TotalEarning'",
      "CREATE INDEX byvalue ON settings(value)",
  };
  for (const char* sql : objects) {
    SCOPED_TRACE(sql);
    const std::string dir = freshDir("foreign");
    seedStore(dir, {{"TotalEarning", 9000}});
    sqlite3* h = nullptr;
    sqlite3_open((dir + "/settings.db").c_str(), &h);
    ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    // Closing the last connection lets SQLite move its write-ahead log into the main file, so the
    // bytes read next are complete.
    sqlite3_close(h);
    std::ifstream in(dir + "/settings.db", std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GameOptions o;
    o.dataDir = dir;
    GameRun run = runGame("dump\nset Sound 1\ndump\n", o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The seeded 9000 must not show: the game starts on defaults rather than reading from the
    // rejected file.
    EXPECT_TRUE(run.dumps[0]["store"].empty()) << run.dumps[0]["store"].dump();
    EXPECT_EQ(linesWith(run.logLines(), "settings:"), 1);
    EXPECT_EQ(linesWith(run.logLines(), "foreign schema object"), 1);
    std::string aside;
    for (auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      // Companion files are passed over, so the comparison below is made with the database itself.
      if (name.find("settings.db.damaged-") == 0 && name.find("-wal") == std::string::npos &&
          name.find("-shm") == std::string::npos)
        aside = e.path().string();
    }
    ASSERT_FALSE(aside.empty());
    std::ifstream kept(aside, std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()) == before);
    SqliteStore s(dir, nullptr);
    EXPECT_EQ(s.getInt("Sound"), 1) << "the new file keeps what is written";
  }
}

TEST(StoreFaults, ASecondCopyOnTheSameDataFolderIsRefusedAndAKilledOneLeavesNoLock) {
  const std::string dir = freshDir("two");
  GameOptions o;
  o.dataDir = dir;
  {
    // The inner block decides when this copy dies, which has to be before the third one starts.
    GameSession first({"--headless"}, dir);
    json d = first.step("set TotalEarning 55\nframes 1\n");
    ASSERT_FALSE(first.ended()) << first.failure();
    // If this copy got as far as its script, the 1 would replace the 55, which the checks below
    // would notice.
    GameRun second = runGame("set TotalEarning 1\ndump\n", o);
    EXPECT_NE(second.exitCode, 0);
    EXPECT_NE(second.err.find("another copy of the game is already running"), std::string::npos) << second.err;
    EXPECT_TRUE(second.dumps.empty()) << "the refused copy never ran";
    // The first copy needs frames of its own to notice the other start and log it.
    d = first.step("frames 2\n");
    EXPECT_EQ(linesWith(first.log(), "another copy of the game was started"), 1) << "the first copy was asked to come forward";
    EXPECT_EQ(d["store"].value("TotalEarning", 0), 55);
  }  // the first copy is killed with SIGKILL here
  GameRun third = runGame("dump\n", o);
  EXPECT_EQ(third.exitCode, 0) << third.err;
  // The 55 survives although the first copy never quit cleanly: the write had reached the file
  // before the kill.
  EXPECT_EQ(third.last()["store"].value("TotalEarning", 0), 55);
}

TEST(StoreFaults, WhereTheLockFileCannotBeMadeTheGameRunsAndASecondCopyIsStillRefused) {
  // A FIFO would block an open without O_NONBLOCK; a directory cannot be locked; a link may point
  // anywhere; a read-only folder cannot hold a new file. Each is named in one line, the game
  // plays, and a second copy on the folder is refused all the same.
  for (const char* kindName : {"fifo", "directory", "symlink", "read-only folder"}) {
    SCOPED_TRACE(kindName);
    // Declared before the game session so that it is destroyed after it; the mount must outlast
    // the game that uses it.
    std::unique_ptr<TmpMount> disk;
    std::string dir = freshDir("lockplace");
    const std::string kind = kindName;
    if (kind == "read-only folder") {
      disk = std::make_unique<TmpMount>("size=1m");
      if (disk->dir.empty()) {
        std::printf("[ skipped  ] a read-only folder: cannot mount a tmpfs here (needs root)\n");
        continue;
      }
      dir = disk->dir + "/data";
    }
    seedStore(dir, {{"TotalEarning", 3}});
    const std::string lock = dir + "/patrol.lock";
    if (kind == "fifo") {
      ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0);
    } else if (kind == "directory") {
      fs::create_directory(lock);
    } else if (kind == "symlink") {
      // The link points to a real file that could be opened, so a lock taken through the link
      // would succeed and the expected log line would be absent.
      const std::string elsewhere = freshDir("elsewhere") + "/file";
      std::ofstream(elsewhere) << "x";
      fs::create_symlink(elsewhere, lock);
    } else {
      // Any lock file left in the folder is removed while that is still possible; after the
      // remount the game can neither find one nor create one.
      fs::remove(lock);
      ASSERT_TRUE(disk->remount(MS_RDONLY));
    }
    GameSession first({"--headless"}, dir);
    json d = first.step("frames 1\n");
    ASSERT_FALSE(first.ended()) << first.failure();
    EXPECT_EQ(d["store"].value("TotalEarning", 0), 3);
    EXPECT_EQ(linesWith(first.log(), "patrol.lock"), 1);
    GameOptions o;
    o.dataDir = dir;
    GameRun second = runGame("frames 1\ndump\n", o);
    // The exact exit code is checked here, where the test above accepts any failure.
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_NE(second.err.find("another copy of the game is already running"), std::string::npos) << second.err;
    EXPECT_TRUE(second.dumps.empty()) << "the refused copy never ran";
    d = first.step("frames 1\n");
    EXPECT_FALSE(first.ended()) << first.failure();
    // The refused start must not disturb the first copy, which still answers and quits cleanly.
    // Its lock is thus released by a normal exit here, not by a kill.
    EXPECT_EQ(first.finish(), 0);
    GameRun third = runGame("dump\n", o);
    EXPECT_EQ(third.exitCode, 0) << "the lock went with the first copy: " << third.err;
    if (kind == "read-only folder") {
      EXPECT_TRUE(fs::is_regular_file(dir + "/settings.db"));
    } else {
      // symlink_status looks at the link itself; a plain exists would follow it and report on the
      // target instead.
      EXPECT_TRUE(fs::exists(fs::symlink_status(lock))) << "left where it was";
    }
  }
}
