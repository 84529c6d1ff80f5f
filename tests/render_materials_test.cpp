// The materials file: skyboxes bring their fog and ambient light, textures keep their names,
// and a bad entry is reported with the file, the entry and the field while the rest loads.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/Log.h"
#include "platform/render/Materials.h"
#include "platform/render/SkyMesh.h"
#include "support/GameRun.h"

using namespace patrol;

TEST(Materials, TheGamesFileDefinesTheFiveSkiesAndTheAgreedTextures) {
  Log log;
  log.setEcho(false);
  MaterialLibrary lib;
  lib.load(std::string(PATROL_CONTENT_DIR) + "/materials.json", log);
  // Loading must log nothing at all, not merely no errors. On failure the first logged line
  // becomes the message, and the empty check keeps front() from being called on an empty list.
  EXPECT_EQ(log.count(), 0u) << (log.all().empty() ? "" : log.all().front());
  for (const char* sky : {"sky_day", "sky_evening", "sky_storm", "sky_snow", "sky_night"}) {
    const MaterialDef* m = lib.material(sky);
    ASSERT_NE(m, nullptr) << sky;
    EXPECT_EQ(m->shader, "skybox") << sky;
    EXPECT_TRUE(m->sky.hasFog && m->sky.hasAmbient) << sky;
    EXPECT_FALSE(buildSkyDome(m->sky).indices.empty()) << sky;
  }
  // Dereferenced without a null check because the ASSERT_NE in the loop above has already ended
  // the test if sky_night is missing.
  EXPECT_GT(lib.material("sky_night")->sky.stars, 0.f);
  // Index 0 is a valid texture; a name the library does not know gives a negative index.
  for (const char* t : {"asphalt", "grass", "sand", "tex_rock", "tex_mud", "tex_snow", "checker", "stripes"}) EXPECT_GE(lib.textureIndex(t), 0) << t;
  EXPECT_EQ(lib.material("mirror_floor")->shader, "mirror");
}

TEST(Materials, ABadEntryIsNamedAndTheOthersStillLoad) {
  const std::string file = test::freshDir("materials") + "/materials.json";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // load() reads the file.
  std::ofstream(file) << R"({
    "materials": {
      "good": {"shader": "unlit", "color": "#ff0000"},
      "wrong_shader": {"shader": "toon"},
      "bad_colour": {"color": "red"},
      "bad_sun": {"shader": "skybox", "sun": [0, 0, 0]},
      "not_an_object": 3
    },
    "textures": {
      "flat": {"pattern": "plain", "tile": 2, "colors": ["#00ff00"]},
      "zero_tile": {"tile": 0},
      "bad_colors": {"colors": "green"}
    }
  })";
  Log log;
  log.setEcho(false);
  MaterialLibrary lib;
  lib.load(file, log);
  ASSERT_NE(lib.material("good"), nullptr);
  EXPECT_EQ(lib.material("good")->shader, "unlit");
  EXPECT_GE(lib.textureIndex("flat"), 0);
  struct Case {
    const char* entry;
    const char* field;
  };
  const Case bad[] = {{"materials/wrong_shader", "shader"}, {"materials/bad_colour", "color"}, {"materials/bad_sun", "sun"},
                      {"materials/not_an_object", ""},     {"textures/zero_tile", "tile"},   {"textures/bad_colors", "colors"}};
  for (const Case& c : bad) {
    bool found = false;
    // One single line has to carry the file, the entry and the field; finding them spread over
    // several lines does not count.
    for (const std::string& line : log.all())
      if (line.find("materials.json") != std::string::npos && line.find(c.entry) != std::string::npos &&
          line.find(c.field) != std::string::npos)
        found = true;
    EXPECT_TRUE(found) << c.entry << " " << c.field;
    const std::string entry = c.entry;
    if (entry.rfind("materials/", 0) == 0) {
      // Drops the 10 characters of "materials/", so "materials/bad_sun" looks up "bad_sun". A
      // rejected material is left out entirely, not kept with defaults.
      EXPECT_EQ(lib.material(entry.substr(10)), nullptr) << c.entry;
    }
  }
  EXPECT_LT(lib.textureIndex("zero_tile"), 0);
  // A file that is not JSON at all keeps the built-in textures.
  std::ofstream(file) << "{ nope";
  // A new library, so an asphalt texture found below cannot be left over from the earlier load.
  MaterialLibrary fallback;
  // Emptied so that the message checked next can only come from this load.
  log.clear();
  fallback.load(file, log);
  EXPECT_TRUE(log.contains("not valid JSON"));
  EXPECT_GE(fallback.textureIndex("asphalt"), 0);
}
