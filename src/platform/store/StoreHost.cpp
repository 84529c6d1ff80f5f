// The store's part of a running game: once a frame it lets the settings store try again to
// save what it could not, and while progress is not reaching the disk it keeps a small notice
// at the bottom of the screen (the top, where a banner takes the bottom) saying so and why.
// It also brings the window forward when a second copy of the game was refused on this data
// folder.
#include <nlohmann/json.hpp>

#include "platform/backend/Backend.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/store/DataFolderLock.h"
#include "platform/engine/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiLayout.h"

namespace patrol {

namespace {

class StoreStatus : public EngineSystem {
 public:
  explicit StoreStatus(Engine& e) : engine_(e) {}

  void afterFrame() override {
    engine_.store().retry();
    std::string reason = engine_.store().notSavingReason();
    if (reason.empty()) reason = backend::persistProblem();
    if (reason != shown_) show(reason);
    if (!reason.empty() && !engine_.headless && engine_.time().frameCount % 10 == 0) keepClearOfAds();
    if (DataFolderLock::takeRaiseRequest()) {
      engine_.log().info("another copy of the game was started on this data folder; bringing this one forward");
      backend::raiseWindow();
    }
  }

 private:
  void show(const std::string& reason) {
    shown_ = reason;
    if (!notice_.get()) {
      if (reason.empty()) return;
      build();
    }
    if (GameObject* o = notice_.get()) o->setActive(!reason.empty());
    // The details in brackets are for the log; the screen keeps to one short line.
    const std::string brief = reason.substr(0, reason.find(" ("));
    if (Text* t = text_.get()) t->text = "Progress is not being saved: " + brief;
  }

  // An ad unit is drawn above the game (a real network's is a view over the app): the notice
  // goes to the other edge of the screen when a banner covers it, and stays there.
  void keepClearOfAds() {
    GameObject* strip = strip_.get();
    auto* rt = strip ? strip->getComponent<RectTransform>() : nullptr;
    if (!rt) return;
    UiLayout layout;
    layout.build(engine_, engine_.screenWidth, engine_.screenHeight);
    const int me = layout.find(strip);
    if (me < 0) return;
    std::vector<std::pair<Vec2, Vec2>> ads;
    for (const UiNode& n : layout.nodes()) {
      GameObject* parent = n.object->parent();
      if (!n.hidden && parent && parent->name() == "AdNetworks" && n.object->name().rfind("Banner", 0) == 0)
        ads.emplace_back(n.screenMin, n.screenMax);
    }
    auto covered = [&](Vec2 lo, Vec2 hi) {
      for (auto& [a, b] : ads)
        if (lo.x < b.x && a.x < hi.x && lo.y < b.y && a.y < hi.y) return true;
      return false;
    };
    const UiNode& n = layout.nodes()[static_cast<size_t>(me)];
    if (!covered(n.screenMin, n.screenMax)) return;
    const bool atBottom = rt->anchorMin.y == 0.f;
    const float h = n.screenMax.y - n.screenMin.y, margin = kMargin * n.pxPerUnit;
    const float top = atBottom ? margin : static_cast<float>(engine_.screenHeight) - margin - h;
    if (covered(Vec2(n.screenMin.x, top), Vec2(n.screenMax.x, top + h))) return;
    place(rt, !atBottom);
  }

  static void place(RectTransform* r, bool bottom) {
    r->anchorMin = r->anchorMax = r->pivot = Vec2(0.5f, bottom ? 0.f : 1.f);
    r->anchoredPosition = Vec2(0.f, bottom ? kMargin : -kMargin);
  }

  // A thin strip at the bottom centre, above every scene's canvases, that takes no pointer input.
  void build() {
    GameObject* root = engine_.createObject("SaveNotice");
    auto* canvas = root->addComponent<Canvas>();
    canvas->sortOrder = 900;
    root->markDontDestroyOnLoad();
    GameObject* strip = engine_.createObject("Strip", root);
    auto* r = strip->addComponent<RectTransform>();
    place(r, true);
    r->sizeDelta = Vec2(760.f, 34.f);
    auto* img = strip->addComponent<Image>();
    img->color = Vec4(0.08f, 0.08f, 0.1f, 0.72f);
    img->cornerRadius = 12.f;
    GameObject* label = engine_.createObject("Text", strip);
    auto* lr = label->addComponent<RectTransform>();
    lr->anchorMin = Vec2(0.f, 0.f);
    lr->anchorMax = Vec2(1.f, 1.f);
    lr->sizeDelta = Vec2(-24.f, 0.f);
    auto* t = label->addComponent<Text>();
    t->fontSize = 22;
    t->bold = false;
    t->color = Vec4(1.f, 0.86f, 0.55f, 1.f);
    notice_.reset(root);
    strip_.reset(strip);
    text_.reset(t);
  }

  Engine& engine_;
  std::string shown_;
  static constexpr float kMargin = 4.f;  // reference pixels from the screen's edge
  Ref<GameObject> notice_, strip_;
  Ref<Text> text_;
};

std::unique_ptr<StoreStatus> g_status;

}  // namespace

}  // namespace patrol

PATROL_HOST_INIT(store) {
  using namespace patrol;
  Plugin p;
  p.name = "store";
  p.start = [](Engine& e, const HostOptions&) {
    g_status = std::make_unique<StoreStatus>(e);
    e.addSystem(g_status.get());
  };
  p.stop = [](Engine& e) {
    if (!g_status) return;
    e.removeSystem(g_status.get());
    g_status.reset();
  };
  Host::get().addPlugin(std::move(p));
  Host::get().addDumpMember("saving", [] {
    Engine* e = Engine::current();
    if (!e) return nlohmann::json();
    const std::string reason = e->store().notSavingReason();
    return nlohmann::json{{"saved", reason.empty()}, {"reason", reason}};
  });
}
