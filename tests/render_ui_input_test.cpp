// UI layout, hit-testing and pointer / focus input, in-process without a window: canvases
// scale to the window, rectangles resolve against their parents, presses go to the topmost
// control, a click needs press and release on the same button, fingers hold buttons, and
// the focus moves over what can be seen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/content/Registry.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"

using namespace patrol;
using json = nlohmann::json;

namespace {

// Counts the clicks of its buttons by name (a binding with a string argument).
class ClickLog : public Component {
 public:
  std::vector<std::string> clicks;
  void Clicked(const std::string& name) { clicks.push_back(name); }
};

}  // namespace

PATROL_COMPONENT(ClickLog) { t.op("Clicked", &ClickLog::Clicked); }

namespace {

json rect(Vec2 aMin, Vec2 aMax, Vec2 pos, Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
  return {{"type", "RectTransform"}, {"anchorMin", {aMin.x, aMin.y}}, {"anchorMax", {aMax.x, aMax.y}}, {"anchoredPosition", {pos.x, pos.y}},
          {"sizeDelta", {size.x, size.y}}, {"pivot", {pivot.x, pivot.y}}};
}

json button(const std::string& name, Vec2 pos, Vec2 size, bool interactable = true) {
  return {{"name", name},
          {"components",
           {rect({0.5f, 0.5f}, {0.5f, 0.5f}, pos, size), {{"type", "Image"}},
            {{"type", "Button"}, {"interactable", interactable}, {"onClick", {{{"target", "Ui"}, {"call", "ClickLog.Clicked"}, {"arg", name}}}}}}}};
}

struct UiFixture : ::testing::Test {
  Engine engine;
  UiInput input;
  UiLayout layout;
  // A 1920x1080 canvas in a window of that size unless a test says otherwise.
  int width = 1920, height = 1080;

  void load(json children) {
    json doc = {{"objects", {{{"name", "Ui"}, {"components", {{{"type", "Canvas"}}, {{"type", "ClickLog"}}}}, {"children", children}}}}};
    engine.setScene(SceneLoader("content").loadJson(doc, "ui.json", "Ui"));
  }
  ClickLog& log() { return *engine.find("Ui")->getComponent<ClickLog>(); }
  Button* btn(const std::string& path) { return engine.findPath("Ui/" + path)->getComponent<Button>(); }
  void pointer(std::vector<PointerEvent> evs, std::vector<NavCommand> nav = {}) { input.process(engine, width, height, evs, nav); }
  static PointerEvent down(Vec2 p, int id = 0) { return {PointerEvent::Kind::Down, id, p}; }
  static PointerEvent up(Vec2 p, int id = 0) { return {PointerEvent::Kind::Up, id, p}; }
  static PointerEvent move(Vec2 p, int id = 0) { return {PointerEvent::Kind::Move, id, p}; }
};

}  // namespace

TEST(UiLayoutScale, CanvasFitsTheWindowInEveryShape) {
  struct Case {
    int w, h;
    float match;
    float scale;
    const char* what;
  };
  const Case cases[] = {
      {1920, 1080, -1.f, 1.f, "reference size"},
      {1280, 720, -1.f, 2.f / 3.f, "smaller landscape"},
      {720, 1280, -1.f, 0.375f, "portrait: the width decides"},
      {2560, 1080, -1.f, 1.f, "ultra-wide: the height decides"},
      {720, 1280, 1.f, 1280.f / 1080.f, "match height"},
      {720, 1280, 0.f, 0.375f, "match width"},
      {3840, 540, 0.5f, 1.f, "halfway in log space"},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    canvas.matchWidthOrHeight = c.match;
    EXPECT_NEAR(UiLayout::canvasScale(canvas, c.w, c.h), c.scale, 1e-4f) << c.what;
  }
}

