// Portrait layout of the menu screens: the canvas takes its portrait reference and objects
// their portrait rects while the screen is taller than wide, and return to the authored ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/render/Scene3D.h"
#include "platform/ui/Ui.h"
#include "support/GameRun.h"

using namespace patrol;

TEST(MenuLayout, PortraitRectsFollowTheScreenShape) {
  Engine engine;
  SceneLoader loader(".");
  const json doc = json::parse(R"({"objects": [
    {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 40}, {"type": "PortraitCamera", "portraitFieldOfView": 66}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasOrientation"}], "children": [
      {"name": "Play", "components": [
        {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "anchoredPosition": [-330, 170], "sizeDelta": [560, 170]},
        {"type": "PortraitRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "anchoredPosition": [0, 190], "scale": 0.8}]}]}]})");
  engine.setScene(loader.loadJson(doc, "layout.json", "Layout"));
  GameObject* play = engine.findPath("Canvas/Play");
  auto* rt = play->getComponent<RectTransform>();
  auto* canvas = engine.findPath("Canvas")->getComponent<Canvas>();
  auto* cam = engine.findPath("Cam")->getComponent<Camera>();

  engine.screenWidth = 720;
  engine.screenHeight = 1280;
  engine.runFrame(1.0 / 60.0);
  EXPECT_EQ(rt->anchorMin, Vec2(0.5f, 0.f));
  EXPECT_EQ(rt->anchoredPosition, Vec2(0.f, 190.f));
  EXPECT_EQ(rt->sizeDelta, Vec2(560.f, 170.f)) << "an unset member keeps the authored value";
  EXPECT_FLOAT_EQ(play->localScale().x, 0.8f);
  EXPECT_FLOAT_EQ(canvas->referenceWidth, 1080.f);
  EXPECT_FLOAT_EQ(canvas->referenceHeight, 1920.f);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 66.f);

  engine.screenWidth = 1280;
  engine.screenHeight = 720;
  engine.runFrame(1.0 / 60.0);
  EXPECT_EQ(rt->anchorMin, Vec2(1.f, 0.f));
  EXPECT_EQ(rt->anchoredPosition, Vec2(-330.f, 170.f));
  EXPECT_FLOAT_EQ(play->localScale().x, 1.f);
  EXPECT_FLOAT_EQ(canvas->referenceWidth, 1920.f);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 40.f);
}

namespace {

using patrol::test::GameOptions;
using patrol::test::GameRun;

struct Rect {
  float x, y, w, h;
  bool contains(const Rect& o) const { return o.x >= x - 0.5f && o.y >= y - 0.5f && o.x + o.w <= x + w + 0.5f && o.y + o.h <= y + h + 0.5f; }
  bool overlaps(const Rect& o) const { return x < o.x + o.w - 0.5f && o.x < x + w - 0.5f && y < o.y + o.h - 0.5f && o.y < y + h - 0.5f; }
};

// Every view of a menu screen, as the script that opens it.
struct View {
  const char* scene;
  const char* script;
};

}  // namespace

TEST(MenuLayout, ButtonsFitTheScreenWithoutOverlapping) {
  const View views[] = {
      {"MainMenu", ""},
      {"MainMenu", "press Canvas/Main/Settings\n"},
      {"MainMenu", "press Canvas/Main/Exit\n"},
      {"MainMenu", "press Canvas/Main/Exit\npress Canvas/Exit/Card/MoreGames\n"},
      {"MainMenu", "press Canvas/Main/VideoOffer\n"},
      {"MainMenu", "press Canvas/Main/Share\n"},
      {"Garage", ""},
      {"Garage", "press Canvas/Right\nframes 1\npress Canvas/Right\n"},
      {"Garage", "press Canvas/Top/FreeCash\n"},
      {"LevelSelection", ""},
      {"LevelSelection", "press Canvas/Modes/Mode1\n"},
  };
  for (auto [w, h] : {std::pair{960, 540}, std::pair{540, 960}}) {
    for (const View& v : views) {
      GameOptions o;
      o.args = {"--offscreen", "--width", std::to_string(w), "--height", std::to_string(h)};
      o.scene = v.scene;
      GameRun run = patrol::test::runGame(std::string("frames 2\n") + v.script + "frames 20\ndump\n", o);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const std::string what = std::string(v.scene) + " " + v.script + " at " + std::to_string(w) + "x" + std::to_string(h);
      ASSERT_TRUE(run.last().contains("render")) << "no renderer: " << what;
      std::vector<std::pair<std::string, Rect>> buttons;
      for (auto& b : run.last()["render"]["buttons"]) {
        if (!b["interactable"].get<bool>()) continue;
        const auto& r = b["rect"];
        buttons.push_back({b["path"], Rect{r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()}});
      }
      EXPECT_GE(buttons.size(), 2u) << what;
      for (size_t i = 0; i < buttons.size(); ++i) {
        const auto& [path, r] = buttons[i];
        const Rect screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
        EXPECT_TRUE(screen.contains(r)) << path << " leaves the screen: " << what;
        // Touch size: 45 px at these window sizes is about 7 mm on a phone twice as wide.
        EXPECT_GE(std::min(r.w, r.h), 45.f) << path << " is too small to touch: " << what;
        for (size_t j = i + 1; j < buttons.size(); ++j) {
          const Rect& s = buttons[j].second;
          // A panel's tap-outside backdrop holds its buttons; anything else must not overlap.
          if (r.contains(s) || s.contains(r)) continue;
          EXPECT_FALSE(r.overlaps(s)) << path << " overlaps " << buttons[j].first << ": " << what;
        }
      }
    }
  }
}
