// Any bytes as an automation script against a small live scene: commands run or fail with a
// message, never crash. Frames are capped so a huge "frames" count ends quickly.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "app/Driver.h"
#include "platform/content/FieldTraits.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "state/Handover.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace patrol;
  static Engine* engine = [] {
    auto* e = new Engine();
    e->log().setEcho(false);
    return e;
  }();
  static SceneLoader loader(PATROL_CONTENT_DIR);
  engine->setSceneFactory([](const std::string& n) { return loader.load(n); });
  try {
    engine->setScene(loader.load("Splash"));
  } catch (...) {
    return 0;
  }
  int frames = 0;
  Driver driver(*engine, [&] {
    if (++frames < 600) engine->runFrame(1.0 / 60.0);
    else engine->requestQuit();
  });
  std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::ostringstream sink;
  auto* old = std::cout.rdbuf(sink.rdbuf());
  driver.run(in);
  std::cout.rdbuf(old);
  resetHandover();
  engine->log().clear();
  return 0;
}