TEST_F(UiFixture, RectanglesResolveAgainstTheirParentsAndTheWindow) {
  width = 1280;
  height = 720;  // scale 2/3
  load(json::parse(R"([
    {"name": "Corner", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                       "anchoredPosition": [40, -40], "sizeDelta": [600, 300]}],
     "children": [{"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -40]}]}]},
    {"name": "Bottom", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                                       "anchoredPosition": [0, 50], "sizeDelta": [-200, 100]}]}
  ])"));
  layout.build(engine, width, height);
  auto at = [&](const char* path) { return layout.nodes()[static_cast<size_t>(layout.find(engine.findPath(path)))]; };
  const float k = 2.f / 3.f;
  const UiNode corner = at("Ui/Corner");
  EXPECT_NEAR(corner.screenMin.x, 40 * k, 0.01f);
  EXPECT_NEAR(corner.screenMin.y, 40 * k, 0.01f);
  EXPECT_NEAR(corner.screenMax.x, 640 * k, 0.01f);
  EXPECT_NEAR(corner.screenMax.y, 340 * k, 0.01f);
  const UiNode fill = at("Ui/Corner/Fill");  // stretched inside, 20 reference pixels in
  EXPECT_NEAR(fill.screenMin.x, 60 * k, 0.01f);
  EXPECT_NEAR(fill.screenMax.y, 320 * k, 0.01f);
  const UiNode bottom = at("Ui/Bottom");  // stretched across, 100 from each side, 50 up
  EXPECT_NEAR(bottom.screenMin.x, 100 * k, 0.01f);
  EXPECT_NEAR(bottom.screenMax.x, 1820 * k, 0.01f);
  EXPECT_NEAR(bottom.screenMax.y, 720 - 50 * k, 0.01f);
  EXPECT_NEAR(bottom.screenMin.y, 720 - 150 * k, 0.01f);
}

TEST_F(UiFixture, APressGoesToTheTopmostControlAndClicksOnReleaseOverIt) {
  json icon = {{"name", "Icon"}, {"components", {rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40}), {{"type", "Image"}, {"raycastTarget", true}}}}};
  json under = button("Under", {0, 0}, {400, 200});
  json over = button("Over", {100, 0}, {200, 100});
  over["children"] = json::array({icon});  // {icon} alone is the object itself under clang
  json blocker = {{"name", "Blocker"}, {"components", {rect({0.5f, 0.5f}, {0.5f, 0.5f}, {-150, 0}, {80, 80}), {{"type", "Image"}, {"raycastTarget", true}}}}};
  load({under, over, blocker, button("Off", {0, 400}, {200, 100}, false)});
  const Vec2 c(960, 540);
  struct Case {
    Vec2 press, release;
    const char* clicked;  // "" none
    const char* what;
  };
  const Case cases[] = {
      {c + Vec2(100, 0), c + Vec2(100, 0), "Over", "the later sibling is on top"},
      {c + Vec2(-100, 0), c + Vec2(-100, 0), "Under", "only the lower button is there"},
      {c + Vec2(100, 0), c + Vec2(-100, 0), "", "released over another button"},
      {c + Vec2(100, 0), c + Vec2(150, 20), "Over", "moved but still over the button"},
      {c + Vec2(-150, 0), c + Vec2(-150, 0), "", "a panel that is a raycast target takes the press"},
      {c + Vec2(0, -400), c + Vec2(0, -400), "", "a switched-off button takes the press and does nothing"},
  };
  for (const Case& k : cases) {
    log().clicks.clear();
    pointer({down(k.press), up(k.release)});
    const std::string got = log().clicks.empty() ? "" : log().clicks.back();
    EXPECT_EQ(got, k.clicked) << k.what;
  }
  // A press on the button's icon is the button's.
  log().clicks.clear();
  pointer({down(c + Vec2(100, 0)), up(c + Vec2(100, 0))});
  EXPECT_EQ(log().clicks, std::vector<std::string>{"Over"});
}

TEST_F(UiFixture, FingersHoldButtonsWhilePressedAndOverThem) {
  load({button("Brake", {-400, -300}, {200, 200}), button("Gas", {400, -300}, {200, 200})});
  const Vec2 brake(560, 840), gas(1360, 840);
  pointer({down(brake, 1000), down(gas, 1001)});
  EXPECT_TRUE(btn("Brake")->pressed);
  EXPECT_TRUE(btn("Gas")->pressed);
  pointer({});  // held over frames
  EXPECT_TRUE(btn("Brake")->pressed);
  pointer({move(brake + Vec2(300, 0), 1000)});  // slid off the pedal
  EXPECT_FALSE(btn("Brake")->pressed);
  EXPECT_TRUE(btn("Gas")->pressed);
  pointer({up(gas, 1001), up(brake + Vec2(300, 0), 1000)});
  EXPECT_FALSE(btn("Gas")->pressed);
  EXPECT_EQ(log().clicks, std::vector<std::string>{"Gas"});
}

