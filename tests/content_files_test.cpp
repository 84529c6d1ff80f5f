// A damaged content file is named in its error: a folder or a pipe in the place of a content
// file, and a record of the vehicle table that lacks a field a scene takes from it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/GameRun.h"

using namespace patrol::test;
namespace fs = std::filesystem;

namespace {

std::string contentCopy() {
  const fs::path dir = freshDir("content-copy");
  fs::copy(PATROL_CONTENT_DIR, dir, fs::copy_options::recursive);
  return dir.string();
}

}  // namespace

TEST(ContentFiles, AFolderOrAPipeInAContentFilesPlaceIsNamedInTheError) {
  struct Case {
    const char* file;
    bool pipe;
    const char* scene;
    bool offscreen;    // the materials are read by the renderer
    int exitCode;      // 1: the scene cannot start; 0: the game plays on built-in defaults
    const char* says;  // on standard error or in the log
  };
  const Case cases[] = {
      {"vehicles.json", false, "Garage", false, 1, "patrol: vehicles.json: object '': is a folder, not a file"},
      {"vehicles.json", true, "Garage", false, 1, "patrol: vehicles.json: object '': is a named pipe, not a file"},
      {"vehicles.json", false, "MainMenu", false, 0, "vehicles.json: is a folder, not a file"},
      {"scenes/parts/courses.json", false, "FinalScene", false, 1, "patrol: scenes/parts/courses.json: object '': is a folder, not a file"},
      {"materials.json", false, "MainMenu", true, 0, "materials.json: is a folder, not a file; using the built-in materials"},
      {"materials.json", true, "MainMenu", true, 0, "materials.json: is a named pipe, not a file; using the built-in materials"},
  };
  for (const Case& c : cases) {
    const std::string content = contentCopy();
    const fs::path file = fs::path(content) / c.file;
    fs::remove(file);
    if (c.pipe)
      ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    else
      fs::create_directories(file);
    GameOptions o;
    o.contentDir = content;
    o.scene = c.scene;
    o.timeoutSeconds = 30;
    if (c.offscreen) o.args = {"--offscreen", "--width", "320", "--height", "180"};
    GameRun run = runGame("frames 2\ndump\n", o);
    const std::string what = std::string(c.file) + (c.pipe ? " as a pipe" : " as a folder") + " in " + c.scene;
    EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.err;
    EXPECT_TRUE(run.err.find(c.says) != std::string::npos || run.logged(c.says)) << what << "\n" << run.err;
  }
}

TEST(ContentFiles, AVehicleRecordWithoutAPriceNamesTheVehicleTable) {
  const std::string content = contentCopy();
  const fs::path table = fs::path(content) / "vehicles.json";
  nlohmann::json doc = nlohmann::json::parse(std::ifstream(table));
  doc["vehicles"][3].erase("price");
  std::ofstream(table) << doc.dump(1);
  GameOptions o;
  o.contentDir = content;
  o.scene = "Garage";
  GameRun run = runGame("frames 2\ndump\n", o);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("patrol: vehicles.json: object '/vehicles/3 ('Interceptor')', field 'price': missing "
                         "(wanted by scenes/Garage.json, object 'Garage', field 'VehicleSelection.prices')"),
            std::string::npos)
      << run.err;
}

TEST(ContentFiles, AFileNestedFarBeyondTheLimitIsRefusedByNameInEveryMode) {
  // 50,000 levels of objects in the first scene once overflowed the stack of the windowed
  // start (its backdrop colour is looked up before the loader runs). Every mode refuses it with
  // the loader's line and exit code 1; the data files, as deep, are refused or read without
  // a crash too.
  const int levels = 50000;
  auto deepScene = [&] {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < levels; ++i) s += R"({"name": "a", "children": [)";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s + "]}";
  };
  auto deepArray = [&](const std::string& before, const std::string& after) {
    return before + std::string(levels, '[') + std::string(levels, ']') + after;
  };
  const std::string content = contentCopy();
  std::ofstream(content + "/scenes/Deep.json") << deepScene();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool display;  // a window or --offscreen: on SDL's offscreen video driver
    const char* scene;
    std::string file, text;  // a data file replaced for this run ("" none)
    int exitCode;
    const char* says;  // "" when any refusal will do, as long as nothing crashes
  };
  const std::vector<std::string> small = {"--width", "320", "--height", "180"};
  auto with = [&](std::vector<std::string> a) {
    a.insert(a.end(), small.begin(), small.end());
    return a;
  };
  const Case cases[] = {
      {"the first scene, headless", {"--headless"}, false, "Deep", "", "", 1, "patrol: scenes/Deep.json: object '': nested deeper than 256 levels"},
      {"the first scene, --offscreen", with({"--offscreen"}), true, "Deep", "", "", 1,
       "patrol: scenes/Deep.json: object '': nested deeper than 256 levels"},
      {"the first scene, a window", with({}), true, "Deep", "", "", 1, "patrol: scenes/Deep.json: object '': nested deeper than 256 levels"},
      {"vehicles.json, a window", with({}), true, "Garage", "vehicles.json", deepArray(R"({"vehicles": [)", "]}"), 1, ""},
      {"materials.json, a window", with({}), true, "MainMenu", "materials.json", deepArray(R"({"materials": {"x": )", "}}"), 0, ""},
      {"promotions.json, a window", with({}), true, "MainMenu", "promotions.json", deepArray(R"({"x": )", "}"), 0,
       "promotions.json: object '': nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string kept;
    if (!c.file.empty()) {
      std::ifstream in(content + "/" + c.file);
      kept.assign(std::istreambuf_iterator<char>(in), {});
      std::ofstream(content + "/" + c.file) << c.text;
    }
    if (c.display) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GameOptions o;
    o.args = c.args;
    o.contentDir = content;
    o.scene = c.scene;
    o.timeoutSeconds = 60;
    GameRun run = runGame("frames 3\ndump\n", o);
    if (c.display) unsetenv("SDL_VIDEODRIVER");
    if (!c.file.empty()) std::ofstream(content + "/" + c.file) << kept;
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (*c.says) {
      EXPECT_NE((run.err + run.out).find(c.says), std::string::npos) << run.err;
    }
  }
}
