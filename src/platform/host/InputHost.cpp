// The player's key bindings for every run: input.json in the data folder is read at start-up
// into Input, so the keyboard, the gamepad and the driver's `input key:NAME` all drive through
// the same bindings, in a window and headless. A run with a window (or --offscreen) writes
// the defaults to a missing file so it can be edited; a headless run reads the file but never
// writes one.
//
//   command "bind AXIS+|AXIS-|ACTION KEY": the one key that drives that direction or action, saved
//   in the file.
#include <filesystem>

#include "platform/engine/Engine.h"
#include "platform/engine/InputBindings.h"
#include "platform/host/Host.h"
#include "platform/os/DataFile.h"

namespace patrol {

namespace {

std::string g_bindingsFile;

std::string bind(const std::vector<std::string>& args) {
  if (args.size() != 2) return "bind needs AXIS+ or AXIS- and a key name (bind Horizontal+ l)";
  Engine* e = Engine::current();
  if (!e || g_bindingsFile.empty()) return "bind: the game has not started";
  std::string key = args[1];
  if (key.size() >= 2 && key.front() == '"' && key.back() == '"') key = key.substr(1, key.size() - 2);
  InputBindings& b = e->input().bindings();
  if (!b.rebind(args[0], key)) return "bind: no axis direction or action '" + args[0] + "' (Horizontal+, Vertical-, Boost, ...)";
  std::string why;
  if (b.save(g_bindingsFile, &why)) return {};
  if (!os::isKept(g_bindingsFile)) return "bind: cannot write " + g_bindingsFile + ": " + why;
  e->log().warning("input.json not saved yet: " + why + "; it is tried again");
  return {};
}

}  // namespace

const std::string& bindingsFile() { return g_bindingsFile; }

bool InputBindings::saveToGame() const { return !g_bindingsFile.empty() && save(g_bindingsFile); }

PATROL_HOST_INIT(input) {
  Plugin p;
  p.name = "input";
  p.start = [](Engine& e, const HostOptions& opt) {
    g_bindingsFile = e.dataDir + "/input.json";
    std::error_code ec;
    if (!opt.headless || std::filesystem::exists(g_bindingsFile, ec))
      e.input().setBindings(InputBindings::load(g_bindingsFile, e.log()));
  };
  p.stop = [](Engine& e) {
    e.input().setBindings(InputBindings::defaults());
    g_bindingsFile.clear();
  };
  Host::get().addPlugin(std::move(p));
  Host::get().addCommand("bind", bind);
}

}  // namespace patrol
