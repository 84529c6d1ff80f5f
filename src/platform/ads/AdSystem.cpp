/*
 * Drives the simulated ad networks from the engine's frame. Each advance passes the frame's
 * unscaled time to the shared AdWorld, each render syncs the views with it, and AdWorld also
 * decides whether the game is suspended. The one installed system lives in globals here; the
 * plugin at the end fills them at start and empties them at stop.
 */
#include "platform/ads/AdSystem.h"

#include <memory>

#include <CLI/CLI.hpp>

#include "platform/ads/AdOverlay.h"
#include "platform/ads/AdWorld.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"

namespace patrol::ads {

namespace {

class AdSystem : public EngineSystem {
 public:
  explicit AdSystem(Engine& e) : engine_(e) {}
  void advance() override {
    // While a full-screen ad covers the game, the back key is the ad's.
    if (AdWorld::get().fullScreenUp() && engine_.input().backDown()) views_.back();
    AdWorld::get().advance(engine_.time().unscaledDeltaTime);
  }
  void render() override { views_.sync(); }
  bool suspendsGame() const override { return AdWorld::get().fullScreenUp(); }
  void clear() { views_.clear(); }

 private:
  Engine& engine_;
  AdViews views_;
};

std::unique_ptr<AdSystem> g_system;
Engine* g_engine = nullptr;
std::string g_option = "auto";

}  // namespace

void install(Engine& e, const AdSettings& s) {
  // Uninstalling first makes a second install on the same engine replace the old system rather
  // than add another.
  uninstall(e);
  AdWorld::get().reset(s);
  g_system = std::make_unique<AdSystem>(e);
  g_engine = &e;
  e.addSystem(g_system.get());
}

void uninstall(Engine& e) {
  if (g_system && g_engine == &e) {
    // The engine was handed a raw pointer, so the system is unhooked before reset() destroys it.
    e.removeSystem(g_system.get());
    g_system->clear();
  }
  g_system.reset();
  g_engine = nullptr;
  AdWorld::get().stopThreads();
}

bool installed() { return g_system != nullptr; }

}  // namespace patrol::ads

using namespace patrol;

// The networks run in every mode, headless too: automation drives them (--ads manual).
PATROL_HOST_INIT(ads_networks) {
  Plugin p;
  p.name = "ads";
  p.options = [](CLI::App& cli) {
    cli.add_option("--ads", ads::g_option,
                   "Ad networks: auto (loads fill after a short delay), manual (the script drives them), "
                   "none (nothing fills) or a settings file");
  };
  p.start = [](Engine& e, const HostOptions& opt) {
    ads::AdSettings s = ads::parseAdSettings(ads::g_option);
    // Set after parsing, so whether there is a window decides this, not the settings.
    s.attended = opt.windowed();
    if (s.seed == 0) s.seed = opt.seed;
    ads::install(e, s);
  };
  p.stop = [](Engine& e) { ads::uninstall(e); };
  Host::get().addPlugin(std::move(p));
}
