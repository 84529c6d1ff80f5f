// Files of the data folder that are not files: a folder, a named pipe or a device in the place
// of the window size, the key bindings or the analytics events never hang or stop the start.
// The game says so in one line naming the file, goes on with its defaults and leaves the
// thing where it was. Links in the folder never make the game write outside it; a ghost or a
// key binding that met a full disk or a read-only folder is saved once it passes; the key
// bindings are never written larger than the game reads them.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gameplay/GhostCar.h"
#include "gameplay_fixture.h"
#include "platform/os/DataFile.h"
#include "platform/store/SqliteStore.h"
#include "soak_session.h"
#include "support/GameRun.h"
#include "support/TmpMount.h"

using namespace patrol;
using namespace patrol::test;
namespace fs = std::filesystem;

namespace {

enum class Plant { Folder, Pipe, Device };

void plant(const fs::path& p, Plant what) {
  switch (what) {
    case Plant::Folder: fs::create_directories(p / "inside"); break;
    case Plant::Pipe: ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); break;
    case Plant::Device: fs::create_symlink("/dev/zero", p); break;
  }
}

std::string readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}


// The script lines that drive level 2 of mode 1 off the start for 40 frames and complete it:
// a first best time, whose ghost is saved.
const char* kBestRunOfLevel2 =
    "static LevelSelection.modeValue 1\nstatic LevelSelection.mode1lvlno 2\ninput key:w 1\nframes 40\n"
    "call GamePlayManager.LevelComplete\nframes 2\n";

bool stillThere(const fs::path& p, Plant what) {
  std::error_code ec;
  switch (what) {
    case Plant::Folder: return fs::is_directory(p / "inside", ec);
    case Plant::Pipe: return fs::is_fifo(p, ec);
    case Plant::Device: return fs::is_symlink(fs::symlink_status(p, ec)) && fs::read_symlink(p, ec) == "/dev/zero";
  }
  return false;
}

}  // namespace

TEST(DataFiles, SomethingElseInAFilesPlaceIsRefusedInOneLineAndTheGamePlaysOnDefaults) {
  struct Case {
    const char* file;
    bool rendered;  // window.json and input.json belong to the window (--offscreen here)
    const char* defaults;
  };
  const Case files[] = {
      {"analytics.jsonl", false, "analytics events are not written to a file"},
      {"window.json", true, "using the default window size"},
      {"input.json", true, "using the default key bindings"},
  };
  const std::pair<Plant, const char*> kinds[] = {
      {Plant::Folder, "is a folder, not a file"}, {Plant::Pipe, "is a named pipe, not a file"}, {Plant::Device, "is a device, not a file"}};
  for (const Case& f : files) {
    for (auto [kind, says] : kinds) {
      const std::string data = freshDir("planted");
      plant(fs::path(data) / f.file, kind);
      GameOptions o;
      o.dataDir = data;
      o.timeoutSeconds = 30;
      if (f.rendered) o.args = {"--offscreen", "--width", "320", "--height", "180"};
      o.scene = "MainMenu";
      GameRun run = runGame("frames 3\ncall MainMenu.Play\nframes 2\ndump\n", o);
      const std::string what = std::string(f.file) + " " + says;
      ASSERT_EQ(run.exitCode, 0) << what << "\n" << run.err;
      ASSERT_EQ(run.dumps.size(), 1u) << what;
      EXPECT_EQ(run.last()["scene"], "Garage") << what << ": plays on";
      int lines = 0;
      for (auto& l : run.logLines()) lines += l.find(f.file) != std::string::npos;
      EXPECT_EQ(lines, 1) << what << ": one line names the file";
      EXPECT_TRUE(run.logged(what + "; " + f.defaults)) << what;
      EXPECT_TRUE(stillThere(fs::path(data) / f.file, kind)) << what << ": left as it was";
    }
  }
}

