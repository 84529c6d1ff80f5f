#pragma once
// One input of the course fuzzer (fuzz_course.cpp), also replayed by the test suite for the
// inputs kept in fuzz/regressions/ ("course-*").
//
// The bytes are course descriptions, in either of two shapes:
//   - a part file like scenes/parts/courses.json: {"objects": [level roots with a "Road" object
//     carrying a Course, its zones, markers, traffic and weather dressing]};
//   - the fields of one Course component ({"points": ..., "features": ...}), placed on the
//     "Road" of a level root with a weather dressing beside it.
// The loader either builds the objects or throws a ContentError. Every object is then switched
// on, as the gameplay controller switches a level on: each course checks its data (a bad course
// logs one error naming the object and the field and stays unbuilt) and builds its road, barriers
// and solids with their colliders, and, when the engine is not headless, the scenery a drawn run
// shows (no renderer is needed: nothing draws). A few frames run with physics, traffic and the
// jump assist.
//
// Only the component types a course file holds are taken; other inputs are skipped, so findings
// stay about courses.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/Course.h"
#include "platform/content/FieldTraits.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace patrol::fuzzing {

struct CourseRun {
  bool taken = false;            // JSON of course types only
  std::string contentError;      // the loader's error, if it refused the file
  int built = 0;                 // courses that built their geometry
  std::vector<std::string> log;  // what the game logged (course errors among it)
};

namespace detail {

inline bool onlyCourseTypes(const json& j, int depth = 0) {
  static const char* const kTypes[] = {"Course",       "CourseDressing", "CourseTraffic", "CourseCameraZone", "Checkpoint",
                                       "MeshRenderer", "BoxCollider",    "MeshCollider",  "Rigidbody",        "ParticleSystem"};
  if (depth > 64) return false;
  if (j.is_object()) {
    for (auto& [k, v] : j.items()) {
      if (k == "type" && v.is_string()) {
        bool known = false;
        for (const char* t : kTypes) known = known || v.get_ref<const std::string&>() == t;
        if (!known) return false;
      }
      if (!onlyCourseTypes(v, depth + 1)) return false;
    }
  } else if (j.is_array()) {
    for (auto& v : j)
      if (!onlyCourseTypes(v, depth + 1)) return false;
  }
  return true;
}

// One Course component's fields on the "Road" of a switched-off level root, as the course tool
// writes them.
inline json levelAround(const json& course) {
  json comp = course;
  comp["type"] = "Course";
  const std::string style =
      course.contains("theme") && course["theme"].is_string() ? course["theme"].get<std::string>() : "storm";
  json environment = {
      {"name", "Environment"}, {"active", false}, {"components", json::array({{{"type", "CourseDressing"}, {"style", style}}})}};
  json start = {{"name", "VehicleStart"}, {"position", {0.0, 0.6, 10.0}}};
  json road = {{"name", "Road"}, {"components", json::array({comp})}};
  json level = {{"name", "Mode1Level1"}, {"active", false}, {"children", json::array({environment, start, road})}};
  return {{"objects", json::array({{{"name", "Courses"}, {"children", json::array({level})}}})}};
}

inline void switchOnAll(GameObject* o) {
  o->setActive(true);
  // by index: a course that wakes adds the children it builds
  for (size_t i = 0; i < o->children().size(); ++i) switchOnAll(o->children()[i].get());
}

}  // namespace detail

// `engine` is the current engine, with the physics world installed.
inline CourseRun runCourseInput(Engine& engine, const std::uint8_t* data, std::size_t size) {
  CourseRun out;
  json doc = json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !detail::onlyCourseTypes(doc)) return out;
  out.taken = true;
  if (!doc.contains("objects")) doc = detail::levelAround(doc);
  SceneLoader loader(engine.contentDir);
  try {
    engine.setScene(loader.loadJson(doc, "scenes/parts/courses.json", "Courses"));
    for (size_t i = 0; i < engine.activeScene()->roots().size(); ++i) detail::switchOnAll(engine.activeScene()->roots()[i].get());
    for (int i = 0; i < 4; ++i) engine.runFrame(1.0 / 30.0);
    engine.forEachObject([&](GameObject* o) {
      if (Course* c = o->getComponent<Course>(); c && c->built()) ++out.built;
    });
  } catch (const ContentError& e) {
    out.contentError = e.what();
  }
  engine.setScene(std::make_unique<Scene>("Empty"));
  engine.runFrame(1.0 / 60.0);
  out.log = engine.log().all();
  engine.log().clear();
  return out;
}

}  // namespace patrol::fuzzing
