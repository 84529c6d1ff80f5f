// Any bytes as a scene file: the loader either builds a scene or throws a ContentError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/content/FieldTraits.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"

// Parses the input as JSON, loads it as a scene and runs three frames, on one engine kept across
// calls.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace patrol;
  static Engine* engine = [] {
    auto* e = new Engine();
    e->log().setEcho(false);
    return e;
  }();
  // With exceptions off, malformed JSON comes back as a discarded value, which matters because
  // this call sits outside the try.
  const json doc = json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return 0;
  SceneLoader loader(PATROL_CONTENT_DIR);
  try {
    auto scene = loader.loadJson(doc, "fuzz.json", "Fuzz");
    engine->setScene(std::move(scene));
    for (int i = 0; i < 3; ++i) engine->runFrame(1.0 / 60.0);
    engine->setScene(std::make_unique<Scene>("Empty"));
  } catch (const ContentError&) {
  }
  // Reached after a refused scene too, so messages don't pile up across inputs.
  engine->log().clear();
  return 0;
}
