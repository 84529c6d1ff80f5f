#include "platform/host/Host.h"

#include <algorithm>
#include <stdexcept>

// A Debug build is the one whose asserts run (the sanitizer build and the one-definition
// check are Debug builds): one that compiled them out would pass without them, unseen.
#if defined(PATROL_DEBUG_BUILD) && defined(NDEBUG)
#error "a Debug build keeps its asserts: NDEBUG is defined"
#endif

namespace patrol {

Host& Host::get() {
  static Host h;
  return h;
}

// The game's start-up sequence. Each name is a plugin registered by its module (PATROL_HOST_INIT
// in that module's .cpp); they start in this order once the engine and the scene loader exist,
// and stop in the reverse order. Command-line options are offered in it too. The window comes
// first and alone: the player sees the game's first picture while everything else starts.
const std::vector<std::string>& Host::startOrder() {
  static const std::vector<std::string> order = {
      "window",         // platform/render/Presentation: window, GL context and the first picture
      "video",          // platform/video: opens the video libraries in the background
      "settings",       // app: the settings store and the analytics file; every later step may read settings
      "datafiles",      // platform/host/DataFilesHost: left temporaries removed, failed writes retried
      "input",          // platform/host/InputHost: the key bindings, which the device layers read
      "locale",         // platform/locale: the language in force, from the saved choice or the system
      "render",         // platform/render/Presentation: the renderer and the input devices
      "physics",        // platform/physics: the physics world
      "audio",          // platform/audio: the sound device
      "analytics",      // platform/analytics
      "ads",            // platform/ads: the ad networks
      "store",          // platform/store: the store's status stage
      "vehicle-input",  // platform/vehicle: touch driving; its input poll runs after the devices'
      "promotions",     // menus/Promotions: the promotion catalogue
      "autopilot",      // gameplay/Autopilot: after the input devices, so its axes have the last word
  };
  return order;
}

void Host::addPlugin(Plugin p) {
  plugins_.push_back(std::move(p));
  ordered_ = false;
}

std::vector<Plugin>& Host::plugins() {
  if (ordered_) return plugins_;
  const auto& order = startOrder();
  auto place = [&order](const Plugin& p) {
    auto it = std::find(order.begin(), order.end(), p.name);
    if (it == order.end())
      throw std::logic_error("plugin '" + p.name + "' has no place in the start-up sequence (Host::startOrder)");
    return it - order.begin();
  };
  for (const Plugin& p : plugins_) (void)place(p);
  std::stable_sort(plugins_.begin(), plugins_.end(), [&](const Plugin& a, const Plugin& b) { return place(a) < place(b); });
  ordered_ = true;
  return plugins_;
}

void Host::startPlugins(Engine& engine, const HostOptions& options) {
  for (auto& p : plugins()) {
    if (p.start) p.start(engine, options);
    started_.push_back(&p);
  }
}

void Host::stopPlugins(Engine& engine) {
  for (auto it = started_.rbegin(); it != started_.rend(); ++it)
    if ((*it)->stop) (*it)->stop(engine);
  started_.clear();
}

void Host::addCommand(const std::string& name, DriverCommand fn) { commands_[name] = std::move(fn); }

void Host::addDumpMember(const std::string& name, std::function<nlohmann::json()> fn) { dump_.emplace_back(name, std::move(fn)); }

const DriverCommand* Host::command(const std::string& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

}  // namespace patrol
