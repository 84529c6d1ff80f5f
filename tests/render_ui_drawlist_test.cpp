// The UI front end without a window: canvases built in code become a draw list whose quads
// come in node and canvas order, in as few runs as overlaps allow, cut where a bar is filled,
// with text placed by its alignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/GlyphAtlas.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiLayout.h"

using namespace patrol;

namespace {

// A 1920 x 1080 canvas drawn in a window of that size: one reference pixel is one pixel, and
// a rectangle centred at (x, y) up from the centre lands at (960 + x, 540 - y) down from the top.
struct UiFixture : ::testing::Test {
  Engine engine;
  GlyphAtlas atlas;
  UiLayout layout;
  UiFrontEnd fe{engine.log()};

  void SetUp() override {
    std::string err;
    ASSERT_TRUE(atlas.init(err)) << err;
  }

  GameObject* canvas(const std::string& name, int sortOrder) {
    GameObject* o = engine.createObject(name);
    o->addComponent<Canvas>()->sortOrder = sortOrder;
    return o;
  }
  GameObject* rect(GameObject* parent, const std::string& name, Vec2 at, Vec2 size) {
    GameObject* o = engine.createObject(name, parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o;
  }
  Image* panel(GameObject* parent, const std::string& name, Vec2 at, Vec2 size) { return rect(parent, name, at, size)->addComponent<Image>(); }

  const UiDrawList& build() {
    layout.build(engine, 1920, 1080);
    fe.build(layout, atlas, {}, 1920, 1080, 1);
    return fe.list();
  }

  // The quads of one node, in the order asked for.
  std::vector<UiQuadRecord> quadsOf(const UiDrawList& l, const std::string& name) const {
    std::vector<UiQuadRecord> out;
    for (const UiQuadRecord& q : l.quads())
      if (q.node >= 0 && layout.nodes()[static_cast<size_t>(q.node)].object->name() == name) out.push_back(q);
    return out;
  }
};

using UiFrontEndTest = UiFixture;

// Runs draw in order and a quad joins the latest run of its program only when nothing drawn
// since overlaps it, so the picture is that of drawing node by node; a canvas of higher sort
// order draws after the others.
TEST_F(UiFrontEndTest, RunsKeepNodeAndCanvasOrderWhereQuadsOverlap) {
  GameObject* top = canvas("Top", 5);
  panel(top, "Popup", Vec2(0, 0), Vec2(300, 200));
  GameObject* base = canvas("Base", 0);
  panel(base, "Card", Vec2(-400, 0), Vec2(600, 400));
  GameObject* title = rect(base, "Title", Vec2(-400, 100), Vec2(500, 80));
  title->addComponent<Text>()->text = "GARAGE";
  panel(base, "Corner", Vec2(800, -450), Vec2(100, 100));  // clear of the title: joins the card's run
  panel(base, "Badge", Vec2(-400, 100), Vec2(60, 60));     // over the title: a run of its own

  const UiDrawList& l = build();
  ASSERT_EQ(l.runs().size(), 3u);
  EXPECT_EQ(l.runs()[0].program, UiProgram::Shape);
  EXPECT_EQ(l.runs()[1].program, UiProgram::Glyph);
  EXPECT_EQ(l.runs()[2].program, UiProgram::Shape);
  const auto runOf = [&](const char* name) { return quadsOf(l, name).at(0).run; };
  EXPECT_EQ(runOf("Card"), 0u);
  EXPECT_EQ(runOf("Corner"), 0u);
  EXPECT_EQ(runOf("Title"), 1u);
  EXPECT_EQ(runOf("Badge"), 2u);
  EXPECT_EQ(runOf("Popup"), 2u);
  EXPECT_EQ(quadsOf(l, "Popup").at(0).node, l.quads().back().node) << "the canvas of higher sort order draws last";
  // The popup's vertices end the last run: drawn over the badge.
  const UiVertex& last = l.vertices().back();
  EXPECT_FLOAT_EQ(last.x, 810.f);
  EXPECT_FLOAT_EQ(last.y, 640.f);
  std::uint32_t next = 0;
  for (const UiRun& r : l.runs()) {
    EXPECT_EQ(r.first, next);
    EXPECT_EQ(r.count % 6, 0u);
    next += r.count;
  }
  EXPECT_EQ(next, l.vertices().size());
  // Screen placement: the card is 600 x 400 centred 400 left of the middle.
  const UiQuadRecord card = quadsOf(l, "Card").at(0);
  EXPECT_EQ(card.kind, QuadKind::Shape);
  EXPECT_FLOAT_EQ(card.min.x, 260.f);
  EXPECT_FLOAT_EQ(card.max.y, 740.f);
}

// A filled bar is cut at its fill, a segmented one fills whole segments first, a switched-off
// button is drawn greyed and so is what it holds, and a hidden or empty node draws nothing.
TEST_F(UiFrontEndTest, FillsCutTheirQuadsAndSwitchedOffButtonsAreGreyed) {
  GameObject* c = canvas("Hud", 0);
  Image* bar = panel(c, "Bar", Vec2(0, 300), Vec2(400, 40));
  bar->fillMethod = 1;
  bar->fillAmount = 0.25f;
  Image* segs = panel(c, "Segments", Vec2(0, 200), Vec2(400, 40));
  segs->fillMethod = 1;
  segs->fillAmount = 0.5f;
  segs->segments = 4;
  segs->segmentGap = 0.f;
  Image* empty = panel(c, "Empty", Vec2(0, 100), Vec2(400, 40));
  empty->fillMethod = 1;
  empty->fillAmount = 0.f;
  Image* off = panel(c, "Off", Vec2(0, -100), Vec2(300, 80));
  off->color = Vec4(0.1f, 0.4f, 0.9f, 1.f);
  off->gameObject()->addComponent<Button>()->interactable = false;
  Image* inside = panel(off->gameObject(), "Inside", Vec2(0, 0), Vec2(40, 40));
  inside->color = Vec4(0.1f, 0.4f, 0.9f, 1.f);
  panel(c, "Gone", Vec2(0, -300), Vec2(0, 40));

  const UiDrawList& l = build();
  const auto barQuads = quadsOf(l, "Bar");
  ASSERT_EQ(barQuads.size(), 1u);
  EXPECT_FLOAT_EQ(barQuads[0].min.x, 760.f);
  EXPECT_FLOAT_EQ(barQuads[0].max.x, 860.f) << "a quarter of 400";
  // Four dim backgrounds, and the first two segments full.
  const auto segQuads = quadsOf(l, "Segments");
  ASSERT_EQ(segQuads.size(), 6u);
  EXPECT_FLOAT_EQ(segQuads[1].max.x, 860.f);
  EXPECT_FLOAT_EQ(segQuads[3].max.x, 960.f);
  EXPECT_LT(segQuads[4].color.w, 0.5f) << "the third segment only has its background";
  EXPECT_TRUE(quadsOf(l, "Empty").empty());
  EXPECT_TRUE(quadsOf(l, "Gone").empty());
  for (const char* name : {"Off", "Inside"}) {
    const Vec4 col = quadsOf(l, name).at(0).color;
    EXPECT_LT(col.z - col.x, 0.3f) << name << " keeps little of its blue";
    EXPECT_NEAR(col.w, 0.6f, 1e-4f) << name;
  }
}

// A toggle without a graphic of its own draws a switch: a grey track with the knob at the left
// while off, the accent colour with the knob at the right while on. A toggle's graphic (a tick,
// a direct child or deeper down) is drawn only while it is on.
TEST_F(UiFrontEndTest, TogglesDrawTheirSwitchOrTheirGraphicForOnAndOff) {
  GameObject* c = canvas("Menu", 0);
  Toggle* offSwitch = rect(c, "OffSwitch", Vec2(-300, 0), Vec2(200, 100))->addComponent<Toggle>();
  Toggle* onSwitch = rect(c, "OnSwitch", Vec2(300, 0), Vec2(200, 100))->addComponent<Toggle>();
  onSwitch->isOn = true;
  Toggle* offTick = rect(c, "OffTick", Vec2(-300, 300), Vec2(100, 100))->addComponent<Toggle>();
  offTick->graphic.reset(panel(offTick->gameObject(), "OffTickMark", Vec2(0, 0), Vec2(60, 60))->gameObject());
  Toggle* onTick = rect(c, "OnTick", Vec2(300, 300), Vec2(100, 100))->addComponent<Toggle>();
  onTick->isOn = true;
  onTick->graphic.reset(panel(onTick->gameObject(), "OnTickMark", Vec2(0, 0), Vec2(60, 60))->gameObject());
  Toggle* offDeep = rect(c, "OffDeep", Vec2(0, -300), Vec2(100, 100))->addComponent<Toggle>();
  GameObject* holder = rect(offDeep->gameObject(), "Holder", Vec2(0, 0), Vec2(80, 80));
  offDeep->graphic.reset(holder);
  panel(holder, "OffDeepMark", Vec2(0, 0), Vec2(60, 60));

  const UiDrawList& l = build();
  const auto off = quadsOf(l, "OffSwitch"), on = quadsOf(l, "OnSwitch");
  ASSERT_EQ(off.size(), 2u) << "track and knob";
  ASSERT_EQ(on.size(), 2u) << "track and knob";
  const float offMid = (off[0].min.x + off[0].max.x) * 0.5f, onMid = (on[0].min.x + on[0].max.x) * 0.5f;
  EXPECT_LT((off[1].min.x + off[1].max.x) * 0.5f, offMid) << "off: the knob sits at the left";
  EXPECT_GT((on[1].min.x + on[1].max.x) * 0.5f, onMid) << "on: the knob sits at the right";
  EXPECT_LT(off[0].color.z - off[0].color.x, 0.2f) << "off: a grey track";
  EXPECT_GT(on[0].color.z - on[0].color.x, 0.3f) << "on: the accent (blue) track";
  EXPECT_EQ(off[1].color, on[1].color) << "a white knob either way";
  EXPECT_TRUE(quadsOf(l, "OffTick").empty()) << "a toggle with a graphic draws no switch";
  EXPECT_TRUE(quadsOf(l, "OffTickMark").empty()) << "off: no tick";
  EXPECT_EQ(quadsOf(l, "OnTickMark").size(), 1u) << "on: the tick";
  EXPECT_TRUE(quadsOf(l, "OffDeepMark").empty()) << "off: nothing of a graphic deeper down";

  // Switched by a press, the same toggle draws the other way.
  offSwitch->toggle();
  offTick->toggle();
  const UiDrawList& again = build();
  const auto now = quadsOf(again, "OffSwitch");
  ASSERT_EQ(now.size(), 2u);
  EXPECT_GT((now[1].min.x + now[1].max.x) * 0.5f, (now[0].min.x + now[0].max.x) * 0.5f);
  EXPECT_EQ(quadsOf(again, "OffTickMark").size(), 1u);
}

// Text sits where its alignment says, read from the field once and again after it changes.
TEST_F(UiFrontEndTest, TextSitsWhereItsAlignmentSays) {
  struct Case {
    const char* alignment;
    TextAlign parsed;
  };
  const Case cases[] = {{"left", TextAlign::Left},          {"center", TextAlign::Center},     {"right", TextAlign::Right},
                        {"upperleft", TextAlign::UpperLeft}, {"lower right", TextAlign::LowerRight}, {"top", TextAlign::Upper}};
  GameObject* c = canvas("Hud", 0);
  Text* t = rect(c, "Label", Vec2(0, 0), Vec2(800, 200))->addComponent<Text>();
  t->text = "CASH";
  t->fontSize = 40;
  for (const Case& k : cases) {
    t->alignment = k.alignment;
    EXPECT_EQ(t->align(), k.parsed) << k.alignment;
    const UiDrawList& l = build();
    const auto glyphs = quadsOf(l, "Label");
    ASSERT_EQ(glyphs.size(), 4u) << k.alignment;
    Vec2 lo(1e9f), hi(-1e9f);
    for (const UiQuadRecord& g : glyphs) {
      EXPECT_EQ(g.kind, QuadKind::Glyph);
      lo = glm::min(lo, g.min);
      hi = glm::max(hi, g.max);
    }
    // The label's rectangle spans x 560..1360, y 440..640; the text keeps to the side asked.
    const float hx = textAlignX(k.parsed), vy = textAlignY(k.parsed);
    if (hx == 0.f) {
      EXPECT_LT(lo.x - 560.f, 12.f) << k.alignment;
    }
    if (hx == 1.f) {
      EXPECT_LT(1360.f - hi.x, 12.f) << k.alignment;
    }
    if (hx == 0.5f) {
      EXPECT_NEAR((lo.x + hi.x) * 0.5f, 960.f, 12.f) << k.alignment;
    }
    if (vy == 0.f) {
      EXPECT_LT(lo.y - 440.f, 20.f) << k.alignment;
    }
    if (vy == 1.f) {
      EXPECT_LT(640.f - hi.y, 20.f) << k.alignment;
    }
    if (vy == 0.5f) {
      EXPECT_NEAR((lo.y + hi.y) * 0.5f, 540.f, 20.f) << k.alignment;
    }
  }
}

}  // namespace
