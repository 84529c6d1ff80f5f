/*
 * Converts JSON values into typed fields, checking kind and range before the value is stored. A
 * bad value ends in fail(), which throws a ContentError built from the location the context holds
 * at that moment. Object references take a second step: load() only queues a callback, and
 * runDeferred() resolves it once the caller has built the objects and set resolvePath.
 */
#include "platform/content/FieldTraits.h"

#include <cmath>
#include <limits>

namespace patrol {

// The base class is initialised before the members, so the message is built from the strings
// before they are moved away.
ContentError::ContentError(std::string f, std::string o, std::string fl, const std::string& message)
    : std::runtime_error(f + ": object '" + o + "'" + (fl.empty() ? std::string() : ", field '" + fl + "'") + ": " + message),
      file(std::move(f)),
      object(std::move(o)),
      field(std::move(fl)) {}

void LoadLocation::fail(const std::string& message) const {
  const std::string fieldName = component.empty() ? field : (field.empty() ? component : component + "." + field);
  throw ContentError(file, objectPath, fieldName, message);
}

// The match must end at a path boundary: "Track/A" covers "Track/A" and "Track/A/Gate", but not
// "Track/AB".
bool LoadLocation::isLeftOut(const std::string& path) const {
  for (const std::string& p : *leftOut)
    if (path.size() >= p.size() && path.compare(0, p.size(), p) == 0 && (path.size() == p.size() || path[p.size()] == '/')) return true;
  return false;
}

void LoadContext::runDeferred() {
  auto pending = std::move(deferred);
  deferred.clear();
  for (auto& p : pending) {
    // The location was copied when the callback was queued, possibly before resolvePath was set,
    // so the current resolver is put in; file, object and field stay those of the reference.
    p.where.resolvePath = resolvePath;
    p.fn(p.where);
  }
}

void FieldTraits<int>::load(const json& j, LoadContext& ctx, int& out) {
  if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX))
    ctx.fail("whole number out of range");  // (read as a signed number it could wrap round)
  if (j.is_number_integer()) {
    const long long v = j.get<long long>();
    if (v < INT32_MIN || v > INT32_MAX) ctx.fail("whole number out of range");
    out = static_cast<int>(v);
    return;
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    // Accepts a float without a fraction, so 3.0 loads as 3 while 2.5 falls through to the failure
    // below.
    if (std::floor(d) == d && std::abs(d) < 2147483647.0) {
      out = static_cast<int>(d);
      return;
    }
  }
  ctx.fail("expected a whole number");
}

void FieldTraits<float>::load(const json& j, LoadContext& ctx, float& out) {
  if (!j.is_number()) ctx.fail("expected a number");
  const double d = j.get<double>();
  if (!std::isfinite(d)) ctx.fail("number is not finite");
  // Tested as a double, since converting a value beyond float's range, such as 1e39, would be
  // undefined.
  if (std::abs(d) > std::numeric_limits<float>::max()) ctx.fail("number is out of range");
  out = static_cast<float>(d);
}

void FieldTraits<bool>::load(const json& j, LoadContext& ctx, bool& out) {
  if (!j.is_boolean()) ctx.fail("expected true or false");
  out = j.get<bool>();
}

void FieldTraits<std::string>::load(const json& j, LoadContext& ctx, std::string& out) {
  if (!j.is_string()) ctx.fail("expected a string");
  out = j.get<std::string>();
}

// The caller must have checked that j is an array with more than i elements; the error names the
// element by its index.
static float numberAt(const json& j, size_t i, LoadContext& ctx) {
  if (!j[i].is_number()) ctx.fail("element " + std::to_string(i) + " is not a number");
  const double d = j[i].get<double>();
  if (!std::isfinite(d)) ctx.fail("element " + std::to_string(i) + " is not finite");
  if (std::abs(d) > std::numeric_limits<float>::max()) ctx.fail("element " + std::to_string(i) + " is out of range");
  return static_cast<float>(d);
}

void FieldTraits<Vec2>::load(const json& j, LoadContext& ctx, Vec2& out) {
  if (!j.is_array() || j.size() != 2) ctx.fail("expected [x, y]");
  out = Vec2(numberAt(j, 0, ctx), numberAt(j, 1, ctx));
}

void FieldTraits<Vec3>::load(const json& j, LoadContext& ctx, Vec3& out) {
  if (!j.is_array() || j.size() != 3) ctx.fail("expected [x, y, z]");
  out = Vec3(numberAt(j, 0, ctx), numberAt(j, 1, ctx), numberAt(j, 2, ctx));
}

void FieldTraits<Vec4>::load(const json& j, LoadContext& ctx, Vec4& out) {
  if (j.is_string()) {
    const std::string h = j.get<std::string>();
    if ((h.size() != 7 && h.size() != 9) || h[0] != '#') ctx.fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
    // Alpha starts at 255, so a six-digit colour is opaque: "#ff8000" fills 255, 128, 0 and gives
    // about (1, 0.5, 0, 1).
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (h.size() - 1) / 2; ++i) {
      const std::string byte = h.substr(1 + 2 * i, 2);
      // Needed before stoul, which would take a pair such as "+1" or " 1" as a number.
      if (byte.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) ctx.fail("bad hex digit in colour '" + h + "'");
      v[i] = static_cast<unsigned>(std::stoul(byte, nullptr, 16));
    }
    out = Vec4(v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f);
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) ctx.fail("expected [r, g, b, a], [r, g, b] or \"#rrggbb\"");
  out = Vec4(numberAt(j, 0, ctx), numberAt(j, 1, ctx), numberAt(j, 2, ctx), j.size() == 4 ? numberAt(j, 3, ctx) : 1.f);
}

void FieldTraits<Quat>::load(const json& j, LoadContext& ctx, Quat& out) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) ctx.fail("expected Euler [x, y, z] degrees or quaternion [x, y, z, w]");
  if (j.size() == 3) {
    out = quatFromEuler(Vec3(numberAt(j, 0, ctx), numberAt(j, 1, ctx), numberAt(j, 2, ctx)));
    return;
  }
  // The constructor takes w first while the file puts it last, hence element 3 before 0, 1 and 2.
  Quat q(numberAt(j, 3, ctx), numberAt(j, 0, ctx), numberAt(j, 1, ctx), numberAt(j, 2, ctx));
  // A length near zero describes no rotation; other lengths are scaled to 1, so [0, 0, 0, 2]
  // becomes [0, 0, 0, 1].
  if (glm::length(q) < 1e-6f) ctx.fail("quaternion has zero length");
  out = glm::normalize(q);
}

void FieldTraits<Ref<GameObject>>::load(const json& j, LoadContext& ctx, Ref<GameObject>& out) {
  if (j.is_null()) {
    out.reset();
    return;
  }
  if (!j.is_string()) ctx.fail("expected an object path (string) or null");
  const std::string path = j.get<std::string>();
  // The callback writes through this address later, so the field must neither move nor be
  // destroyed before runDeferred(). The vector loader keeps to this by sizing its array before
  // loading the elements.
  Ref<GameObject>* target = &out;
  ctx.defer([target, path](LoadLocation& c) {
    GameObject* o = c.resolvePath(path);
    if (!o && !c.isLeftOut(path)) c.fail("no object at path '" + path + "'");
    target->reset(o);
  });
}

}  // namespace patrol
