#pragma once
// A course of the gameplay scene, from its compact description (written by
// tools/courses/build_courses.py into content/scenes/parts/courses.json):
//   - the centre line as a polyline (world metres; straight runs keep only their ends),
//   - the road pieces as distance ranges (gaps over water between them at jumps),
//   - the driving line (metres right of the centre) and target speeds (m/s) by distance,
//   - the features that give the course its look: obstacles, jumps, arches.
// Distance s along the course is the horizontal length of the centre line from its start.
//
// The first time the course becomes active (its level starts) it builds its heavy geometry
// as children of its object: the road ribbon with a triangle collider, the barriers (one
// static mesh with its collider), the scenery and the obstacles' looks as a few merged
// meshes, and solid colliders for barricades and parked cars. The zones the gameplay
// controller reacts to are authored objects beside it, not built here.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/FieldTraits.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace patrol {

// Bulk course data: read in full from the scene file, shown in the automation dump by its
// size only (the dump lists every component of the scene, the fifty courses included).
template <class T>
struct BulkList {
  std::vector<T> items;
  size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  const T& operator[](size_t i) const { return items[i]; }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
};
template <class T>
struct FieldTraits<BulkList<T>> {
  static void load(const json& j, LoadContext& ctx, BulkList<T>& out) { FieldTraits<std::vector<T>>::load(j, ctx, out.items); }
  static json dump(const BulkList<T>& v) { return json{{"count", v.items.size()}}; }
};

// One thing placed along the course. Distances are metres along the course, lat metres right
// of the centre line.
struct CourseFeature {
  std::string kind;  // "barricade", "parked", "traffic", "drop", "jump", "checkpoint", "finish"
  float s = 0.f;     // where it stands (jump: the foot of the kick ramp)
  float s0 = 0.f, s1 = 0.f;  // span (traffic lane, drop, jump: lip to far side of the gap)
  float lat = 0.f;
  float w = 0.f;     // barricade width; jump: gap length
  float h = 0.f;     // jump: height of the deck above the road before it
  float speed = 0.f;  // traffic: m/s; jump: the speed at the lip that clears the gap
  int side = 0;      // drop: +1 right, -1 left
};
void to_json(nlohmann::json& j, const CourseFeature& f);
void from_json(const nlohmann::json& j, CourseFeature& f);

// The par times of a course, seconds of game time from the start of driving to the finish:
// beating twoStar earns two stars, beating threeStar (the faster one) three. Written by the
// course tool from the autopilot's measured time with the most modest car; a course without
// them ("par" absent) has none and every finish earns one star.
struct CoursePar {
  float twoStar = 0.f, threeStar = 0.f;
  bool set() const { return twoStar > 0.f; }
  // Stars a finish in `seconds` earns: 1, 2 at or under twoStar, 3 at or under threeStar.
  int starsFor(float seconds) const;
};
// "par": [twoStarSeconds, threeStarSeconds], each 1 to 3600 s, three stars no slower than two.
template <>
struct FieldTraits<CoursePar> {
  static void load(const json& j, LoadContext& ctx, CoursePar& out);
  static json dump(const CoursePar& p) { return p.set() ? json::array({p.twoStar, p.threeStar}) : json(nullptr); }
};

class Course : public Component {
 public:
  int mode = 0, level = 0;
  std::string theme = "day";  // "day", "evening", "storm", "snow", "night"
  float width = 12.f;         // asphalt between the kerbs, metres
  BulkList<Vec3> points;     // centre line, world space
  BulkList<Vec2> sections;   // road pieces: [s0, s1]
  BulkList<Vec2> line;       // driving line: [s, lateral metres], straight between keys
  BulkList<Vec2> speed;      // target speed: [s, m/s], straight between keys
  BulkList<CourseFeature> features;
  CoursePar par;             // unset when the data has no "par"

  const CoursePar& parTimes() const { return par; }

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override { onDisable(); }
  // Game time, fixed step: the jump assist. While the driven vehicle flies over one of this
  // course's gaps and its landing deck, its pitch, roll and spin are eased towards level and
  // its fall is held to 3.5 m/s in the last metre, so it lands on its wheels.
  void fixedUpdate() override;

  // The course being played: the first active one in the scene, or null.
  static Course* active();

  // --- the path (valid once the course has woken; every query clamps s to the course)
  bool valid() const { return valid_; }
  float length() const { return cum_.empty() ? 0.f : cum_.back(); }
  Vec3 centreAt(float s) const;
  Vec3 forwardAt(float s) const;  // horizontal unit vector along the road
  Vec3 rightAt(float s) const;    // horizontal unit vector across the road, to the right
  float yawAt(float s) const;     // degrees, 0 along +Z, positive turning right
  Vec3 worldAt(float s, float lat, float up = 0.f) const;
  float lineAt(float s) const;
  float speedAt(float s) const;
  // Whether road lies under the centre line at s (false over the water of a jump).
  bool roadAt(float s) const;
  // Distance along the course of the centre-line point nearest to p (horizontally),
  // searching near `hint` first (the last answer for the same car).
  float project(const Vec3& p, float hint = -1.f) const;
  // Whether the course's geometry has been built.
  bool built() const { return built_; }
  // Where the finish arch stands (metres along the course); the course length when absent.
  float finishDistance() const;

 private:
  bool validate(std::string& why) const;
  void build();
  size_t segmentAt(float s) const;

  static inline std::vector<Course*> live_;  // enabled on an active object, in enabling order
  std::vector<float> cum_;  // horizontal distance of each point from the start
  float assistS_ = -1.f;    // where the jump assist last found the driven car
  bool valid_ = false, built_ = false;
};

// Reads a keyframed value ([s, v] pairs, sorted by s) at s, straight between keys.
float keyframeAt(const BulkList<Vec2>& keys, float s, float fallback);

}  // namespace patrol
