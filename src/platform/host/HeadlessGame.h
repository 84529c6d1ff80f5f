#pragma once
// The whole game in this process as `patrol --headless` sets it up (every plugin started, a
// settings store in memory, scenes from a content folder), for benchmarks and in-process tests
// that need the game's own systems without the executable.
#include <memory>
#include <string>

#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"

namespace patrol {

struct HeadlessGame {
  Engine engine;
  std::shared_ptr<SceneLoader> loader;

  explicit HeadlessGame(const std::string& contentDir);
  ~HeadlessGame();
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(1.0 / 60.0);
  }
};

}  // namespace patrol
