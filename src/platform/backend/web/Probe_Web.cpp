// What tests of the browser version read while the game is played by real touches, with no
// script to dump for them (called from the page between frames):
//   Module.patrolProbe()       the state as the dump's members give it, with the active scene
//   Module.patrolScreenshot()  the game's own picture of now, as PNG bytes (null without one)
//   Module.patrolReadFile(p)   a file of the page's file system as bytes (null when missing)
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/host/Host.h"

namespace {

constexpr const char* kShotFile = "/tmp/patrol-probe.png";

EM_JS(void, installProbe, (), {
  Module.patrolProbe = function () { return JSON.parse(UTF8ToString(_patrol_probe())); };
  Module.patrolReadFile = function (path) {
    try { return FS.readFile(path); } catch (e) { return null; }
  };
  Module.patrolScreenshot = function () {
    var why = UTF8ToString(_patrol_probe_screenshot());
    return why ? null : Module.patrolReadFile('/tmp/patrol-probe.png');
  };
});

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* patrol_probe() {
  static std::string text;
  nlohmann::json j = nlohmann::json::object();
  const patrol::Engine* e = patrol::Engine::current();
  j["scene"] = e ? e->activeSceneName() : std::string();
  for (const auto& [name, member] : patrol::Host::get().dumpMembers())
    if (nlohmann::json v = member(); !v.is_null()) j[name] = std::move(v);
  text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return text.c_str();
}

// "" once the picture is in kShotFile, else why not.
EMSCRIPTEN_KEEPALIVE const char* patrol_probe_screenshot() {
  static std::string why;
  const auto& shot = patrol::Host::get().screenshot();
  why = shot ? shot(kShotFile) : std::string("no renderer");
  return why.c_str();
}

}  // extern "C"

namespace patrol {

PATROL_HOST_INIT(probe) { installProbe(); }

}  // namespace patrol