TEST(DataFiles, RegularFilesAreReadAppendedAndReplacedWhole) {
  const fs::path dir = freshDir("datafile");
  const std::string file = (dir / "a.json").string();
  std::string why;
  EXPECT_EQ(os::readRegularFile(file).status, os::FileStatus::Missing);
  ASSERT_TRUE(os::replaceRegularFile(file, "{\"a\": 1}\n", why)) << why;
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  os::FileText t = os::readRegularFile(file);
  EXPECT_EQ(t.status, os::FileStatus::Ok);
  EXPECT_EQ(t.text, "{\"a\": 1}\n");
  EXPECT_EQ(os::readRegularFile(file, 4).status, os::FileStatus::Refused) << "larger than asked for";

  std::FILE* f = os::appendRegularFile(file, why);
  ASSERT_NE(f, nullptr) << why;
  std::fputs("more\n", f);
  std::fclose(f);
  EXPECT_EQ(os::readRegularFile(file).text, "{\"a\": 1}\nmore\n");

  // A pipe where the temporary goes is neither written through nor waited on.
  ASSERT_EQ(mkfifo((file + ".tmp").c_str(), 0644), 0);
  EXPECT_FALSE(os::replaceRegularFile(file, "x", why));
  EXPECT_NE(why.find("a.json.tmp is a named pipe"), std::string::npos) << why;
  EXPECT_EQ(os::readRegularFile(file).text, "{\"a\": 1}\nmore\n");
  // A folder in the file's place is not replaced.
  fs::create_directories(dir / "b.json");
  EXPECT_FALSE(os::replaceRegularFile((dir / "b.json").string(), "x", why));
  EXPECT_TRUE(fs::is_directory(dir / "b.json"));
}

TEST(DataFiles, LinksInTheFolderNeverWriteOutsideIt) {
  // A link planted in the place of a file the game appends to, of a temporary it writes and
  // renames, or of the settings database, pointing at a file outside the folder: that file is
  // left byte for byte as it was.
  struct Case {
    const char* what;
    const char* planted;  // the link's name in the data folder
    bool database;        // the link points at a settings database (else a text file)
    std::string script;
    const char* logged;   // the one line that names it ("" none)
    const char* written;  // the file that is written all the same ("" none)
  };
  const Case cases[] = {
      {"the analytics events", "analytics.jsonl", false, "frames 3\ndump\n", "analytics.jsonl is a symbolic link, not a file", ""},
      {"the key bindings' temporary", "input.json.tmp", false, "bind Vertical+ j\nframes 1\ndump\n", "", "input.json"},
      {"a ghost's temporary", "ghost_mode1_level2.bin.tmp", false, std::string(kBestRunOfLevel2) + "dump\n", "",
       "ghost_mode1_level2.bin"},
      {"the settings database", "settings.db", true, "set TotalEarning 5\nframes 1\ndump\n", "outside the data folder", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path elsewhere = freshDir("elsewhere");
    fs::path victim = elsewhere / "victim.txt";
    if (c.database) {
      seedStore(elsewhere.string(), {{"TotalEarning", 777}});
      victim = elsewhere / "settings.db";
    } else {
      std::ofstream(victim) << "precious\n";
    }
    const std::string before = readAll(victim);
    const std::string data = freshDir("links");
    fs::create_symlink(victim, fs::path(data) / c.planted);
    GameOptions o;
    o.dataDir = data;
    o.keepData = true;
    o.scene = "FinalScene";
    GameRun run = runGame(c.script, o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(readAll(victim) == before) << "written through the link";
    if (*c.logged) {
      int lines = 0;
      for (auto& l : run.logLines()) lines += l.find(c.planted) != std::string::npos;
      EXPECT_EQ(lines, 1) << "one line names it";
      EXPECT_TRUE(run.logged(c.logged)) << run.err;
    }
    if (*c.written) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fs::path(data) / c.written))) << c.written;
    }
    if (c.database) {
      SqliteStore outside(elsewhere.string(), nullptr);
      EXPECT_EQ(outside.getInt("TotalEarning"), 777);
      EXPECT_EQ(run.last()["store"].value("TotalEarning", 0), 5) << "played on in memory";
    }
    fs::remove_all(data);
  }
  // Straight through the file functions: a link in a temporary's place is removed, not
  // written through, and the file is replaced; appending through a link is refused.
  const fs::path dir = freshDir("links-direct");
  const fs::path victim = fs::path(freshDir("elsewhere")) / "victim.txt";
  std::ofstream(victim) << "precious\n";
  fs::create_symlink(victim, dir / "a.json.tmp");
  std::string why;
  ASSERT_TRUE(os::replaceRegularFile((dir / "a.json").string(), "new\n", why)) << why;
  EXPECT_EQ(readAll(dir / "a.json"), "new\n");
  EXPECT_EQ(readAll(victim), "precious\n");
  fs::create_symlink(victim, dir / "b.jsonl");
  EXPECT_EQ(os::appendRegularFile((dir / "b.jsonl").string(), why), nullptr);
  EXPECT_EQ(why, "is a symbolic link, not a file");
  EXPECT_EQ(readAll(victim), "precious\n");
  // A link to a file beside it is no way out of the folder.
  std::ofstream(dir / "real.db") << "x";
  fs::create_symlink("real.db", dir / "settings.db");
  EXPECT_EQ(os::linkOutOfFolder((dir / "settings.db").string()), "");
}

