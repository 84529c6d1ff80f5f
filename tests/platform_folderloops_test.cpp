// The build's refusal of a loop between platform folders (cmake/NoFolderLoops.cmake), run on
// small trees: a loop fails the check and is named with a file for each step; includes that
// only go one way pass.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One case of the test. The includes are written to disk as a small source tree, and the last two
// fields say how the check must answer. The cases are brace-initialised, so the order of the
// fields matters.
struct Tree {
  const char* what;
  // (file under src/platform, the platform header it includes)
  std::vector<std::pair<std::string, std::string>> includes;
  // Compared with whether cmake's exit status is non-zero. That status does not tell why cmake
  // failed, so a refused case also lists lines its output must hold.
  bool refused;
  std::vector<std::string> named;  // lines the refusal must hold
};

// Runs the check on the tree at root and returns what it printed, with both streams caught in
// check.txt. rc gets the raw std::system status, of which only zero or non-zero is used. The
// folder must exist already, since the shell opens the output file in it.
std::string check(const fs::path& root, int& rc) {
  const fs::path out = root / "check.txt";
  // The quoted -DPATROL_SOURCE_DIR hands the script the small tree, while the macro outside the
  // quotes is the real source folder, where the script lies. cmake takes -D values into account
  // only when they stand before -P.
  const std::string cmd = "cmake -DPATROL_SOURCE_DIR=" + root.string() + " -DPATROL_STAMP=" + (root / "stamp").string() +
                          " -P " PATROL_SOURCE_DIR "/cmake/NoFolderLoops.cmake > " + out.string() + " 2>&1";
  rc = std::system(cmd.c_str());
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PlatformFolderLoops, ALoopIsRefusedAndNamedOneWayIncludesPass) {
  const std::vector<Tree> trees = {
      {"two folders that include each other",
       {{"engine/Engine.cpp", "store/Store.h"}, {"store/Store.h", "engine/Log.h"}},
       true,
       {"engine -> store -> engine", "src/platform/engine/Engine.cpp includes platform/store/Store.h",
        "src/platform/store/Store.h includes platform/engine/Log.h"}},
      {"a loop through three folders, a backend's folder one of them",
       {{"ui/Ui.cpp", "engine/Engine.h"},
        {"engine/Engine.cpp", "backend/sdl/Window.h"},
        {"backend/sdl/Window.cpp", "ui/Ui.h"},
        {"backend/sdl/Window.cpp", "backend/Backend.h"}},
       true,
       {"backend/sdl -> ui -> engine -> backend/sdl", "src/platform/engine/Engine.cpp includes platform/backend/sdl/Window.h"}},
      {"a chain, a folder's own headers and a backend using the backend interface",
       {{"ui/Ui.cpp", "engine/Engine.h"},
        {"ui/Ui.cpp", "ui/Ui.h"},
        {"engine/Engine.cpp", "os/Os.h"},
        {"backend/sdl/Window.cpp", "backend/Backend.h"},
        {"backend/sdl/Window.cpp", "ui/Ui.h"},
        {"os/Os.cpp", "backend/Backend.h"}},
       false,
       {}},
  };
  int n = 0;
  for (const Tree& t : trees) {
    const fs::path root = fs::path(::testing::TempDir()) / ("folderloops" + std::to_string(n++));
    // The files below are opened for appending, so anything left by an earlier run that stopped
    // midway would add its includes to this case.
    fs::remove_all(root);
    for (const auto& [file, header] : t.includes) {
      const fs::path path = root / "src/platform" / file;
      fs::create_directories(path.parent_path());
      // Appending lets one file hold several includes: backend/sdl/Window.cpp is listed twice in
      // the second tree and gets two lines. The unnamed stream closes at the end of the statement,
      // so the text is on disk before the check reads it.
      std::ofstream(path, std::ios::app) << "#include \"platform/" << header << "\"\n";
    }
    int rc = 0;
    const std::string out = check(root, rc);
    EXPECT_EQ(rc != 0, t.refused) << t.what << ":\n" << out;
    for (const std::string& line : t.named) EXPECT_NE(out.find(line), std::string::npos) << t.what << ": no '" << line << "' in:\n" << out;
    fs::remove_all(root);
  }
}

}  // namespace
