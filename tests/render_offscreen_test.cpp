// The real game rendering without a display (--offscreen, Mesa llvmpipe through EGL):
// frames are drawn scenes, key screens match their reference images, the GLES path draws
// the same pixels, the flash fades and a texture changed at run time shows.
//
// Reference images live in tests/reference/. After a deliberate change of the look, run the
// tests once with PATROL_UPDATE_REFERENCES=1 to write new ones, look at them, commit them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/engine/Math.h"
#include "platform/render/Png.h"
#include "support/GameRun.h"

using namespace patrol;
using namespace patrol::test;
namespace fs = std::filesystem;

namespace {

// The game's content plus the test-only scenes of tests/content/render.
const std::string& testContent() {
  static const std::string dir = [] {
    const std::string d = freshDir("render-content");
    fs::copy(std::string(PATROL_CONTENT_DIR), d, fs::copy_options::recursive);
    fs::copy(std::string(PATROL_SOURCE_DIR) + "/tests/content/render/scenes", d + "/scenes", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return d;
  }();
  return dir;
}

struct Shot {
  GameRun run;
  png::Image image;
};

// Runs a scene offscreen at w x h, then `script`, then takes a screenshot.
Shot shoot(const std::string& scene, int w, int h, const std::string& script, const std::vector<std::string>& extra = {}) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o;
  o.args = {"--offscreen", "--width", std::to_string(w), "--height", std::to_string(h)};
  o.args.insert(o.args.end(), extra.begin(), extra.end());
  o.scene = scene;
  o.contentDir = testContent();
  Shot s;
  const std::string file = freshDir("shot") + "/shot.png";
  s.run = runGame(script + "screenshot " + file + "\ndump\n", o);
  png::read(file, s.image);
  return s;
}

float luma(const png::Image& img, int x, int y) {
  const std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
  return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
}

// Mean luminance of a rectangle given in fractions of the image.
float meanLuma(const png::Image& img, float x0, float y0, float x1, float y1) {
  double sum = 0;
  int n = 0;
  for (int y = static_cast<int>(y0 * img.height); y < static_cast<int>(y1 * img.height); ++y)
    for (int x = static_cast<int>(x0 * img.width); x < static_cast<int>(x1 * img.width); ++x, ++n) sum += luma(img, x, y);
  return n ? static_cast<float>(sum / n) : 0.f;
}

Vec4 meanColor(const png::Image& img, float x0, float y0, float x1, float y1) {
  Vec4 sum(0.f);
  int n = 0;
  for (int y = static_cast<int>(y0 * img.height); y < static_cast<int>(y1 * img.height); ++y)
    for (int x = static_cast<int>(x0 * img.width); x < static_cast<int>(x1 * img.width); ++x, ++n) {
      const std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
      sum += Vec4(p[0], p[1], p[2], 255.f);
    }
  return n ? sum / static_cast<float>(n) : sum;
}

// Compares with tests/reference/<name>.png: at most 0.3 % of the pixels may differ by more
// than 24 in a channel, and the mean difference must stay under 1.
void expectMatchesReference(const std::string& name, const png::Image& got) {
  const std::string ref = std::string(PATROL_SOURCE_DIR) + "/tests/reference/" + name + ".png";
  if (std::getenv("PATROL_UPDATE_REFERENCES")) {
    fs::create_directories(fs::path(ref).parent_path());
    ASSERT_EQ(png::write(ref, got.width, got.height, got.rgba.data()), "");
    return;
  }
  png::Image want;
  const std::string err = png::read(ref, want);
  const std::string actual = freshDir("actual") + "/" + name + ".png";
  png::write(actual, got.width, got.height, got.rgba.data());
  ASSERT_EQ(err, "") << "no reference image; run with PATROL_UPDATE_REFERENCES=1 to make it (this run's image: " << actual << ")";
  ASSERT_EQ(want.width, got.width) << name;
  ASSERT_EQ(want.height, got.height) << name;
  size_t off = 0;
  double total = 0;
  for (size_t i = 0; i < want.rgba.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(static_cast<int>(want.rgba[i + static_cast<size_t>(c)]) - got.rgba[i + static_cast<size_t>(c)]);
      worst = std::max(worst, d);
      total += d;
    }
    if (worst > 24) ++off;
  }
  const size_t pixels = want.rgba.size() / 4;
  EXPECT_LE(off, pixels * 3 / 1000) << name << ": " << off << " pixels differ; this run's image: " << actual;
  EXPECT_LT(total / (pixels * 3.0), 1.0) << name << "; this run's image: " << actual;
}

}  // namespace

