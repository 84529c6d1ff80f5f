// Any bytes as the vehicle table, used the ways the game uses it (see VehicleTableInput.h):
// every problem the vehicle code reports names the file, scenes that take values from the table
// fail with a ContentError or load, every row drives; nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "VehicleTableInput.h"
#include "platform/physics/PhysicsWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace patrol;
  static const fuzzing::VehicleTableInput input(PATROL_CONTENT_DIR);
  static Engine* engine = [] {
    auto* e = new Engine();
    e->log().setEcho(std::getenv("PATROL_FUZZ_ECHO") != nullptr);  // the log, when replaying one input
    e->contentDir = input.contentDir();
    PhysicsWorld::install(*e);
    return e;
  }();
  const fuzzing::VehicleTableRun run = input.run(*engine, data, size);
  for (const std::string& line : run.problems)
    if (line.rfind(run.file + ": ", 0) != 0) {
      std::fprintf(stderr, "a vehicle table problem does not name the file: %s\n", line.c_str());
      std::abort();
    }
  return 0;
}
