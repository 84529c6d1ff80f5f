// The store's part of a running game: once a frame it lets the settings store try again to
// save what it could not, and while progress is not reaching the disk it keeps a small notice
// at the top of the screen saying so and why. It also brings the window forward when a second
// copy of the game was refused on this data folder.
#include <SDL.h>

#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/store/DataFolderLock.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Ui.h"

namespace patrol {

namespace {

class StoreStatus : public EngineSystem {
 public:
  explicit StoreStatus(Engine& e) : engine_(e) {}

  void afterFrame() override {
    engine_.store().retry();
    const std::string reason = engine_.store().notSavingReason();
    if (reason != shown_) show(reason);
    if (DataFolderLock::takeRaiseRequest()) {
      engine_.log().info("another copy of the game was started on this data folder; bringing this one forward");
      if (SDL_WasInit(SDL_INIT_VIDEO))
        if (SDL_Window* w = SDL_GL_GetCurrentWindow()) {
          SDL_RestoreWindow(w);
          SDL_RaiseWindow(w);
        }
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

  // A thin strip at the top centre, above every scene's canvases, that takes no pointer input.
  void build() {
    GameObject* root = engine_.createObject("SaveNotice");
    auto* canvas = root->addComponent<Canvas>();
    canvas->sortOrder = 900;
    root->markDontDestroyOnLoad();
    GameObject* strip = engine_.createObject("Strip", root);
    auto* r = strip->addComponent<RectTransform>();
    r->anchorMin = r->anchorMax = r->pivot = Vec2(0.5f, 1.f);
    r->anchoredPosition = Vec2(0.f, -6.f);
    r->sizeDelta = Vec2(760.f, 40.f);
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
    text_.reset(t);
  }

  Engine& engine_;
  std::string shown_;
  Ref<GameObject> notice_;
  Ref<Text> text_;
};

std::unique_ptr<StoreStatus> g_status;

}  // namespace

}  // namespace patrol

PATROL_HOST_INIT(store) {
  using namespace patrol;
  Plugin p;
  p.name = "store";
  p.order = 50;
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
