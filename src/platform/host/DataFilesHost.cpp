// The data folder's own files (the key bindings, the ghosts) in a running game: at start the
// temporaries a killed run left behind are removed; each frame the writes that met a passing
// fault (a full disk, a read-only folder) are tried again, about once a second, and the game's
// end tries each once more and names in the log what could not be saved.
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/os/DataFile.h"

namespace patrol {

namespace {

std::string nameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

void report(Engine& e, const std::vector<os::KeptResult>& results) {
  for (const os::KeptResult& r : results) {
    if (r.written)
      e.log().info(nameOf(r.path) + " saved (it could not be written before)");
    else
      e.log().warning(nameOf(r.path) + " not saved: " + r.why);
  }
}

class KeptWrites : public EngineSystem {
 public:
  explicit KeptWrites(Engine& e) : engine_(e) {}
  void advance() override {
    if (os::keptCount() > 0) report(engine_, os::retryKept());
  }

 private:
  Engine& engine_;
};

std::unique_ptr<KeptWrites> g_kept;

}  // namespace

PATROL_HOST_INIT(datafiles) {
  Plugin p;
  p.name = "datafiles";
  p.start = [](Engine& e, const HostOptions&) {
    if (!e.dataDir.empty())
      for (const std::string& name : os::removeLeftTemporaries(e.dataDir))
        e.log().info("removed " + name + ", left by a run that ended while writing it");
    g_kept = std::make_unique<KeptWrites>(e);
    e.addSystem(g_kept.get());
  };
  p.stop = [](Engine& e) {
    report(e, os::retryKept(true));
    if (!g_kept) return;
    e.removeSystem(g_kept.get());
    g_kept.reset();
  };
  Host::get().addPlugin(std::move(p));
}

}  // namespace patrol
