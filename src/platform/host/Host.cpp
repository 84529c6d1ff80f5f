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

void Host::addCommand(const std::string& name, DriverCommand fn) { commands_[name] = std::move(fn); }

void Host::addDumpMember(const std::string& name, std::function<nlohmann::json()> fn) { dump_.emplace_back(name, std::move(fn)); }

const DriverCommand* Host::command(const std::string& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

}  // namespace patrol
