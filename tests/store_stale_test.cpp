// A game killed before its journal was merged leaves its last commits in settings.db-wal. When
// another program keeps the file shut at the next start, the game may only get at an older
// copy of its progress; whatever it plays meanwhile must end on disk as the file's own values
// plus what this run did, never as the older copy's values written back over newer ones.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "gameplay_fixture.h"
#include "platform/store/SqliteStore.h"
#include "soak_session.h"
#include "support/GameRun.h"

using namespace patrol;
using namespace patrol::test;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// What the level run paid, from its ledger line ("TotalEarning +475 for completing level ...").
int levelPay(const std::vector<std::string>& log) {
  for (const std::string& l : log)
    if (l.rfind("TotalEarning +", 0) == 0 && l.find("for completing level") != std::string::npos)
      return std::atoi(l.c_str() + 14);
  return -1;
}

}  // namespace

TEST(StoreStale, ALockOverAJournalNotYetMergedNeverRollsSavedProgressBack) {
  struct Case {
    const char* what;
    bool noTempFolder;      // the game cannot make a copy to read the journal through
    const char* holderSql;  // what the other program does while it holds the file ("" nothing)
    int cash;               // on disk at the end
    int mode2;              // LevelsCompletedMode2 on disk at the end
  };
  const Case cases[] = {
      {"the other program only holds the file", false, "", 8475, 0},
      {"the game can read only the main file", true, "", 8475, 0},
      {"the other program changes the file while it holds it", false,
       "UPDATE settings SET value = 6000 WHERE key = 'TotalEarning';"
       "INSERT INTO settings VALUES ('LevelsCompletedMode2', 4);",
       9475, 4},
      {"both", true,
       "UPDATE settings SET value = 6000 WHERE key = 'TotalEarning';"
       "INSERT INTO settings VALUES ('LevelsCompletedMode2', 4);",
       9475, 4},
  };
  const std::string notAFolder = freshDir("no-tmp") + "/file";
  std::ofstream(notAFolder) << "x";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = freshDir("stale");
    const std::string db = dir + "/settings.db";
    {
      // The first run saves 5000 and is killed with SIGKILL while it runs frames, its commits
      // still in the journal.
      GameSession first({"--headless"}, dir);
      json d = first.step("set TotalEarning 5000\nframes 2\n");
      ASSERT_FALSE(first.ended()) << first.failure();
      first.step("frames 50000000\n", 1.0);
    }
    ASSERT_GT(fs::file_size(dir + "/settings.db-wal"), 32u) << "the kill left the commits in the journal";
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, c.holderSql, nullptr, nullptr, nullptr), SQLITE_OK);

    if (c.noTempFolder) setenv("TMPDIR", notAFolder.c_str(), 1);
    GameSession second({"--headless", "--seed", "7", "--scene", "FinalScene"}, dir, gameplayContent());
    if (c.noTempFolder) unsetenv("TMPDIR");
    json d = second.step(
        "static LevelSelection.modeValue 1\nstatic LevelSelection.mode1lvlno 10\nframes 1\n"
        "call GamePlayManager.LevelComplete\nframes 2\n");
    ASSERT_FALSE(second.ended()) << second.failure();
    EXPECT_FALSE(d["saving"]["saved"].get<bool>());
    EXPECT_EQ(d["store"].value("LevelsCompletedMode1", 0), 10);
    const std::string reason = d["saving"]["reason"];
    if (c.noTempFolder) {
      EXPECT_EQ(reason, "settings.db is locked by another program; progress shown may be older") << "the player is told";
    } else {
      EXPECT_EQ(reason, "settings.db is locked by another program");
      EXPECT_EQ(d["store"].value("TotalEarning", 0), 8475) << "the journal's progress is shown while locked";
    }

    ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    d = second.step("frames 2\n");
    EXPECT_TRUE(d["saving"]["saved"].get<bool>()) << d["saving"].dump();
    EXPECT_EQ(d["store"].value("TotalEarning", 0), c.cash) << "the game plays on the file's values once it is saved";
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(levelPay(second.log()), 475) << "the run paid for the level (seed 7)";

    SqliteStore after(dir, nullptr);
    EXPECT_EQ(after.getInt("TotalEarning"), c.cash);
    EXPECT_EQ(after.getInt("LevelsCompletedMode1"), 10);
    EXPECT_EQ(after.getInt("Unlockmode2"), 1);
    EXPECT_EQ(after.getInt("CashRewarded1"), 1);
    EXPECT_EQ(after.getInt("LevelsCompletedMode2"), c.mode2);
  }
}

TEST(StoreStale, EachKindOfChangeIsDoneAgainOnTheValuesTheFileHoldsWhenItCanBeWritten) {
  // The store opens while another program holds the file and changes it; what the store did
  // meanwhile lands on the other program's values, each change as what it was.
  struct Case {
    const char* what;
    std::function<void(SqliteStore&)> change;
    const char* key;
    int onFileMeanwhile;  // what the other program wrote while it held the file
    int expected;         // on disk at the end
  };
  const Case cases[] = {
      {"cash moved up and down",
       [](SqliteStore& s) {
         s.addInt("TotalEarning", 100);
         s.addInt("TotalEarning", -2000);
         s.addInt("TotalEarning", 475);
       },
       "TotalEarning", 6000, 6000 + 100 - 2000 + 475},
      {"a credit saturates on the file's value", [](SqliteStore& s) { s.addInt("TotalEarning", 3000); }, "TotalEarning",
       INT32_MAX - 10, INT32_MAX},
      {"a record raised below the file's", [](SqliteStore& s) { s.raiseInt("LevelsCompletedMode1", 9); }, "LevelsCompletedMode1",
       10, 10},
      {"a record raised above the file's", [](SqliteStore& s) { s.raiseInt("LevelsCompletedMode1", 9); }, "LevelsCompletedMode1",
       4, 9},
      {"a best time slower than the file's", [](SqliteStore& s) { s.lowerInt("BestTimeMsMode1Level1", 28000); },
       "BestTimeMsMode1Level1", 25000, 25000},
      {"a best time faster than the file's",
       [](SqliteStore& s) {
         s.lowerInt("BestTimeMsMode1Level1", 28000);
         s.lowerInt("BestTimeMsMode1Level1", 27000);
       },
       "BestTimeMsMode1Level1", 30000, 27000},
      {"a key set, then moved",
       [](SqliteStore& s) {
         s.setInt("TotalEarning", 10);
         s.addInt("TotalEarning", 5);
       },
       "TotalEarning", 6000, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = freshDir("replay");
    seedStore(dir, {{"TotalEarning", 5000}, {"LevelsCompletedMode1", 7}, {"BestTimeMsMode1Level1", 31000}});
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/settings.db").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string update =
        "UPDATE settings SET value = " + std::to_string(c.onFileMeanwhile) + " WHERE key = '" + c.key + "'";
    ASSERT_EQ(sqlite3_exec(holder, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    SqliteStore store(dir, nullptr);
    EXPECT_FALSE(store.persistent());
    c.change(store);
    ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    store.retry();
    EXPECT_TRUE(store.persistent()) << store.notSavingReason();
    EXPECT_EQ(store.getInt(c.key), c.expected) << "the game plays on what is on disk";
    SqliteStore after(dir, nullptr);
    EXPECT_EQ(after.getInt(c.key), c.expected);
  }
}
