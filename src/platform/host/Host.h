#pragma once
// Process-level extension points. Platform backends and game modules register here at
// static-initialisation time, so the host (main, the automation driver) needs no edits when
// a module is added:
//   - plugins: command-line options, start-up after the engine exists, shutdown. The order
//     they start in is one list, Host::startOrder() in Host.cpp: a new plugin adds its name there;
//   - driver commands ("ad ...", "autopilot ...") and dump members ("ads", "vehicle");
//   - the screenshot hook of the renderer.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace CLI {
class App;
}

namespace patrol {

class Engine;

struct HostOptions {
  bool headless = false;   // no window, GL or audio device
  bool offscreen = false;  // GL without a display (SDL offscreen driver)
  bool windowed() const { return !headless && !offscreen; }
  std::string dataDir;
  std::string contentDir;
  std::uint64_t seed = 1;
  std::string scene = "Splash";
  std::string script;  // "" none, "-" stdin
  bool verbose = false;
  int width = 1280, height = 720;
};

struct Plugin {
  std::string name;  // its place in the start-up sequence: Host::startOrder()
  std::function<void(CLI::App&)> options;
  std::function<void(Engine&, const HostOptions&)> start;
  std::function<void(Engine&)> stop;
};

// A driver command: the words after the command name; returns "" or an error message.
using DriverCommand = std::function<std::string(const std::vector<std::string>& args)>;

class Host {
 public:
  static Host& get();
  void addPlugin(Plugin p);
  void addCommand(const std::string& name, DriverCommand fn);
  // A dump member; a null result leaves the member out.
  void addDumpMember(const std::string& name, std::function<nlohmann::json()> fn);
  void setScreenshot(std::function<std::string(const std::string& file)> fn) { screenshot_ = std::move(fn); }

  // The start-up sequence, first to last (shutdown runs it backwards): every plugin's name.
  static const std::vector<std::string>& startOrder();
  // The registered plugins in start-up order. Throws std::logic_error naming a plugin that is
  // not in startOrder() (a name there that no linked module registers is passed over).
  std::vector<Plugin>& plugins();
  // Starts every plugin in order. A start that throws ends it there (the exception goes on);
  // stopPlugins() then stops, in reverse order, those that had started.
  void startPlugins(Engine& engine, const HostOptions& options);
  void stopPlugins(Engine& engine);
  const DriverCommand* command(const std::string& name) const;
  const std::vector<std::pair<std::string, std::function<nlohmann::json()>>>& dumpMembers() const { return dump_; }
  const std::function<std::string(const std::string&)>& screenshot() const { return screenshot_; }

 private:
  std::vector<Plugin> plugins_;
  bool ordered_ = false;
  std::vector<Plugin*> started_;
  std::map<std::string, DriverCommand> commands_;
  std::vector<std::pair<std::string, std::function<nlohmann::json()>>> dump_;
  std::function<std::string(const std::string&)> screenshot_;
};

// Registers at static-init time, in a .cpp of the module:
//   PATROL_HOST_INIT(render) { Host::get().addPlugin(...); Host::get().addCommand(...); }
#define PATROL_HOST_INIT(tag)                                                    \
  static void patrolHostInit_##tag();                                            \
  [[maybe_unused]] static const bool patrolHostInitDone_##tag = (patrolHostInit_##tag(), true); \
  static void patrolHostInit_##tag()

}  // namespace patrol
