// A button press is dispatched at most once a frame: two fingers released on one button in
// the same frame (a two-finger tap, a fast double-click) call its handler once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/content/Registry.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiInput.h"

using namespace patrol;

namespace {

class DispatchCount : public Component {
 public:
  int presses = 0;
  void Pressed() { ++presses; }
};

}  // namespace

PATROL_COMPONENT(DispatchCount) { t.op("Pressed", &DispatchCount::Pressed); }

TEST(UiDispatch, AButtonActsOnceAFrameHoweverManyFingersReleaseOnIt) {
  Engine engine;
  nlohmann::json buy = {{"name", "Buy"},
                        {"components",
                         {{{"type", "RectTransform"}, {"sizeDelta", {300, 120}}},
                          {{"type", "Image"}},
                          {{"type", "Button"}, {"onClick", {{{"target", "Ui"}, {"call", "DispatchCount.Pressed"}}}}}}}};
  nlohmann::json doc = {
      {"objects", {{{"name", "Ui"}, {"components", {{{"type", "Canvas"}}, {{"type", "DispatchCount"}}}}, {"children", {buy}}}}}};
  engine.setScene(SceneLoader("content").loadJson(doc, "ui.json", "Ui"));
  auto& count = *engine.find("Ui")->getComponent<DispatchCount>();
  UiInput input;
  const Vec2 centre(960, 540);
  using K = PointerEvent::Kind;
  // Both fingers down in one frame and up in the next.
  input.process(engine, 1920, 1080, {{K::Down, 1, centre}, {K::Down, 2, centre}}, {});
  input.process(engine, 1920, 1080, {{K::Up, 1, centre}, {K::Up, 2, centre}}, {});
  EXPECT_EQ(count.presses, 1);
  // A whole click and a second one in the same frame, then Return on the focused button.
  input.process(engine, 1920, 1080, {{K::Down, 0, centre}, {K::Up, 0, centre}, {K::Down, 0, centre}, {K::Up, 0, centre}}, {});
  EXPECT_EQ(count.presses, 2);
  // The next frame's click acts again.
  input.process(engine, 1920, 1080, {{K::Down, 0, centre}, {K::Up, 0, centre}}, {});
  EXPECT_EQ(count.presses, 3);
}
