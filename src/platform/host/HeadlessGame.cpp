/*
 * Gives the engine its store and scene factory before the plugins start, and stops them while the
 * engine still exists.
 */
#include "platform/host/HeadlessGame.h"

#include "platform/host/Host.h"
#include "platform/engine/SettingsStore.h"

namespace patrol {

HeadlessGame::HeadlessGame(const std::string& contentDir) {
  engine.headless = true;
  engine.log().setEcho(false);
  engine.contentDir = contentDir;
  engine.setStore(std::make_unique<MemoryStore>());
  loader = std::make_shared<SceneLoader>(engine.contentDir);
  // The lambda holds its own shared pointer, so the loader lives as long as the factory.
  engine.setSceneFactory([l = loader](const std::string& n) { return l->load(n); });
  HostOptions opt;
  opt.headless = true;
  opt.contentDir = engine.contentDir;
  Host::get().startPlugins(engine, opt);
}

HeadlessGame::~HeadlessGame() { Host::get().stopPlugins(engine); }

}  // namespace patrol
