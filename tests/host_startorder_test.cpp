// The start-up sequence: plugins start in the host's one list of names whatever order their
// modules registered in, stop in reverse, and a plugin the list does not name stops the start.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/host/Host.h"

using namespace patrol;

namespace {

// Both callbacks run after this function has returned, so they keep their own copy of the name.
// The log is held by reference and must outlive every start and stop call.
Plugin recording(const std::string& name, std::vector<std::string>& log) {
  Plugin p;
  p.name = name;
  p.start = [name, &log](Engine&, const HostOptions&) { log.push_back("start " + name); };
  p.stop = [name, &log](Engine&) { log.push_back("stop " + name); };
  return p;
}

}  // namespace

TEST(HostStartOrder, PluginsStartInTheListedOrderAndStopInReverse) {
  std::vector<std::string> log;
  Host host;
  // Registered in neither the expected order nor its reverse, so a host that merely followed
  // registration, forwards or backwards, would fail the comparison below.
  for (const char* name : {"autopilot", "store", "video", "render"}) host.addPlugin(recording(name, log));
  Engine engine;
  engine.headless = true;
  host.startPlugins(engine, HostOptions{});
  host.stopPlugins(engine);
  EXPECT_EQ(log, (std::vector<std::string>{"start video", "start render", "start store", "start autopilot", "stop autopilot",
                                           "stop store", "stop render", "stop video"}));
}

TEST(HostStartOrder, APluginMissingFromTheListIsRefusedByName) {
  std::vector<std::string> log;
  Host host;
  // A listed plugin goes in first on purpose: if the host checked names while starting, "start
  // video" would already be in the log when "teleporter" is refused, and the final check for an
  // empty log would fail.
  host.addPlugin(recording("video", log));
  host.addPlugin(recording("teleporter", log));
  Engine engine;
  engine.headless = true;
  try {
    host.startPlugins(engine, HostOptions{});
    FAIL() << "started with an unlisted plugin";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("'teleporter'"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(log.empty()) << "nothing starts when the sequence is wrong";
}

TEST(HostStartOrder, EveryPluginOfTheGameHasItsPlace) {
  std::vector<std::string> names;
  for (const Plugin& p : Host::get().plugins()) names.push_back(p.name);
  // Vectors compare by position and length, so a missing, extra, doubled or misplaced name fails
  // here.
  EXPECT_EQ(names, Host::startOrder()) << "each listed step is registered by a module linked into the game";
}
