#pragma once
// How each kind of scene-bound field is read from a content file and written to the
// automation dump. Object and component references are paths from the scene root,
// resolved after every object of the file exists.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/FieldTypes.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace patrol {

// A content error names the file, the object path and the field.
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string object, std::string field, const std::string& message);
  std::string file, object, field;
};

struct LoadLocation {
  std::string file, objectPath, component, field;
  std::function<GameObject*(const std::string&)> resolvePath;
  // Paths of the objects a "pick" left out of this load (shared by the copies of a load's
  // context): a reference to one of them, or to anything below it, is null rather than an error.
  std::shared_ptr<std::vector<std::string>> leftOut = std::make_shared<std::vector<std::string>>();
  bool isLeftOut(const std::string& path) const;
  [[noreturn]] void fail(const std::string& message) const;
};

class LoadContext : public LoadLocation {
 public:
  // Runs after the whole file is built; failures keep the location of the defer.
  void defer(std::function<void(LoadLocation&)> fn) { deferred.push_back({static_cast<const LoadLocation&>(*this), std::move(fn)}); }
  void runDeferred();

 private:
  struct Pending {
    LoadLocation where;
    std::function<void(LoadLocation&)> fn;
  };
  std::vector<Pending> deferred;
};

// {"path", "active", "visible", plus "text"/"interactable"/"fill"/"value" as the object has them}.
// Defined beside the UI components it reads (platform/ui/DescribeObject.cpp).
json describeObjectRef(const GameObject* obj);

template <class T, class>
struct FieldTraits {
  // Plain data (records, enums) through nlohmann's conversions.
  static void load(const json& j, LoadContext& ctx, T& out) {
    try {
      if constexpr (std::is_enum_v<T>) {
        if (!j.is_number_integer()) ctx.fail("expected a whole number");
        out = static_cast<T>(j.get<long long>());
      } else {
        out = j.get<T>();
      }
    } catch (const ContentError&) {
      throw;
    } catch (const std::exception& e) {
      // nlohmann's own errors and the refusals of a record's from_json alike
      ctx.fail(e.what());
    }
  }
  static json dump(const T& v) {
    if constexpr (std::is_enum_v<T>)
      return static_cast<long long>(v);
    else
      return json(v);
  }
};

template <>
struct FieldTraits<int> {
  static void load(const json& j, LoadContext& ctx, int& out);
  static json dump(int v) { return v; }
};
template <>
struct FieldTraits<float> {
  static void load(const json& j, LoadContext& ctx, float& out);
  static json dump(float v) { return v; }
};
template <>
struct FieldTraits<bool> {
  static void load(const json& j, LoadContext& ctx, bool& out);
  static json dump(bool v) { return v; }
};
template <>
struct FieldTraits<std::string> {
  static void load(const json& j, LoadContext& ctx, std::string& out);
  static json dump(const std::string& v) { return v; }
};
template <>
struct FieldTraits<Vec2> {
  static void load(const json& j, LoadContext& ctx, Vec2& out);
  static json dump(const Vec2& v) { return json::array({v.x, v.y}); }
};
template <>
struct FieldTraits<Vec3> {
  static void load(const json& j, LoadContext& ctx, Vec3& out);
  static json dump(const Vec3& v) { return json::array({v.x, v.y, v.z}); }
};
// Colours and 4-vectors: [r, g, b, a], [r, g, b] (alpha 1) or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldTraits<Vec4> {
  static void load(const json& j, LoadContext& ctx, Vec4& out);
  static json dump(const Vec4& v) { return json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations: [x, y, z] Euler degrees or [x, y, z, w] quaternion.
template <>
struct FieldTraits<Quat> {
  static void load(const json& j, LoadContext& ctx, Quat& out);
  static json dump(const Quat& q) { return json::array({q.x, q.y, q.z, q.w}); }
};

template <class A>
struct FieldTraits<A, std::enable_if_t<std::is_base_of_v<AssetName, A>>> {
  static void load(const json& j, LoadContext& ctx, A& out) {
    if (j.is_null()) {
      out.name.clear();
      return;
    }
    if (!j.is_string()) ctx.fail("expected an asset name (string) or null");
    out.name = j.get<std::string>();
  }
  static json dump(const A& v) { return v.name.empty() ? json(nullptr) : json(v.name); }
};

template <>
struct FieldTraits<Ref<GameObject>> {
  static void load(const json& j, LoadContext& ctx, Ref<GameObject>& out);
  static json dump(const Ref<GameObject>& r) { return r ? describeObjectRef(r.get()) : json(nullptr); }
};

// Reference to a component: the path of the object it sits on.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static void load(const json& j, LoadContext& ctx, Ref<T>& out) {
    if (j.is_null()) {
      out.reset();
      return;
    }
    if (!j.is_string()) ctx.fail("expected an object path (string) or null");
    const std::string path = j.get<std::string>();
    Ref<T>* target = &out;
    ctx.defer([target, path](LoadLocation& c) {
      GameObject* o = c.resolvePath(path);
      if (!o && c.isLeftOut(path)) {
        target->reset();
        return;
      }
      if (!o) c.fail("no object at path '" + path + "'");
      T* comp = o->getComponent<T>();
      if (!comp) c.fail("object '" + path + "' has no component of the expected type");
      target->reset(comp);
    });
  }
  static json dump(const Ref<T>& r) { return r ? describeObjectRef(r->gameObject()) : json(nullptr); }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static void load(const json& j, LoadContext& ctx, std::vector<T>& out) {
    if (!j.is_array()) ctx.fail("expected an array");
    out.clear();
    out.resize(j.size());
    const std::string base = ctx.field;
    for (size_t i = 0; i < j.size(); ++i) {
      ctx.field = base + "[" + std::to_string(i) + "]";
      FieldTraits<T>::load(j[i], ctx, out[i]);
    }
    ctx.field = base;
  }
  static json dump(const std::vector<T>& v) {
    json a = json::array();
    for (auto& e : v) a.push_back(FieldTraits<T>::dump(e));
    return a;
  }
};

}  // namespace patrol

namespace nlohmann {
template <>
struct adl_serializer<patrol::Vec3> {
  static void to_json(json& j, const patrol::Vec3& v) { j = json::array({v.x, v.y, v.z}); }
  static void from_json(const json& j, patrol::Vec3& v) { v = patrol::Vec3(j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()); }
};
template <>
struct adl_serializer<patrol::Vec2> {
  static void to_json(json& j, const patrol::Vec2& v) { j = json::array({v.x, v.y}); }
  static void from_json(const json& j, patrol::Vec2& v) { v = patrol::Vec2(j.at(0).get<float>(), j.at(1).get<float>()); }
};
template <>
struct adl_serializer<patrol::Quat> {
  static void to_json(json& j, const patrol::Quat& q) { j = json::array({q.x, q.y, q.z, q.w}); }
  static void from_json(const json& j, patrol::Quat& q) {
    if (j.size() == 3)
      q = patrol::quatFromEuler(patrol::Vec3(j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()));
    else
      q = glm::normalize(patrol::Quat(j.at(3).get<float>(), j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()));
  }
};
}  // namespace nlohmann
