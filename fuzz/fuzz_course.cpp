// Any bytes as course descriptions, switched on and built as a drawn run builds them (see
// CourseInput.h): the loader refuses a bad file with a ContentError, a bad course logs its
// error and stays unbuilt, nothing crashes, hangs or grows without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CourseInput.h"
#include "platform/physics/PhysicsWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace patrol;
  static Engine* engine = [] {
    auto* e = new Engine();
    e->log().setEcho(std::getenv("PATROL_FUZZ_ECHO") != nullptr);  // the log, when replaying one input
    e->contentDir = PATROL_CONTENT_DIR;
    e->headless = false;  // build what a drawn run shows too (there is no renderer: nothing draws)
    PhysicsWorld::install(*e);
    return e;
  }();
  fuzzing::runCourseInput(*engine, data, size);
  return 0;
}
