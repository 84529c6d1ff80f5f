// Automation commands for scenes that move things (used by the behaviour tests):
//   watch PATH                      the dump's "watched" member then shows the object's pose
//   setfield PATH Type.field JSON   sets a registered field of a component, as a scene file would
// PATH may be double-quoted ("Main Camera").
#include <map>
#include <string>
#include <vector>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"

namespace patrol {

namespace {

// Paths are kept rather than object pointers, so the dump looks each one up again and an object
// destroyed since then cannot leave a dangling pointer here.
std::vector<std::string>& watched() {
  static std::vector<std::string> paths;
  return paths;
}

// Strips one pair of quotes, and only when both ends have one; the size check keeps a lone quote
// character from counting as both ends.
std::string stripQuotes(const std::string& t) {
  return t.size() >= 2 && t.front() == '"' && t.back() == '"' ? t.substr(1, t.size() - 2) : t;
}

json vec(const Vec3& v) { return json::array({v.x, v.y, v.z}); }

json pose(const GameObject* o) {
  return {{"active", o->activeSelf()},
          {"visible", o->activeInHierarchy()},
          {"localPosition", vec(o->localPosition())},
          {"localEuler", vec(eulerFromQuat(o->localRotation()))},
          {"localScale", vec(o->localScale())},
          {"position", vec(o->position())},
          {"euler", vec(eulerFromQuat(o->rotation()))}};
}

// The returned text is an error message and an empty string means success. The path must resolve
// now, but if its object goes later the dump shows null for it. A path watched twice still gives
// one member, as the dump is keyed by path.
std::string watch(const std::vector<std::string>& args) {
  if (args.size() != 1) return "watch needs PATH";
  const std::string path = stripQuotes(args[0]);
  if (!Engine::get().findPath(path)) return "no object at path '" + path + "'";
  watched().push_back(path);
  return {};
}

std::string setField(const std::vector<std::string>& args) {
  if (args.size() < 3) return "setfield needs PATH Type.field JSON";
  const std::string path = stripQuotes(args[0]);
  GameObject* o = Engine::get().findPath(path);
  if (!o) return "no object at path '" + path + "'";
  // Splits at the first dot: "GatelingGun.fireSpeed" gives type "GatelingGun" and field
  // "fireSpeed".
  const auto dot = args[1].find('.');
  if (dot == std::string::npos) return "setfield needs Type.field";
  const std::string type = args[1].substr(0, dot), name = args[1].substr(dot + 1);
  Component* target = nullptr;
  // There is no break, so with several live components of one type the last one is set.
  for (auto& c : o->components())
    if (c->isAlive() && c->typeName() == type) target = c.get();
  if (!target) return "object '" + path + "' has no component '" + type + "'";
  const FieldInfo* field = target->typeInfo()->findField(name);
  if (!field) return "'" + type + "' has no field '" + name + "'";
  std::string text;
  // A value that arrived split at its spaces is joined again: "[1,", "2,", "3]" becomes "[1, 2,
  // 3]".
  for (size_t i = 2; i < args.size(); ++i) text += (i > 2 ? " " : "") + args[i];
  // With exceptions turned off, bad JSON comes back as a discarded value instead of a throw.
  const json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return "setfield: the value is not JSON: " + text;
  LoadContext ctx;
  ctx.file = "<script>";
  ctx.objectPath = path;
  ctx.component = type;
  ctx.field = name;
  ctx.resolvePath = [](const std::string& p) { return Engine::get().findPath(p); };
  try {
    field->load(*target, value, ctx);
    // Runs what the load put off; it stays inside the try so that a ContentError from it also
    // becomes the command's reply.
    ctx.runDeferred();
  } catch (const ContentError& e) {
    return e.what();
  }
  return {};
}

}  // namespace

PATROL_HOST_INIT(propsAutomation) {
  Host::get().addCommand("watch", watch);
  Host::get().addCommand("setfield", setField);
  Host::get().addDumpMember("watched", []() -> json {
    if (watched().empty()) return nullptr;
    json out = json::object();
    for (const std::string& p : watched()) {
      const GameObject* o = Engine::get().findPath(p);
      out[p] = o ? pose(o) : json(nullptr);
    }
    return out;
  });
}

}  // namespace patrol
