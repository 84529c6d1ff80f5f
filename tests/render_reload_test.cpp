// A level draws the same whether "FinalScene" was loaded once or reloaded (Next, Restart, Try
// again) any number of times: the same static pieces (bounds and triangles), the same draw
// calls and triangles from the start pose, and the same pixels under the car. Anything the
// renderer keeps from one load to the next (bounds, batches, textures) that does not belong
// to the new scene shows up here. The fault this guards against: the renderer cached mesh
// bounds by address, a mesh of the reloaded scene took the address of a freed one, and whole
// stretches of road and barrier were culled while their colliders stayed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/render/Png.h"
#include "support/GameRun.h"
#include "state/Facts.h"

using namespace patrol;
using namespace patrol::test;

namespace {

constexpr int kWidth = 320, kHeight = 180;
constexpr int kLoadingFrames = 222;  // the loading screen counts these before it loads the level
constexpr int kSettleFrames = 60;    // after the level start, before the level is looked at

struct Look {
  nlohmann::json render;
  png::Image image;
};

std::string pick(int mode, int level) {
  return "static LevelSelection.modeValue " + std::to_string(mode) + "\nstatic LevelSelection.mode" + std::to_string(mode) + "lvlno " +
         std::to_string(level) + "\n";
}

// Plays `levels` in turn in one process, the first loaded directly and each further one
// through Restart and the loading screen, and looks at every level `kSettleFrames` after its
// start. The levels before a reload are driven by the autopilot meanwhile.
std::vector<Look> playInTurn(const std::vector<std::pair<int, int>>& levels) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const std::string dir = freshDir("reload-shots");
  std::string script = pick(levels[0].first, levels[0].second);
  for (size_t i = 0; i < levels.size(); ++i) {
    if (i > 0) script += "autopilot off\n" + pick(levels[i].first, levels[i].second) + "call GamePlayManager.Restart\nframes " + std::to_string(kLoadingFrames) + "\n";
    script += "frames " + std::to_string(kSettleFrames) + "\nscreenshot " + dir + "/" + std::to_string(i) + ".png\ndump\nautopilot on\n";
  }
  GameOptions o;
  o.args = {"--offscreen", "--width", std::to_string(kWidth), "--height", std::to_string(kHeight)};
  o.scene = "FinalScene";
  GameRun run = runGame(script, o);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<Look> looks;
  for (size_t i = 0; i < run.dumps.size() && i < levels.size(); ++i) {
    Look l;
    l.render = run.dumps[i]["render"];
    EXPECT_EQ(run.dumps[i]["course"]["mode"], levels[i].first);
    EXPECT_EQ(run.dumps[i]["course"]["level"], levels[i].second);
    EXPECT_EQ(png::read(dir + "/" + std::to_string(i) + ".png", l.image), "");
    looks.push_back(std::move(l));
  }
  EXPECT_EQ(looks.size(), levels.size());
  return looks;
}

// Share of the 16 x 16 pixel blocks of a rectangle (fractions of the image) whose mean colour
// differs by more than 32 in some channel. Blocks, not pixels: the rain and snow are drawn
// from the process's random draws, which a reload does not rewind, and a streak moves a
// block's mean by a few steps where a missing road or barrier moves it by a hundred.
double differing(const png::Image& a, const png::Image& b, float x0, float y0, float x1, float y1) {
  if (a.width != b.width || a.height != b.height) return 1.0;
  constexpr int kBlock = 16;
  int blocks = 0, off = 0;
  for (int by = static_cast<int>(y0 * a.height); by + kBlock <= static_cast<int>(y1 * a.height); by += kBlock)
    for (int bx = static_cast<int>(x0 * a.width); bx + kBlock <= static_cast<int>(x1 * a.width); bx += kBlock, ++blocks) {
      int sum[2][3] = {};
      for (int y = by; y < by + kBlock; ++y)
        for (int x = bx; x < bx + kBlock; ++x)
          for (int c = 0; c < 3; ++c) {
            const size_t i = (static_cast<size_t>(y) * a.width + x) * 4 + c;
            sum[0][c] += a.rgba[i];
            sum[1][c] += b.rgba[i];
          }
      for (int c = 0; c < 3; ++c)
        if (std::abs(sum[0][c] - sum[1][c]) > 32 * kBlock * kBlock) {
          ++off;
          break;
        }
    }
  return blocks ? static_cast<double>(off) / blocks : 1.0;
}

void expectDrawnAlike(const Look& direct, const Look& reloaded, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(reloaded.render["staticPieces"], direct.render["staticPieces"]) << "the static scenery is batched differently";
  EXPECT_EQ(reloaded.render["drawCalls"], direct.render["drawCalls"]);
  EXPECT_EQ(reloaded.render["triangles"], direct.render["triangles"]);
  // The road under and ahead of the car, then the whole frame.
  EXPECT_LE(differing(direct.image, reloaded.image, 0.3f, 0.45f, 0.7f, 1.f), 0.0);
  EXPECT_LT(differing(direct.image, reloaded.image, 0.f, 0.f, 1.f, 1.f), 0.01);
}

class ReloadedLevel : public ::testing::TestWithParam<int> {};

TEST_P(ReloadedLevel, DrawsAsWhenLoadedDirectly) {
  const int mode = GetParam();
  const int other = mode % 5 + 1;
  const Look direct = playInTurn({{mode, 1}})[0];
  ASSERT_FALSE(direct.render["staticPieces"].empty());
  // Another mode's level first, then this one; then another level of this mode and this
  // one again.
  const auto looks = playInTurn({{other, 4}, {mode, 1}, {mode, 6}, {mode, 1}});
  ASSERT_EQ(looks.size(), 4u);
  expectDrawnAlike(direct, looks[1], "after one reload");
  expectDrawnAlike(direct, looks[3], "after three reloads");
}

INSTANTIATE_TEST_SUITE_P(FirstLevelOfEveryMode, ReloadedLevel, ::testing::Range(1, patrol::facts::kModes + 1),
                         [](const ::testing::TestParamInfo<int>& i) { return "Mode" + std::to_string(i.param); });

}  // namespace