TEST(DataFiles, AGhostAndAKeyBindingThatMetAPassingFaultAreSavedOnceItPasses) {
  // A full disk at a new best time: the ghost waits with the store and follows it once there is
  // room. A read-only folder at a rebinding: the new key plays at once and is saved once the
  // folder can be written.
  TmpMount disk("size=512k");
  if (disk.dir.empty()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  const std::string dir = disk.dir + "/data";
  seedStore(dir, {{"LevelsCompletedMode1", 1}});
  const std::string filler = disk.dir + "/filler";
  {
    std::ofstream out(filler, std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), block.size()) && out.flush()) {
    }
  }
  const std::string ghost = ghostfile::path(dir, 1, 2);
  GameSession game({"--headless", "--scene", "FinalScene", "--seed", "7"}, dir);
  nlohmann::json d = game.step(kBestRunOfLevel2);
  ASSERT_FALSE(game.ended()) << game.failure();
  const int best = d["store"].value("BestTimeMsMode1Level2", 0);
  ASSERT_GT(best, 0);
  EXPECT_FALSE(d["saving"]["saved"].get<bool>());
  EXPECT_FALSE(fs::exists(ghost)) << "no ghost before its best time is on disk";
  fs::remove(filler);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  d = game.step("frames 2\n");
  EXPECT_TRUE(d["saving"]["saved"].get<bool>()) << d["saving"].dump();
  GhostRun run;
  std::string why;
  ASSERT_TRUE(ghostfile::decode(readAll(ghost), 1, 2, run, why)) << "the ghost was never saved: " << why;
  EXPECT_EQ(run.timeMs, best);

  EXPECT_EQ(game.finish(), 0);

  ASSERT_TRUE(disk.remount(MS_RDONLY));
  GameSession readOnly({"--headless"}, dir);
  d = readOnly.step("bind Vertical+ j\nframes 2\n");
  ASSERT_FALSE(readOnly.ended()) << readOnly.failure();
  ASSERT_TRUE(disk.remount(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  d = readOnly.step("frames 2\n");
  EXPECT_EQ(readOnly.finish(), 0);
  EXPECT_NE(readAll(dir + "/input.json").find("\"j\""), std::string::npos) << "the key was never saved";
  {
    SqliteStore after(dir, nullptr);
    EXPECT_EQ(after.getInt("BestTimeMsMode1Level2"), best);
  }
  // The next start drives with the saved key.
  GameOptions o;
  o.dataDir = dir;
  o.keepData = true;
  GameRun drive = playLevel({1, 1, {}}, "frames 2\ninput key:j 1\nframes 90\ndump\n", o);
  ASSERT_EQ(drive.exitCode, 0) << drive.err;
  EXPECT_GT(drive.last()["vehicle"]["speed"].get<float>(), 8.f);
}

TEST(DataFiles, TheKeyBindingsAreNeverWrittenLargerThanTheyAreRead) {
  // 20,000 axes the game does not know, 0.7 MB as written by hand, would take over 3 MB as the
  // game lays the file out: refused when read (one line), so a rebinding writes a file that the
  // next start reads, with the new key.
  std::string text = "{\"axes\": {";
  for (int i = 0; i < 20000; ++i) text += (i ? "," : "") + std::string("\"unknown") + std::to_string(100000 + i) + "\": {\"stick\": \"\"}";
  text += "}}\n";
  ASSERT_GT(text.size(), 600000u);
  ASSERT_LT(text.size(), 1u << 20);
  GameOptions o;
  o.dataDir = freshDir("big-bindings");
  o.keepData = true;
  std::ofstream(o.dataDir + "/input.json") << text;
  GameRun bind = playLevel({1, 1, {}}, "frames 1\nbind Vertical+ j\nframes 1\ndump\n", o);
  ASSERT_EQ(bind.exitCode, 0) << bind.err;
  EXPECT_TRUE(bind.logged("input.json: its bindings take")) << bind.err;
  EXPECT_LE(fs::file_size(o.dataDir + "/input.json"), 1u << 20);
  GameRun drive = playLevel({1, 1, {}}, "frames 2\ninput key:j 1\nframes 90\ndump\n", o);
  ASSERT_EQ(drive.exitCode, 0) << drive.err;
  EXPECT_FALSE(drive.logged("input.json")) << "the file the game wrote is read";
  EXPECT_GT(drive.last()["vehicle"]["speed"].get<float>(), 8.f) << "with the new key";
  fs::remove_all(o.dataDir);
}
