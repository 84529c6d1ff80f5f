// Course descriptions and vehicle tables that once crashed, hung or escaped the loader, replayed
// as the fuzzers run them (fuzz/CourseInput.h, fuzz/VehicleTableInput.h): every file under
// fuzz/regressions/ named course-* or vehicles-*, and the limits a course's build keeps to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../fuzz/CourseInput.h"
#include "../fuzz/VehicleTableInput.h"
#include "platform/physics/PhysicsWorld.h"

using namespace patrol;

namespace {

std::vector<std::pair<std::string, std::string>> regressions(const std::string& prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& e : std::filesystem::directory_iterator(std::string(PATROL_SOURCE_DIR) + "/fuzz/regressions")) {
    if (e.path().filename().string().rfind(prefix, 0) != 0) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    out.emplace_back(e.path().filename().string(), ss.str());
  }
  return out;
}

const std::uint8_t* bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

bool anyHas(const std::vector<std::string>& lines, const std::string& needle) {
  for (auto& l : lines)
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

// A drawn run's build (scenery too), with physics.
struct CourseEngine {
  Engine engine;
  CourseEngine() {
    engine.log().setEcho(false);
    engine.contentDir = PATROL_CONTENT_DIR;
    engine.headless = false;
    PhysicsWorld::install(engine);
  }
  ~CourseEngine() { PhysicsWorld::uninstall(engine); }
};

}  // namespace

TEST(FuzzRegressions, CourseInputsAreRefusedByNameOrBuilt) {
  CourseEngine e;
  const auto inputs = regressions("course-");
  ASSERT_FALSE(inputs.empty());
  for (auto& [name, text] : inputs) {
    const fuzzing::CourseRun run = fuzzing::runCourseInput(e.engine, bytes(text), text.size());
    EXPECT_TRUE(run.taken) << name;
    if (!run.contentError.empty()) {
      EXPECT_NE(run.contentError.find("scenes/parts/courses.json: object '"), std::string::npos)
          << name << ": " << run.contentError;
    }
    for (auto& line : run.log) {
      if (line.find("course '") == std::string::npos) continue;
      EXPECT_NE(line.find("': Course."), std::string::npos)
          << name << ": a course error names the object and the field: " << line;
    }
  }
}

