#include "platform/host/Host.h"

#include <algorithm>

namespace patrol {

Host& Host::get() {
  static Host h;
  return h;
}

void Host::addPlugin(Plugin p) {
  plugins_.push_back(std::move(p));
  std::stable_sort(plugins_.begin(), plugins_.end(), [](const Plugin& a, const Plugin& b) { return a.order < b.order; });
}

void Host::startPlugins(Engine& engine, const HostOptions& options) {
  for (auto& p : plugins_) {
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
