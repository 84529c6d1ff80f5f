// Layout of the menu screens: the canvas takes its portrait reference and objects their portrait
// rects while the screen is taller than wide, and return to the authored ones; buttons fit the
// screen without overlapping; on every screen and panel that shows an ad unit, landscape and
// portrait, the unit covers no button and no label; and on all of them every label fits the
// panel or button it is on, clear of the other labels and of the icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/locale/Locale.h"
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
      {"MainMenu", "press Canvas/Main/Settings\nframes 1\npress Canvas/Settings/Card/Controls\n"},
      {"MainMenu", "press Canvas/Main/Exit\n"},
      {"MainMenu", "press Canvas/Main/Exit\npress Canvas/Exit/Card/MoreGames\n"},
      {"MainMenu", "press Canvas/Main/VideoOffer\n"},
      {"MainMenu", "press Canvas/Main/Share\n"},
      {"Garage", ""},
      {"Garage", "press Canvas/Right\nframes 1\npress Canvas/Right\n"},
      {"Garage", "press Canvas/Top/FreeCash\n"},
      {"Garage", "set TotalEarning 5000\nframes 1\npress Canvas/Right\nframes 1\npress Canvas/Action/Buy\n"},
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
      // What a full-screen panel (its tap-outside backdrop) covers is not on screen.
      const Rect screenRect{0, 0, static_cast<float>(w), static_cast<float>(h)};
      int floor = -1;
      for (auto& b : run.last()["render"]["buttons"]) {
        const auto& r = b["rect"];
        if (Rect{r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()}.contains(screenRect)) floor = std::max(floor, b["node"].get<int>());
      }
      std::vector<std::pair<std::string, Rect>> buttons;
      for (auto& b : run.last()["render"]["buttons"]) {
        if (!b["interactable"].get<bool>() || b["node"].get<int>() < floor) continue;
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

// ---------------------------------------------------------------- ads on every screen

namespace {

struct Box {
  float x, y, w, h;
  static Box of(const json& r) { return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()}; }
  bool overlaps(const Box& o) const { return x < o.x + o.w - 0.5f && o.x < x + w - 0.5f && y < o.y + o.h - 0.5f && o.y < y + h - 0.5f; }
  bool covers(float sw, float sh) const { return x <= 0.5f && y <= 0.5f && x + w >= sw - 1.f && y + h >= sh - 1.f; }
};

// What the walk finds that is not mended yet, by object and view ("PATH @ VIEW"): a new fault
// anywhere else fails. In portrait the level's HUD buttons and touch controls are still drawn
// from the landscape reference (about 25 px on a 360 px wide screen); the trial-car and the
// more-games cards are wider than the room beside their ads in landscape.
const std::vector<std::string>& notMendedYet() {
  static const std::vector<std::string> known = {
      "Canvas/HUD/PauseButton @ play 360x640",
      "Canvas/HUD/TrialButton @ play 360x640",
      "Canvas/HUD/ControlsHint/HintButton @ play 360x640",
      "Canvas/DrivingControls/DrivingControls/Boost @ play 360x640",
      "Canvas/DrivingControls/DrivingControls/AutoAccelerate @ play 360x640",
      "Canvas/TrialCarsPanel/Card/CloseButton @ trial cars 360x640",
      "Canvas/TrialCarsPanel/Card @ trial cars 640x360",
      "Canvas/Promotions/Card @ more games from the exit dialog 640x360",
  };
  return known;
}
bool mendedLater(const std::string& path, const std::string& view, int w, int h) {
  const std::string k = path + " @ " + view + " " + std::to_string(w) + "x" + std::to_string(h);
  return std::find(notMendedYet().begin(), notMendedYet().end(), k) != notMendedYet().end();
}

// Contrast of two colours (sRGB, 0..1) as a ratio of their relative luminances, 1 to 21.
float contrast(const json& a, const json& b) {
  auto lum = [](const json& c) {
    auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c[0].get<float>()) + 0.7152f * lin(c[1].get<float>()) + 0.0722f * lin(c[2].get<float>());
  };
  const float la = lum(a), lb = lum(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// A screen or panel as a player reaches it, the ad units it shows, and (for a panel that hides
// everything under it) the part of the UI that is on screen.
struct AdView {
  const char* name;
  const char* script;
  std::vector<std::string> units;
  const char* layer = "";
  // A panel's card: everything under it lies inside it, no ad unit covers it, and in landscape
  // it stands centred in the width beside the rectangle ad.
  const char* card = "";
  // Objects that must not overlap, and objects that stand in one column with the same size.
  std::vector<std::pair<std::string, std::string>> apart = {}, aligned = {};
};

// From the first scene, every banner-type unit filled, through every screen and panel that
// shows an ad unit; one run each way round.
const std::vector<AdView>& adViews() {
  static const std::vector<AdView> views = {
      {"main menu", "", {"bannerView1"}},
      {"settings", "press Canvas/Main/Settings\n", {"bannerViewRectangle"}, "", "Canvas/Settings/Card", {},
       {{"Canvas/Settings/Card/SoundRow/On", "Canvas/Settings/Card/GhostRow/On"},
        {"Canvas/Settings/Card/SoundRow/Off", "Canvas/Settings/Card/GhostRow/Off"},
        {"Canvas/Settings/Card/SoundRow/On", "Canvas/Settings/Card/MusicRow/On"}}},
      {"controls page", "press Canvas/Settings/Card/Controls\n", {"bannerViewRectangle"}, "", "Canvas/Controls/Card", {},
       {{"Canvas/Controls/Card/Row0/Key", "Canvas/Controls/Card/Row7/Key"}, {"Canvas/Controls/Card/Row4/Pad", "Canvas/Controls/Card/Row7/Pad"}}},
      {"settings closed", "call ControlsPage.Hide\ncall MainMenu.closeSettingPanel\n", {"bannerView1"}},
      {"exit dialog", "press Canvas/Main/Exit\n", {"bannerViewRectangle"}},
      {"more games from the exit dialog", "press Canvas/Exit/Card/MoreGames\n", {"bannerViewRectangle"}},
      {"exit dialog answered no", "press Canvas/Promotions/Card/Close\nframes 20\ncall MainMenu.No\n", {"bannerView1"}},
      {"video offer", "press Canvas/Main/VideoOffer\n", {"bannerView1"}},
      {"share", "press Canvas/Video/Card/Close\nframes 20\npress Canvas/Main/Share\n", {"bannerView1"}},
      {"garage", "call MainMenu.Play\nuntil-scene Garage 300\n", {"bannerView2"}},
      {"garage, a locked vehicle", "press Canvas/Right\nframes 1\npress Canvas/Right\n", {"bannerView2"}},
      {"garage, not enough cash", "press Canvas/Action/Buy\n", {"bannerView2"}},
      {"garage video offer", "press Canvas/NoCash/Close\nframes 20\npress Canvas/Top/FreeCash\n", {"bannerView2"}},
      {"garage, the purchase question", "press Canvas/Video/Card/Close\nframes 20\nset TotalEarning 5000\nframes 1\npress Canvas/Action/Buy\n",
       {"bannerView2"}},
      {"level selection", "press Canvas/Confirm/Card/Cancel\nframes 20\ncall VehicleSelection.Play\nuntil-scene LevelSelection 300\n",
       {"bannerView4"}},
      {"a locked mode", "press Canvas/Modes/Mode3\n", {"bannerView4"}, "", "", {{"Canvas/Message", "Canvas/Modes/Mode3"}}},
      {"levels of mode 1", "frames 400\npress Canvas/Modes/Mode1\n", {"bannerView4"}},
      {"level loading", "call LevelSelection.levelSelected 2\n", {"bannerViewRectangle2"}, "Canvas/Loading"},
      {"play", "until-scene FinalScene 400\n", {"bannerView"}},
      {"trial cars", "press Canvas/HUD/TrialButton\n", {"bannerView"}},
      {"pause", "press Canvas/TrialCarsPanel/Card/CloseButton\nframes 5\ncall GamePlayManager.Pause\n", {"bannerViewRectangle4"}, "",
       "Canvas/PausePanel/Card"},
      {"level complete", "call GamePlayManager.Resume\nframes 5\ncall GamePlayManager.LevelComplete\n",
       {"bannerViewRectangle3"}, "", "Canvas/CompletePanel/Card",
       {{"Canvas/CashToast", "Canvas/HUD/ClockBadge"}, {"Canvas/CashToast", "Canvas/HUD/Progress"}, {"Canvas/CashToast", "Canvas/CompletePanel/Card"}}},
      {"replay loading", "call GamePlayManager.Restart\n", {"bannerViewRectangle3"}},
      {"level failed", "frames 260\ncall GamePlayManager.levelFailed\n", {"bannerViewRectangle3"}, "", "Canvas/FailPanel/Card"},
  };
  return views;
}

// The walk through every view, one run each way round, in a language of the settings row
// (0: the system's, which the tests keep English).
GameRun walk(int w, int h, int language = 0) {
  std::string script = "set Language " + std::to_string(language) + "\nframes 1\n";
  for (const char* u : {"bannerView", "bannerView1", "bannerView2", "bannerView3", "bannerView4", "bannerView5", "bannerView6",
                        "bannerViewRectangle", "bannerViewRectangle1", "bannerViewRectangle2", "bannerViewRectangle3",
                        "bannerViewRectangle4"})
    script += std::string("ad primary loaded ") + u + "\n";
  script += "until-scene MainMenu 600\nframes 2\n";
  for (const AdView& v : adViews()) script += std::string(v.script) + "frames 15\ndump\n";
  GameOptions o;
  o.args = {"--offscreen", "--width", std::to_string(w), "--height", std::to_string(h), "--ads", "manual"};
  return patrol::test::runGame(script, o);
}

// The topmost full-screen layer of the game's own UI in a dump (-1: none): what is drawn
// under it is not on screen.
int floorOf(const json& r, float sw, float sh) {
  int floor = -1;
  for (auto& b : r["blockers"]) {
    const std::string path = b["path"];
    if (path.rfind("AdNetworks/", 0) != 0 && Box::of(b["rect"]).covers(sw, sh)) floor = std::max(floor, b["node"].get<int>());
  }
  for (auto& b : r["buttons"])
    if (Box::of(b["rect"]).covers(sw, sh)) floor = std::max(floor, b["node"].get<int>());
  return floor;
}

// Every label on screen, on every view: its text lies inside the panel or button it is drawn on
// (or the screen) with a margin at the sides (a line of text carries its own space above and
// below), and overlaps no other label and no icon. A label under an opaque panel drawn later (a
// lock over a card, a loading screen) is not on screen.
void expectLabelsInPlace(const GameRun& run, int w, int h) {
  const float sw = static_cast<float>(w), sh = static_cast<float>(h);
  const float pad = 0.01f * std::min(sw, sh);  // about 10 reference units of the canvas
  auto inside = [](const Box& outer, const Box& in, float m) {
    return in.x >= outer.x + m - 0.5f && in.y >= outer.y - 0.5f && in.x + in.w <= outer.x + outer.w - m + 0.5f &&
           in.y + in.h <= outer.y + outer.h + 0.5f;
  };
  auto under = [](const std::string& path, const std::string& ancestor) { return path.rfind(ancestor + "/", 0) == 0; };
  for (size_t i = 0; i < adViews().size(); ++i) {
    const AdView& v = adViews()[i];
    const json& r = run.dumps[i]["render"];
    int floor = floorOf(r, sw, sh);
    for (auto& im : r["images"])
      if (Box::of(im["rect"]).covers(sw, sh) && im["alpha"].get<float>() >= 0.9f && im["path"].get<std::string>().rfind("AdNetworks/", 0) != 0)
        floor = std::max(floor, im["node"].get<int>());
    const std::string where = std::string(": ") + v.name + " at " + std::to_string(w) + "x" + std::to_string(h);
    struct Label {
      std::string path, text;
      Box box, drawn;
      int node;
      json color;
      bool shadow;
    };
    std::vector<Label> labels;
    for (auto& l : r["labels"]) {
      const std::string path = l["path"];
      const int node = l["node"];
      if (path.rfind("AdNetworks/", 0) == 0 || node <= floor || path.rfind(v.layer, 0) != 0 || !l.contains("textRect")) continue;
      const Box drawn = Box::of(l["textRect"]);
      bool covered = false;
      for (auto& im : r["images"])
        covered = covered || (im["node"].get<int>() > node && !im["icon"].get<bool>() && im["alpha"].get<float>() >= 0.9f &&
                              !under(path, im["path"]) && inside(Box::of(im["rect"]), drawn, 0.f));
      if (!covered) labels.push_back({path, l["text"], Box::of(l["rect"]), drawn, node, l["color"], l["shadow"].get<bool>()});
    }
    for (const Label& l : labels) {
      // The panel or button it is drawn on: the nearest image it lies in.
      std::string onPath = "the screen";
      Box on{0.f, 0.f, sw, sh};
      size_t depth = 0;
      for (auto& im : r["images"]) {
        const std::string ip = im["path"];
        if (under(l.path, ip) && ip.size() > depth && !im["icon"].get<bool>()) {
          depth = ip.size();
          on = Box::of(im["rect"]);
          onPath = ip;
        }
      }
      EXPECT_TRUE(inside(on, l.drawn, pad)) << l.path << " (" << l.text << ") does not fit " << onPath << " with a margin" << where;
      // Readable: clear contrast with what it is drawn on (its own panel, or the topmost panel
      // drawn before it that holds it; grey on grey reads about 1.2); over the 3D scene, a
      // shadow under it.
      const json* onImage = nullptr;
      for (auto& im : r["images"])
        if (!im["icon"].get<bool>() && im["node"].get<int>() <= l.node && im["alpha"].get<float>() >= 0.3f &&
            inside(Box::of(im["rect"]), l.drawn, 0.f) && (!onImage || im["node"].get<int>() > (*onImage)["node"].get<int>()))
          onImage = &im;
      if (onImage && (*onImage)["alpha"].get<float>() >= 0.5f) {
        EXPECT_GE(contrast(l.color, (*onImage)["color"]), 2.f) << l.path << " (" << l.text << ") is hard to read on " << (*onImage)["path"] << where;
      } else if (!onImage) {
        EXPECT_TRUE(l.shadow) << l.path << " (" << l.text << ") stands on the 3D scene without a shadow" << where;
      }
      // Clear of the buttons it is not on; a panel's title keeps a margin from them.
      const float gap = l.path.size() >= 6 && l.path.compare(l.path.size() - 6, 6, "/Title") == 0 ? 0.02f * std::min(sw, sh) : 0.f;
      const Box around{l.drawn.x - gap, l.drawn.y - gap, l.drawn.w + 2 * gap, l.drawn.h + 2 * gap};
      for (auto& b : r["buttons"]) {
        const std::string bp = b["path"];
        // A button drawn over the whole label (a lock over a level's tile) holds it.
        if (!b["interactable"].get<bool>() || b["node"].get<int>() <= floor || bp.rfind("AdNetworks/", 0) == 0 || under(l.path, bp) ||
            bp.rfind(v.layer, 0) != 0 || Box::of(b["rect"]).covers(sw, sh) || inside(Box::of(b["rect"]), l.drawn, 0.f))
          continue;
        EXPECT_FALSE(around.overlaps(Box::of(b["rect"]))) << l.path << " (" << l.text << ") " << (gap > 0 ? "crowds" : "runs into") << " the button " << bp << where;
      }
      for (const Label& o : labels) {
        if (&o >= &l) continue;
        EXPECT_FALSE(l.drawn.overlaps(o.drawn)) << l.path << " (" << l.text << ") overlaps " << o.path << " (" << o.text << ")" << where;
      }
      for (auto& im : r["images"]) {
        const std::string ip = im["path"];
        if (!im["icon"].get<bool>() || im["node"].get<int>() <= floor || ip.rfind(v.layer, 0) != 0 || under(l.path, ip)) continue;
        EXPECT_FALSE(l.drawn.overlaps(Box::of(im["rect"]))) << l.path << " (" << l.text << ") overlaps the icon " << ip << where;
      }
    }
  }
}

}  // namespace

// A screen size and a language (the settings row's value).
struct LayoutCase {
  int w, h, language;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.w << "x" << c.h << ", Language " << c.language; }

class MenuLayoutAds : public ::testing::TestWithParam<LayoutCase> {};

// No button the player can press and no label on screen lies under a shown ad unit, and every
// label is in its place (expectLabelsInPlace). What a full-screen panel hides (everything drawn
// under the topmost full-screen layer) is not on screen. One walk each way round.
TEST_P(MenuLayoutAds, NoShownAdUnitCoversAControlOrALabelAndEveryLabelFits) {
  const auto [w, h, language] = GetParam();
  const GameRun run = walk(w, h, language);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), adViews().size());
  const float sw = static_cast<float>(w), sh = static_cast<float>(h);
  for (size_t i = 0; i < adViews().size(); ++i) {
    const AdView& v = adViews()[i];
    const json& d = run.dumps[i];
    ASSERT_TRUE(d.contains("render")) << "no renderer";
    const json& r = d["render"];
    std::vector<std::string> shown;
    for (auto& [field, unit] : d["ads"]["units"].items())
      if (unit["visible"].get<bool>()) shown.push_back(field);
    EXPECT_EQ(shown, v.units) << v.name;
    std::vector<std::pair<std::string, Box>> ads;
    const int floor = floorOf(r, sw, sh);
    for (auto& b : r["blockers"]) {
      const std::string path = b["path"];
      if (path.rfind("AdNetworks/Banner", 0) == 0) ads.push_back({path, Box::of(b["rect"])});
    }
    EXPECT_EQ(ads.size(), v.units.size()) << v.name << ": every shown unit is drawn";
    auto onScreen = [&](const json& e) {
      const std::string path = e["path"];
      return path.rfind("AdNetworks/", 0) != 0 && e["node"].get<int>() > floor && path.rfind(v.layer, 0) == 0;
    };
    auto find = [&](const std::string& path) -> const json* {
      for (const char* kind : {"images", "buttons", "labels"})
        for (auto& e : r[kind])
          if (e["path"] == path) return &e;
      return nullptr;
    };
    const std::string where = std::string(": ") + v.name + " at " + std::to_string(w) + "x" + std::to_string(h);
    // Every control can be touched: about 7 mm on a phone, 1/12 of the short side.
    const float touch = std::min(sw, sh) / 12.f - 0.5f;
    for (auto& b : r["buttons"]) {
      const Box box = Box::of(b["rect"]);
      if (!b["interactable"].get<bool>() || !onScreen(b) || box.covers(sw, sh) || mendedLater(b["path"], v.name, w, h)) continue;
      EXPECT_GE(std::min(box.w, box.h), touch) << b["path"] << " is too small to touch" << where;
    }
    if (*v.card) {
      const json* card = find(v.card);
      ASSERT_NE(card, nullptr) << v.card << " is not on screen" << where;
      const Box c = Box::of((*card)["rect"]);
      auto inCard = [&](const Box& b) { return b.x >= c.x - 0.5f && b.y >= c.y - 0.5f && b.x + b.w <= c.x + c.w + 0.5f && b.y + b.h <= c.y + c.h + 0.5f; };
      // Everything of the panel the card is on, the card's own parts and its neighbours (a
      // promotion row) alike, but the panel's backdrop.
      const std::string cardPath = v.card, panel = cardPath.substr(0, cardPath.rfind('/'));
      for (const char* kind : {"images", "buttons", "labels"})
        for (auto& e : r[kind])
          if (const std::string ep = e["path"]; ep.rfind(panel + "/", 0) == 0 && ep != cardPath) {
            EXPECT_TRUE(inCard(Box::of(e.contains("textRect") ? e["textRect"] : e["rect"]))) << e["path"] << " sticks out of " << v.card << where;
          }
      for (const auto& [unit, box] : ads) {
        EXPECT_FALSE(box.overlaps(c)) << unit << " covers " << v.card << where;
        // Beside a rectangle ad in the bottom-left corner, the card is centred in the width
        // right of it.
        if (w > h && box.x < 1.f && box.h > 0.3f * sh) {
          const float free = (box.x + box.w + sw) / 2.f;
          EXPECT_NEAR(c.x + c.w / 2.f, free, 0.01f * sw) << v.card << " stands off centre beside " << unit << where;
        }
      }
    }
    for (const auto& [a, b] : v.apart) {
      const json *ea = find(a), *eb = find(b);
      if (!ea || !eb) {
        ADD_FAILURE() << (ea ? b : a) << " is not on screen" << where;
        continue;
      }
      EXPECT_FALSE(Box::of((*ea)["rect"]).overlaps(Box::of((*eb)["rect"]))) << a << " covers " << b << where;
    }
    for (const auto& [a, b] : v.aligned) {
      const json *ea = find(a), *eb = find(b);
      ASSERT_TRUE(ea && eb) << a << " or " << b << " is not on screen" << where;
      const Box ba = Box::of((*ea)["rect"]), bb = Box::of((*eb)["rect"]);
      EXPECT_NEAR(ba.x, bb.x, 1.f) << a << " and " << b << " do not line up" << where;
      EXPECT_NEAR(ba.w, bb.w, 1.f) << a << " and " << b << " differ in size" << where;
      EXPECT_NEAR(ba.h, bb.h, 1.f) << a << " and " << b << " differ in size" << where;
    }
    for (const auto& [unit, box] : ads) {
      // Nor any picture of the game's UI (a loading bar, a badge) but the full-width bands.
      for (auto& im : r["images"]) {
        const Box ib = Box::of(im["rect"]);
        if (!onScreen(im) || ib.w >= 0.9f * sw || ib.h >= 0.9f * sh || mendedLater(im["path"], v.name, w, h)) continue;
        EXPECT_FALSE(box.overlaps(ib)) << im["path"] << " under " << unit << where;
      }
      for (auto& b : r["buttons"]) {
        if (!b["interactable"].get<bool>() || !onScreen(b) || Box::of(b["rect"]).covers(sw, sh)) continue;
        EXPECT_FALSE(box.overlaps(Box::of(b["rect"]))) << b["path"] << " under " << unit << ": " << v.name << " at " << w << "x" << h;
      }
      for (auto& l : r["labels"]) {
        if (!onScreen(l)) continue;
        EXPECT_FALSE(box.overlaps(Box::of(l["rect"]))) << l["path"] << " (" << l["text"] << ") under " << unit << ": " << v.name
                                                       << " at " << w << "x" << h;
      }
    }
  }
  expectLabelsInPlace(run, w, h);
}

// Every language each way round: labels shrink or wrap to fit, never overflow or overlap.
std::vector<LayoutCase> layoutCases() {
  std::vector<LayoutCase> out;
  for (int language = 0; language <= static_cast<int>(patrol::locale::languages().size()); ++language) {
    if (language == 1) continue;  // English: the system's language in the tests
    out.push_back({640, 360, language});
    out.push_back({360, 640, language});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(MenuLayout, MenuLayoutAds, ::testing::ValuesIn(layoutCases()), [](const ::testing::TestParamInfo<LayoutCase>& i) {
  const std::string shape = i.param.w > i.param.h ? "Landscape" : "Portrait";
  return i.param.language == 0 ? shape : shape + "_" + patrol::locale::languages()[static_cast<size_t>(i.param.language - 1)].code;
});