TEST(FuzzRegressions, CoursesThatWouldBuildWithoutBoundAreRefused) {
  // Each would have the build loop without end (distances where a 4 m step no longer moves a
  // float) or lay down more geometry than any course needs; each is refused by name.
  auto manyPoints = [] {
    std::string p = "[0,0,0]";
    for (int i = 1; i <= 10000; ++i) p += ",[0,0," + std::to_string(i) + "]";
    return "{\"points\": [" + p + "]}";
  };
  auto manyFeatures = [] {
    std::string f = "{\"kind\": \"checkpoint\", \"s\": 10}";
    for (int i = 0; i < 256; ++i) f += ",{\"kind\": \"checkpoint\", \"s\": 10}";
    return "{\"points\": [[0,0,0],[0,0,100]], \"features\": [" + f + "]}";
  };
  struct Case {
    std::string course, reason;
  };
  const Case cases[] = {
      {R"({"points": [[0,0,0],[0,0,100]], "features": [{"kind": "drop", "s0": 1e9, "s1": 1e9, "side": 1}]})",
       "Course.features[0]: s, s0 and s1 must lie along the course"},
      {R"({"points": [[0,0,0],[0,0,100]], "features": [{"kind": "barricade", "s": -5000, "w": 4}]})",
       "Course.features[0]: s, s0 and s1 must lie along the course"},
      {R"({"points": [[0,0,0],[0,0,2000]], "features": [{"kind": "drop", "s0": 100, "s1": 900, "side": -1}]})",
       "Course.features[0]: s0 to s1 spans more than 500 m"},
      {R"({"points": [[0,0,0],[90000,0,90000],[-90000,0,-90000]]})", "Course.points: the centre line is longer than 20 km"},
      {manyPoints(), "Course.points: more than 10000 centre-line points"},
      {manyFeatures(), "Course.features: more than 256"},
      {R"({"points": [[0,0,0],[0,0,300]], "sections": [[0,300],[0,300]]})",
       "Course.sections[1]: starts before the piece before it ends"},
  };
  CourseEngine e;
  for (const Case& c : cases) {
    const fuzzing::CourseRun run = fuzzing::runCourseInput(e.engine, bytes(c.course), c.course.size());
    ASSERT_TRUE(run.taken) << c.reason;
    EXPECT_TRUE(run.contentError.empty()) << run.contentError;
    EXPECT_TRUE(anyHas(run.log, "course 'Courses/Mode1Level1/Road': " + c.reason + "; the course is not built")) << c.reason;
    EXPECT_EQ(run.built, 0) << c.reason;
  }
  // The same limits leave a real course alone: one with every kind of feature builds, scenery and all.
  const std::string seed = [] {
    std::ifstream in(std::string(PATROL_SOURCE_DIR) + "/fuzz/corpus/course/level-Mode3Level1.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  const fuzzing::CourseRun ok = fuzzing::runCourseInput(e.engine, bytes(seed), seed.size());
  EXPECT_TRUE(ok.contentError.empty()) << ok.contentError;
  EXPECT_FALSE(anyHas(ok.log, "course '"));
  EXPECT_EQ(ok.built, 1) << "a real course builds";
}

TEST(FuzzRegressions, ANumberOutOfItsFieldsRangeIsAContentErrorNamingTheField) {
  // A feature's side is a whole number and its distances are floats: a value that does not fit
  // (converting it would be undefined) stops the load with the file, the object and the field.
  struct Case {
    const char* feature;
    const char* says;
  };
  const Case cases[] = {
      {R"({"kind": "drop", "s0": 10, "s1": 20, "side": 1e10})", "side: expected a whole number from -2147483648 to 2147483647"},
      {R"({"kind": "drop", "s0": 10, "s1": 20, "side": -1e10})", "side: expected a whole number from -2147483648 to 2147483647"},
      {R"({"kind": "drop", "s0": 10, "s1": 20, "side": 3000000000})", "side: expected a whole number from -2147483648 to 2147483647"},
      {R"({"kind": "drop", "s0": 10, "s1": 20, "side": 0.5})", "side: expected a whole number from -2147483648 to 2147483647"},
      {R"({"kind": "drop", "s0": 10, "s1": 1e39, "side": 1})", "s1: the number is out of range"},
      {R"({"kind": "barricade", "s": 10, "w": "wide"})", "w: expected a number"},
  };
  CourseEngine e;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature);
    const std::string course = std::string(R"({"points": [[0,0,0],[0,0,100]], "features": [)") + c.feature + "]}";
    const fuzzing::CourseRun run = fuzzing::runCourseInput(e.engine, bytes(course), course.size());
    ASSERT_TRUE(run.taken);
    EXPECT_NE(run.contentError.find("scenes/parts/courses.json: object '"), std::string::npos) << run.contentError;
    EXPECT_NE(run.contentError.find("field 'Course.features[0]'"), std::string::npos) << run.contentError;
    EXPECT_NE(run.contentError.find(c.says), std::string::npos) << run.contentError;
    EXPECT_EQ(run.built, 0);
  }
}

TEST(FuzzRegressions, ScenesThatWouldNeverFinishLoadingAreRefused) {
  // A template that uses itself overflowed the stack; the others would copy or recurse past the
  // stack, or build for ever. Each is now a content error naming the file.
  auto nested = [](int levels, const std::string& open, const std::string& close) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    for (int i = 0; i < levels; ++i) s += close;
    return s;
  };
  auto deepObjects = [](int levels) {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < levels; ++i) s += R"({"name": "a", "children": [)";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s + "]}";
  };
  struct Case {
    std::string scene, reason;
  };
  const Case cases[] = {
      {R"({"templates": {"A": {"use": "A"}}, "objects": [{"use": "A"}]})",
       "nested deeper than 128 levels (a template that uses itself?)"},
      {R"({"templates": {"A": {"name": "a", "children": [{"use": "B"}]}, "B": {"name": "b", "children": [{"use": "A"}]}},
           "objects": [{"use": "A"}]})",
       "nested deeper than 128 levels"},
      {R"({"objects": [{"name": "x", "components": [{"type": "Text", "text": )" + nested(100000, "[", "]") + "}]}]}",
       "nested deeper than 256 levels"},
      {deepObjects(200), "nested deeper than 256 levels"},
      {R"({"objects": [{"repeat": {"var": "a", "from": 0, "to": 99999}, "object":
           {"repeat": {"var": "b", "from": 0, "to": 99999}, "object": {"name": "x"}}}]})",
       "asks for more than 200000 objects"},
      {R"({"objects": [{"repeat": {"var": "a", "from": 0, "to": 99999}, "object":
           {"repeat": {"var": "b", "from": 0, "to": 99999}, "object": {"repeat": {"var": "c", "from": 1, "to": 0}, "object": {"name": "x"}}}}]})",
       "asks for more than 200000 objects"},
      {R"({"objects": [{"repeat": {"var": "a", "from": -9223372036854775807, "to": 9223372036854775807}, "object": {"name": "x"}}]})",
       "\"repeat\" range too large"},
  };
  Engine engine;
  engine.log().setEcho(false);
  SceneLoader loader(PATROL_CONTENT_DIR);
  for (const Case& c : cases) {
    std::string error;
    try {
      loader.loadJson(json::parse(c.scene), "scenes/Bomb.json", "Bomb");
    } catch (const ContentError& e) {
      error = e.what();
    }
    EXPECT_EQ(error.rfind("scenes/Bomb.json: ", 0), 0u) << c.reason << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // A repeat that ends at the largest whole number still ends.
  const auto scene = loader.loadJson(
      json::parse(
          R"({"objects": [{"repeat": {"var": "n", "from": 9223372036854775805, "to": 9223372036854775807}, "object": {"name": "x"}}]})"),
      "scenes/Edge.json", "Edge");
  EXPECT_EQ(scene->roots().size(), 3u);
}

