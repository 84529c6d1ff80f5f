// The course: its path queries, the check of its data and its registration. The geometry it
// builds when first activated is in Course_Build.cpp.
#include "gameplay/Course.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/Vehicle.h"

namespace patrol {

// Every key is written whatever the kind, zeros included, under the names from_json reads, so a
// feature written here loads back with the same values.
void to_json(nlohmann::json& j, const CourseFeature& f) {
  j = {{"kind", f.kind}, {"s", f.s}, {"s0", f.s0}, {"s1", f.s1}, {"lat", f.lat},
       {"w", f.w}, {"h", f.h}, {"speed", f.speed}, {"side", f.side}};
}

namespace {
// Course::validate compares these exactly, case included. fixedUpdate, finishDistance and the
// scenery's freeSpot test for "jump", "finish" and "drop" by literal, so a renamed kind has to
// change there too.
const char* const kFeatureKinds[] = {"barricade", "parked", "traffic", "drop", "jump", "checkpoint", "finish"};
// What a course may ask of its build: the ribbon, barriers and scenery grow with the length, the
// looks of a drop or jump with its span. The longest course is under 3 km with 31 features.
constexpr size_t kMaxPoints = 10000;
// The error text divides this by 1000 and cuts it to a whole number, so keep it a multiple of
// 1000.
constexpr float kMaxLength = 20000.f;  // metres
constexpr size_t kMaxFeatures = 256;
constexpr float kMaxSpan = 500.f;  // metres, s0 to s1 of a drop, jump or traffic lane
}

// Numbers are taken only where they fit their field: converting a double that does not fit an
// int or a float is undefined. A refusal names the key; the loader adds the file and the field.
void from_json(const nlohmann::json& j, CourseFeature& f) {
  f.kind = j.at("kind").get<std::string>();  // an unknown kind is refused by Course::validate
  auto num = [&](const char* key, float& out) {
    if (!j.contains(key)) return;
    const nlohmann::json& v = j.at(key);
    if (!v.is_number()) throw std::invalid_argument(std::string(key) + ": expected a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max())
      throw std::out_of_range(std::string(key) + ": the number is out of range");
    out = static_cast<float>(d);
  };
  auto whole = [&](const char* key, int& out) {
    if (!j.contains(key)) return;
    const nlohmann::json& v = j.at(key);
    const double d = v.is_number() ? v.get<double>() : 0.5;
    if (!(std::floor(d) == d && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
      throw std::out_of_range(std::string(key) + ": expected a whole number from " + std::to_string(std::numeric_limits<int>::min()) +
                              " to " + std::to_string(std::numeric_limits<int>::max()));
    out = static_cast<int>(d);
  };
  num("s", f.s);
  num("s0", f.s0);
  num("s1", f.s1);
  num("lat", f.lat);
  num("w", f.w);
  num("h", f.h);
  num("speed", f.speed);
  whole("side", f.side);
}

// Unset par times and a time that is not finite both earn the single star. With par 60 and 50, 50
// s earns three stars, 55 s and 60 s two, and 61 s one. The faster limit has to be tested first,
// since a time under it is under the other as well.
int CoursePar::starsFor(float seconds) const {
  if (!set() || !std::isfinite(seconds)) return 1;
  if (seconds <= threeStar) return 3;
  return seconds <= twoStar ? 2 : 1;
}

// Null is what dump writes for an unset par, so loading it resets both times instead of failing.
void FieldTraits<CoursePar>::load(const json& j, LoadContext& ctx, CoursePar& out) {
  if (j.is_null()) {
    out = CoursePar{};
    return;
  }
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    ctx.fail("expected [twoStarSeconds, threeStarSeconds], two numbers");
  const double two = j[0].get<double>(), three = j[1].get<double>();
  // The lower bound of 1 s also keeps every loaded par "set", because set() only looks for twoStar
  // above zero.
  auto usable = [](double t) { return std::isfinite(t) && t >= 1.0 && t <= 3600.0; };
  if (!usable(two) || !usable(three)) ctx.fail("par times must be 1 to 3600 seconds");
  if (three > two) ctx.fail("the three-star time must not be slower than the two-star time");
  out.twoStar = static_cast<float>(two);
  out.threeStar = static_cast<float>(three);
}

// Outside the keys the nearest end value holds; the fallback counts only when there are no keys at
// all. Keys (0, 10) and (100, 20) give 12.5 at s = 25, 10 at s = -5 and 20 at s = 300.
float keyframeAt(const BulkList<Vec2>& keys, float s, float fallback) {
  if (keys.empty()) return fallback;
  if (s <= keys.items.front().x) return keys.items.front().y;
  if (s >= keys.items.back().x) return keys.items.back().y;
  // The returns above leave s strictly between the first and last key, so a key beyond s exists
  // and so does the one before it. Where two keys share a distance, s exactly on it takes the
  // later one, which allows a step in the curve.
  auto it = std::upper_bound(keys.begin(), keys.end(), s, [](float v, const Vec2& k) { return v < k.x; });
  const Vec2& b = *it;
  const Vec2& a = *(it - 1);
  const float span = b.x - a.x;
  return span <= 0.f ? b.y : a.y + (b.y - a.y) * (s - a.x) / span;
}

// ------------------------------------------------------------------ data check

bool Course::validate(std::string& why) const {
  // The checks stop at the first problem. The text starts with the field's name because awake puts
  // "Course." in front of it. The order matters: the range for features further down needs the
  // length summed here.
  if (points.size() < 2) {
    why = "points: a course needs at least two centre-line points";
    return false;
  }
  if (points.size() > kMaxPoints) {
    why = "points: more than " + std::to_string(kMaxPoints) + " centre-line points";
    return false;
  }
  // Measured horizontally like cum_, so the limits apply to the same distance s that the queries
  // use. It is summed in double to keep rounding small over thousands of points.
  double length = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec3& p = points[i];
    // The finite tests are needed beside the limits: a NaN compares false with everything and
    // would pass the "greater than" tests.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || std::abs(p.x) > 1e5f || std::abs(p.z) > 1e5f ||
        std::abs(p.y) > 1e4f) {
      why = "points[" + std::to_string(i) + "]: not a usable position";
      return false;
    }
    if (i > 0) length += std::hypot(double(p.x) - points[i - 1].x, double(p.z) - points[i - 1].z);
  }
  if (length > kMaxLength) {
    why = "points: the centre line is longer than " + std::to_string(static_cast<int>(kMaxLength / 1000.f)) + " km";
    return false;
  }
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(width >= 4.f && width <= 40.f)) {
    why = "width: must be 4 to 40 metres";
    return false;
  }
  auto sorted = [](const BulkList<Vec2>& keys) {
    // Equal distances are allowed. The negated comparison turns NaN away, but infinity can be in
    // order and a single key is never compared, hence the second loop.
    for (size_t i = 1; i < keys.size(); ++i)
      if (!(keys[i].x >= keys[i - 1].x)) return false;
    for (auto& k : keys)
      if (!std::isfinite(k.x) || !std::isfinite(k.y)) return false;
    return true;
  };
  if (!sorted(line)) {
    why = "line: keys must be finite and sorted by distance";
    return false;
  }
  if (!sorted(speed)) {
    why = "speed: keys must be finite and sorted by distance";
    return false;
  }
  for (size_t i = 0; i < sections.size(); ++i) {
    // An empty piece such as [10, 10] is refused, while pieces that touch, [0, 100] and [100,
    // 200], pass the test below.
    if (!(sections[i].x < sections[i].y) || !std::isfinite(sections[i].x) || !std::isfinite(sections[i].y)) {
      why = "sections[" + std::to_string(i) + "]: needs a start before its end";
      return false;
    }
    // Each piece is a ribbon of its own: pieces that overlapped would lay road on road.
    if (i > 0 && sections[i].x < sections[i - 1].y) {
      why = "sections[" + std::to_string(i) + "]: starts before the piece before it ends";
      return false;
    }
  }
  if (features.size() > kMaxFeatures) {
    why = "features: more than " + std::to_string(kMaxFeatures);
    return false;
  }
  // Distances along the course: on it, give or take the lead-in a feature may look back over.
  const float lo = -100.f, hi = static_cast<float>(length) + 100.f;
  auto along = [&](float s) { return s >= lo && s <= hi; };
  for (size_t i = 0; i < features.size(); ++i) {
    const CourseFeature& f = features[i];
    if (std::none_of(std::begin(kFeatureKinds), std::end(kFeatureKinds), [&](const char* k) { return f.kind == k; })) {
      why = "features[" + std::to_string(i) + "]: unknown kind '" + f.kind + "'";
      return false;
    }
    if (!std::isfinite(f.s) || !std::isfinite(f.s0) || !std::isfinite(f.s1) || !std::isfinite(f.lat) ||
        std::abs(f.lat) > 100.f || f.w < 0.f || f.w > 60.f || f.h < 0.f || f.h > 30.f || f.speed < 0.f || f.speed > 60.f) {
      why = "features[" + std::to_string(i) + "]: a value is out of range";
      return false;
    }
    // All three are tested for every kind. A feature that uses only s still passes, because its
    // unset s0 and s1 are 0, the start of the course.
    if (!along(f.s) || !along(f.s0) || !along(f.s1)) {
      why = "features[" + std::to_string(i) + "]: s, s0 and s1 must lie along the course";
      return false;
    }
    if (f.s1 - f.s0 > kMaxSpan) {
      why = "features[" + std::to_string(i) + "]: s0 to s1 spans more than " + std::to_string(static_cast<int>(kMaxSpan)) + " m";
      return false;
    }
  }
  return true;
}

// On bad data cum_ stays empty and valid_ false, so the queries fall back to fixed answers and
// fixedUpdate does nothing. On good data cum_ must be complete before build(), since the path
// queries read it.
void Course::awake() {
  std::string why;
  if (!validate(why)) {
    Engine::get().log().error("course '" + gameObject()->path() + "': Course." + why + "; the course is not built");
    return;
  }
  cum_.assign(points.size(), 0.f);
  for (size_t i = 1; i < points.size(); ++i) {
    // Height is left out: a step of (30, 5, 40) adds 50 m to the distance, whatever its climb.
    const Vec3 d = points[i] - points[i - 1];
    cum_[i] = cum_[i - 1] + std::sqrt(d.x * d.x + d.z * d.z);
  }
  valid_ = true;
  build();
}

void Course::fixedUpdate() {
  if (!valid_) return;
  VehicleController* vc = VehicleController::current();
  if (!vc || vc->kinematic()) return;
  GameObject* car = vc->gameObject();
  Rigidbody* rb = car->getComponent<Rigidbody>();
  if (!rb) return;
  const Vec3 p = car->position();
  // The last answer is the next search's hint. It is refreshed on every step, on the ground too,
  // so it is up to date when the car leaves the lip.
  const float s = assistS_ = project(p, assistS_);
  bool overGap = false;
  for (const CourseFeature& f : features)
    overGap = overGap || (f.kind == "jump" && s > f.s0 - 0.5f && s < f.s1 + 40.f);
  const float height = p.y - centreAt(s).y;  // above the deck (or the lip's level over the gap)
  if (!overGap || height < 0.35f) return;
  // A landing cushion: in the last metre the fall is held to 3.5 m/s, so the suspension takes it.
  if (height < 1.2f) {
    Vec3 v = rb->velocity();
    // Only the downward speed is cut; a rise and the horizontal speed stay as they are.
    if (v.y < -3.5f) {
      v.y = -3.5f;
      rb->setVelocity(v);
    }
  }
  // Pitch and roll rates that bring the car level in about a third of a second, eased in.
  const Quat q = car->rotation();
  const Vec3 fwd = forwardOf(q), right = rightOf(q);
  Vec3 w = rb->angularVelocity();
  // A positive turn about the right axis lowers the nose, and a positive turn about the forward
  // axis lifts the right side, hence the opposite signs. With the nose 0.2 rad up the wanted rate
  // is 0.6 rad/s.
  const float wantPitch = 3.f * std::asin(std::clamp(fwd.y, -1.f, 1.f));
  const float wantRoll = -3.f * std::asin(std::clamp(right.y, -1.f, 1.f));
  // Each step closes a quarter of the difference between the present and the wanted rate, so from
  // rest a wanted 0.6 rad/s starts at 0.15. The roll line works on w as the pitch line left it.
  w += right * (0.25f * (wantPitch - glm::dot(w, right)));
  w += fwd * (0.25f * (wantRoll - glm::dot(w, fwd)));
  // Applied per fixed step, so about a third of the spin is left after five.
  w.y *= 0.8f;  // and no spin: the wheels cannot steer in the air
  rb->setAngularVelocity(w);
}

void Course::onEnable() { live_.push_back(this); }
// onDestroy comes through here as well; a second call finds nothing to erase.
void Course::onDisable() { std::erase(live_, this); }

Course* Course::active() {
  // Kept by onEnable/onDisable (a destroyed course is disabled first), so the per-frame
  // callers need not walk the scene.
  for (Course* c : live_)
    if (c->isAlive() && c->isActiveAndEnabled()) return c;
  return nullptr;
}

// ------------------------------------------------------------------ path queries

size_t Course::segmentAt(float s) const {
  if (cum_.size() < 2) return 0;
  // Finds the first point beyond s and steps back one; the final min keeps i + 1 a valid point.
  // With cum_ 0, 50, 120, s = 50 gives segment 1, and so does s = 120.
  auto it = std::upper_bound(cum_.begin(), cum_.end(), s);
  size_t i = it == cum_.begin() ? 0 : static_cast<size_t>(it - cum_.begin()) - 1;
  return std::min(i, cum_.size() - 2);
}

Vec3 Course::centreAt(float s) const {
  // Before the course has woken, or when its data was refused, this answers with the first point
  // or the origin.
  if (cum_.size() < 2) return points.empty() ? Vec3(0.f) : points[0];
  s = std::clamp(s, 0.f, length());
  const size_t i = segmentAt(s);
  const float span = cum_[i + 1] - cum_[i];
  const float t = span <= 0.f ? 0.f : (s - cum_[i]) / span;
  return points[i] + (points[i + 1] - points[i]) * t;
}

Vec3 Course::forwardAt(float s) const {
  if (cum_.size() < 2) return Vec3(0, 0, 1);
  size_t i = segmentAt(std::clamp(s, 0.f, length()));
  // A segment without horizontal length (none are written) would have no direction.
  while (i + 1 < cum_.size() - 1 && cum_[i + 1] - cum_[i] < 1e-4f) ++i;
  // The direction is constant along a segment and changes at once at a point, where the later
  // segment counts. The slope is dropped, so the result stays horizontal on ramps.
  Vec3 d = points[i + 1] - points[i];
  d.y = 0.f;
  const float l = glm::length(d);
  return l > 1e-6f ? d / l : Vec3(0, 0, 1);
}

Vec3 Course::rightAt(float s) const {
  const Vec3 f = forwardAt(s);
  // A quarter turn about the vertical: forward +Z gives right +X, and forward +X gives right -Z.
  return Vec3(f.z, 0.f, -f.x);
}

float Course::yawAt(float s) const {
  const Vec3 f = forwardAt(s);
  // The result wraps at 180 degrees, so a difference of two yaws has to be wrapped before it is
  // compared.
  return glm::degrees(std::atan2(f.x, f.z));
}

Vec3 Course::worldAt(float s, float lat, float up) const { return centreAt(s) + rightAt(s) * lat + Vec3(0, up, 0); }

float Course::lineAt(float s) const { return keyframeAt(line, s, 0.f); }
float Course::speedAt(float s) const { return keyframeAt(speed, s, 15.f); }

bool Course::roadAt(float s) const {
  // Without pieces the road runs the whole way. The centimetre of slack below keeps a rounded s on
  // a piece's end from counting as a gap.
  if (sections.empty()) return true;
  for (const Vec2& r : sections)
    if (s >= r.x - 0.01f && s <= r.y + 0.01f) return true;
  return false;
}

float Course::finishDistance() const {
  for (const CourseFeature& f : features)
    if (f.kind == "finish") return f.s;
  return length();
}

float Course::project(const Vec3& p, float hint) const {
  if (cum_.size() < 2) return 0.f;
  auto best = [&](size_t from, size_t to, float& bestD2) {
    float bestS = 0.f;
    for (size_t i = from; i < to; ++i) {
      const Vec2 a(points[i].x, points[i].z), b(points[i + 1].x, points[i + 1].z), q(p.x, p.z);
      const Vec2 ab = b - a;
      const float l2 = glm::dot(ab, ab);
      // The clamp keeps the nearest spot within the segment; a segment of no length answers with
      // its start.
      const float t = l2 <= 0.f ? 0.f : std::clamp(glm::dot(q - a, ab) / l2, 0.f, 1.f);
      const Vec2 c = a + ab * t;
      const float d2 = glm::dot(q - c, q - c);
      if (d2 < bestD2) {
        bestD2 = d2;
        bestS = cum_[i] + (cum_[i + 1] - cum_[i]) * t;
      }
    }
    return bestS;
  };
  const size_t n = cum_.size() - 1;
  if (hint >= 0.f) {
    // Near the last answer first: the road may pass close to itself elsewhere.
    auto lo = std::lower_bound(cum_.begin(), cum_.end(), hint - 60.f);
    auto hi = std::upper_bound(cum_.begin(), cum_.end(), hint + 60.f);
    // Steps back one because hint - 60 usually falls inside the segment that begins before it.
    // With cum_ 0, 100, 200 and hint 130, the search covers segments 0 and 1.
    const size_t from = lo == cum_.begin() ? 0 : static_cast<size_t>(lo - cum_.begin()) - 1;
    const size_t to = std::min(n, static_cast<size_t>(hi - cum_.begin()));
    float d2 = 1e30f;
    const float s = best(from, std::max(from + 1, to), d2);
    // A car further than 30 m from this stretch, for instance after being moved, is looked for
    // along the whole course instead.
    if (d2 < 30.f * 30.f) return s;
  }
  float d2 = 1e30f;
  return best(0, n, d2);
}

}  // namespace patrol

using namespace patrol;

// Only the authored data is registered; cum_, assistS_ and the two flags are worked out at run
// time. The names agree with those validate puts in its messages.
PATROL_COMPONENT(Course) {
  t.field("mode", &Course::mode);
  t.field("level", &Course::level);
  t.field("theme", &Course::theme);
  t.field("width", &Course::width);
  t.field("points", &Course::points);
  t.field("sections", &Course::sections);
  t.field("line", &Course::line);
  t.field("speed", &Course::speed);
  t.field("features", &Course::features);
  t.field("par", &Course::par);
}