TEST_F(UiFixture, FocusMovesOverVisibleButtonsAndReturnClicks) {
  json cover = {{"name", "Cover"},
                {"components", {rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {400, 200}), {{"type", "Image"}, {"raycastTarget", true}}}}};
  json pedal = button("Pedal", {600, 0}, {200, 200});
  pedal["components"][2]["navigable"] = false;
  load({button("Left", {-300, 0}, {200, 120}), button("Middle", {0, 0}, {200, 120}), button("Right", {300, 0}, {200, 120}),
        button("Hidden", {0, -300}, {200, 120}), cover, pedal});
  pointer({}, {NavCommand::Right});  // nothing focused: the top-left button
  EXPECT_TRUE(btn("Left")->focused);
  pointer({}, {NavCommand::Right, NavCommand::Right, NavCommand::Right});  // stops at the last navigable one
  EXPECT_TRUE(btn("Right")->focused);
  pointer({}, {NavCommand::Down});  // the one below is covered: the focus stays
  EXPECT_TRUE(btn("Right")->focused);
  pointer({}, {NavCommand::Left, NavCommand::Submit});
  EXPECT_TRUE(btn("Middle")->focused);
  EXPECT_EQ(log().clicks, std::vector<std::string>{"Middle"});
  pointer({down({100, 100})});  // using the pointer drops the focus
  EXPECT_FALSE(btn("Middle")->focused);
}

// A visible image over the whole window is a panel that covers the screen, raycast target or
// not: presses and the focus reach nothing under it. A faint or see-through overlay (a group
// that does not block raycasts) and a panel smaller than the window let presses through.
TEST_F(UiFixture, APanelOverTheWholeScreenBlocksEverythingUnderIt) {
  struct Case {
    const char* what;
    json panel;  // components after the stretched rect
    bool blocks;
  };
  const Case cases[] = {
      {"an opaque panel", {{{"type", "Image"}, {"color", {0.05, 0.08, 0.16, 1.0}}}}, true},
      {"a dimmed backdrop", {{{"type", "Image"}, {"color", {0, 0, 0, 0.6}}}}, true},
      {"an invisible image", {{{"type", "Image"}, {"color", {1, 1, 1, 0}}}}, false},
      {"a flash that lets presses through", {{{"type", "Image"}}, {{"type", "CanvasGroup"}, {"blocksRaycasts", false}}}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    json panel = {{"name", "Panel"}, {"components", json::array({rect({0, 0}, {1, 1}, {0, 0}, {0, 0})})}};
    for (auto& c : k.panel) panel["components"].push_back(c);
    load({button("Under", {0, 0}, {400, 200}), panel});
    pointer({down({960, 540}), up({960, 540})});
    EXPECT_EQ(log().clicks.empty(), k.blocks);
    pointer({}, {NavCommand::Right, NavCommand::Submit});
    EXPECT_EQ(btn("Under")->focused, !k.blocks);
    EXPECT_EQ(log().clicks.size(), k.blocks ? 0u : 2u);
  }
  // Smaller than the window by a margin: not a covering panel, so a button beside it is reached.
  load({button("Under", {0, 0}, {400, 200}),
        {{"name", "Card"}, {"components", {rect({0, 0}, {1, 1}, {300, 0}, {-600, 0}), {{"type", "Image"}}}}}});
  pointer({down({960, 540}), up({960, 540})});
  EXPECT_EQ(log().clicks, std::vector<std::string>{"Under"});

  // The focus on a button that a panel covers between frames does not press it.
  load({button("Under", {0, 0}, {400, 200}),
        {{"name", "Panel"}, {"active", false}, {"components", {rect({0, 0}, {1, 1}, {0, 0}, {0, 0}), {{"type", "Image"}}}}}});
  pointer({}, {NavCommand::Right});
  ASSERT_TRUE(btn("Under")->focused);
  engine.findPath("Ui/Panel")->setActive(true);
  pointer({}, {NavCommand::Submit});
  EXPECT_TRUE(log().clicks.empty());
  EXPECT_FALSE(btn("Under")->focused);
}

TEST_F(UiFixture, TogglesFlipAndSlidersFollowThePointer) {
  load(json::parse(R"([
    {"name": "Switch", "components": [{"type": "RectTransform", "anchoredPosition": [0, 200], "sizeDelta": [130, 70]}, {"type": "Toggle"}]},
    {"name": "Volume", "components": [{"type": "RectTransform", "anchoredPosition": [0, -200], "sizeDelta": [600, 60]},
                                      {"type": "Slider", "minValue": 0, "maxValue": 10, "wholeNumbers": true}]}
  ])"));
  auto* tg = engine.findPath("Ui/Switch")->getComponent<Toggle>();
  pointer({down({960, 340}), up({960, 340})});
  EXPECT_TRUE(tg->isOn);
  auto* sl = engine.findPath("Ui/Volume")->getComponent<Slider>();
  // The track runs between the knob's half-widths (30 px) inside the 600 px rectangle.
  pointer({down({690, 740})});
  EXPECT_EQ(sl->value, 0.f);
  pointer({move({960, 740})});
  EXPECT_EQ(sl->value, 5.f);
  pointer({move({5000, 740}), up({5000, 740})});
  EXPECT_EQ(sl->value, 10.f);
}