TEST(FuzzRegressions, VehicleTablesAreReadOrRefusedByName) {
  fuzzing::VehicleTableInput input(PATROL_CONTENT_DIR);
  Engine engine;
  engine.log().setEcho(false);
  engine.contentDir = input.contentDir();
  PhysicsWorld::install(engine);
  const auto inputs = regressions("vehicles-");
  ASSERT_FALSE(inputs.empty());
  for (auto& [name, text] : inputs) {
    const fuzzing::VehicleTableRun run = input.run(engine, bytes(text), text.size());
    for (auto& line : run.problems) EXPECT_EQ(line.rfind(run.file + ": ", 0), 0u) << name << ": " << line;
    for (auto& err : run.contentErrors) EXPECT_NE(err.find(": object '"), std::string::npos) << name << ": " << err;
  }
  // Faults of single fields: each is reported by the vehicle code with the vehicle and the field,
  // and a scene taking the value through "$data" is refused naming its object, its field and the
  // table. A stat outside 0..1 used to escape the loader naming neither; a price above the
  // largest signed 64-bit number was read as -1; "#-1ffff" was read as a huge red.
  struct Case {
    std::string row, problem, garageError;
  };
  const Case cases[] = {
      {R"("price": 0, "stats": {"speed": 2, "handling": 0.5, "acceleration": 0.5, "grip": 0.5})",
       "field 'stats.speed': must be between",
       "scenes/Garage.json: object 'Garage', field 'VehicleSelection.vehicleInfo_List[0]': in the value from vehicles.json: "
       "stat 'speed' must be a fraction from 0 to 1"},
      {R"("price": 18446744073709551615)", "field 'price': must be between",
       "field 'VehicleSelection.prices[0]': in the value from vehicles.json: whole number out of range"},
      {R"("build": {"paint": "#-1ffff"})", "field 'build.paint': bad hex digits", ""},
  };
  for (const Case& c : cases) {
    const std::string table = R"({"vehicles": [{"name": "Fast", )" + c.row + "}]}";
    const fuzzing::VehicleTableRun run = input.run(engine, bytes(table), table.size());
    EXPECT_TRUE(anyHas(run.problems, "vehicle 0 ('Fast'), " + c.problem)) << c.row;
    if (c.garageError.empty()) continue;
    EXPECT_TRUE(anyHas(run.contentErrors, c.garageError))
        << c.row << "\n"
        << (run.contentErrors.empty() ? std::string("the garage loaded") : run.contentErrors.front());
  }
  // A number too large for a double made the parser throw an error that escaped the loader.
  const std::string huge = R"({"vehicles": [{"name": "Fast", "price": 0, "stats": {"speed": 1e400}}]})";
  const fuzzing::VehicleTableRun run = input.run(engine, bytes(huge), huge.size());
  EXPECT_TRUE(anyHas(run.problems, "vehicles.json: not valid JSON"));
  EXPECT_TRUE(anyHas(run.contentErrors, "vehicles.json: object '': cannot be read: [json.exception.out_of_range.406]"));
  PhysicsWorld::uninstall(engine);
  VehicleTable::reload();
}
