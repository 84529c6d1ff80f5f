// Portrait layout of the menu screens: the canvas takes its portrait reference and objects
// their portrait rects while the screen is taller than wide, and return to the authored ones.
#include <gtest/gtest.h>

#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/render/Scene3D.h"
#include "platform/ui/Ui.h"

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