TEST(RenderOffscreen, ADemoFrameIsADrawnSceneInAFewDrawCalls) {
  Shot s = shoot("Demo", 640, 360, "frames 30\n");
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  ASSERT_EQ(s.image.width, 640);
  // Not blank: the luminance varies, the sky is above and bluish, the grass below is green.
  double sum = 0, sq = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) {
      const float l = luma(s.image, x, y);
      sum += l;
      sq += l * l;
    }
  const double n = 640.0 * 360.0, mean = sum / n;
  EXPECT_GT(std::sqrt(sq / n - mean * mean), 25.0);
  const Vec4 sky = meanColor(s.image, 0.36f, 0.01f, 0.6f, 0.08f);
  EXPECT_GT(sky.z, sky.x + 20.f) << "the day sky is blue";
  const nlohmann::json& r = s.run.last()["render"];
  EXPECT_EQ(r["gl"], "gl3");
  EXPECT_EQ(r["width"], 640);
  EXPECT_GT(r["triangles"].get<int>(), 3000);
  // Static scenery is one batch: a frame is a handful of draws, not one per object (a square
  // of ground draws its textured and its untextured pieces apart, with their own programs).
  EXPECT_LT(r["drawCalls"].get<int>(), 20);
  EXPECT_EQ(r["staticRebuilds"], 1);
}

TEST(RenderOffscreen, KeyScreensMatchTheirReferenceImages) {
  struct Case {
    const char* name;
    const char* scene;
    int w, h;
    const char* script;
  };
  const Case cases[] = {
      {"ui_gallery_960x540", "UiGallery", 960, 540, "frames 3\n"},
      {"demo_day_640x360", "Demo", 640, 360, "frames 40\n"},
      // A mirror floor and a probe-lit car.
      {"mirror_room_640x360", "MirrorRoom", 640, 360, "frames 3\n"},
      // Portrait: the canvas grows tall, the HUD keeps its size; night with rain and lamps.
      {"demo_night_portrait_360x640", "Demo", 360, 640,
       "frames 2\ncall DemoPanel.NextSky\ncall DemoPanel.NextSky\ncall DemoPanel.NextSky\ncall DemoPanel.NextSky\ncall DemoPanel.ToggleRain\nframes 30\n"},
  };
  for (const Case& c : cases) {
    Shot s = shoot(c.scene, c.w, c.h, c.script);
    ASSERT_EQ(s.run.exitCode, 0) << c.name << ": " << s.run.err;
    ASSERT_EQ(s.image.width, c.w) << c.name;
    expectMatchesReference(c.name, s.image);
  }
}

TEST(RenderOffscreen, TheGlesPathDrawsTheSamePixels) {
  setenv("PATROL_GLES", "1", 1);
  Shot s = shoot("UiGallery", 960, 540, "frames 3\n");
  unsetenv("PATROL_GLES");
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(s.run.last()["render"]["gl"], "es3");
  if (!std::getenv("PATROL_UPDATE_REFERENCES")) expectMatchesReference("ui_gallery_960x540", s.image);
}

