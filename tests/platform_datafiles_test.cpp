// Files of the data folder that are not files: a folder, a named pipe or a device in the place
// of the window size, the key bindings or the analytics events never hang or stop the start.
// The game says so in one line naming the file, goes on with its defaults and leaves the
// thing where it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/os/DataFile.h"
#include "support/GameRun.h"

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