// Below a view scale of 1 the 3D view is drawn in fewer pixels and scaled up to the window;
// the UI over it is drawn at full size, pixel for pixel as at 1.
TEST(RenderOffscreen, AViewScaleDrawsTheSceneSmallerAndTheUiAtFullSize) {
  Shot full = shoot("Demo", 640, 360, "frames 40\n");
  Shot half = shoot("Demo", 640, 360, "frames 40\n", {"--view-scale", "0.5"});
  ASSERT_EQ(full.run.exitCode, 0) << full.run.err;
  ASSERT_EQ(half.run.exitCode, 0) << half.run.err;
  EXPECT_EQ(full.run.last()["render"]["viewScale"], 1.0);
  EXPECT_EQ(half.run.last()["render"]["viewScale"], 0.5);
  ASSERT_EQ(half.image.width, 640);
  ASSERT_EQ(half.image.height, 360);
  auto differing = [&](float x0, float y0, float x1, float y1) {
    int n = 0;
    for (int y = static_cast<int>(y0 * 360); y < static_cast<int>(y1 * 360); ++y)
      for (int x = static_cast<int>(x0 * 640); x < static_cast<int>(x1 * 640); ++x) n += luma(full.image, x, y) != luma(half.image, x, y);
    return n;
  };
  EXPECT_EQ(differing(0.19f, 0.86f, 0.30f, 0.92f), 0) << "the SLOW button is drawn at full size";
  EXPECT_GT(differing(0.35f, 0.55f, 0.65f, 0.80f), 500) << "the road is drawn at half size";
  EXPECT_NEAR(meanLuma(half.image, 0.f, 0.f, 1.f, 1.f), meanLuma(full.image, 0.f, 0.f, 1.f, 1.f), 6.f) << "the same scene";
  // A share out of range is refused when the game starts.
  GameOptions bad;
  bad.args = {"--offscreen", "--view-scale", "2"};
  EXPECT_NE(runGame("quit\n", bad).exitCode, 0);
}

TEST(RenderOffscreen, TheFlashFadesAndARetexturedGroundShows) {
  struct Case {
    const char* script;
    float minCentre, maxCentre;  // luminance of the middle of the screen
    const char* what;
  };
  const Case cases[] = {
      {"frames 30\n", 0, 200, "a normal frame"},
      {"frames 30\ncall DemoPanel.Flash\nframes 1\n", 235, 256, "the flash covers the screen"},
      {"frames 30\ncall DemoPanel.Flash\nframes 30\n", 0, 200, "0.2 s later it is gone"},
  };
  for (const Case& c : cases) {
    Shot s = shoot("Demo", 320, 180, c.script);
    ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
    const float l = meanLuma(s.image, 0.4f, 0.35f, 0.6f, 0.55f);
    EXPECT_GE(l, c.minCentre) << c.what;
    EXPECT_LE(l, c.maxCentre) << c.what;
  }
  // The grass in front of the camera (between the pavement and the road) turns to snow.
  Shot grass = shoot("Demo", 320, 180, "frames 5\n");
  Shot snow = shoot("Demo", 320, 180, "frames 5\ncall DemoPanel.Retexture \"tex_snow\"\nframes 1\n");
  const Vec4 g = meanColor(grass.image, 0.28f, 0.62f, 0.36f, 0.74f), w = meanColor(snow.image, 0.28f, 0.62f, 0.36f, 0.74f);
  EXPECT_GT(g.y, g.z + 30.f) << "green grass";
  EXPECT_GT(w.z, g.z + 60.f) << "white snow";
  EXPECT_LT(std::abs(w.x - w.z), 40.f) << "snow is not green";
}

TEST(RenderOffscreen, HeadlessRunsHaveNoRendererAndStayAsTheyWere) {
  GameOptions o;
  o.scene = "Demo";
  GameRun run = runGame("frames 3\ndump\nscreenshot /tmp/never.png\n", o);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("screenshot needs a renderer"), std::string::npos) << run.err;
  ASSERT_FALSE(run.dumps.empty());
  EXPECT_FALSE(run.last().contains("render"));
}
