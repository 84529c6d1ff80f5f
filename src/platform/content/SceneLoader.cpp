#include "platform/content/SceneLoader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/compat/Charconv.h"
#include "platform/content/FieldTraits.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/os/DataFile.h"

namespace patrol {

namespace fs = std::filesystem;

namespace {

using Vars = std::map<std::string, json>;

// What one file may ask of the loader, far beyond any scene of the game (the deepest file nests
// 21 levels, the largest scene builds a few thousand objects): a template that uses itself or
// "repeat"s inside "repeat"s must end in an error, not a stack overflow or a loop for ever.
constexpr int kMaxJsonDepth = kMaxContentNesting;  // arrays and objects within each other, per file
constexpr int kMaxObjectDepth = 128;    // objects within objects, template uses counted
constexpr size_t kMaxFileBytes = 64u << 20;  // the largest content file read (the courses are about 0.6 MB)
constexpr size_t kMaxBuilt = 200000;    // objects and repetitions, includes counted

struct BuildState {
  const SceneLoader* loader;
  std::string file;
  json templates = json::object();
  LoadContext ctx;
  int includeDepth = 0;
  int objectDepth = 0;
  std::shared_ptr<size_t> built = std::make_shared<size_t>(0);  // shared with included files
};

// Copying, substituting and building are recursive: nesting is checked first, without recursion.
void checkNesting(const json& doc, const std::string& file) {
  if (!nestedWithinLimit(doc)) throw ContentError(file, "", "", "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
}

void countBuilt(BuildState& st) {
  if (++*st.built > kMaxBuilt) st.ctx.fail("the file asks for more than " + std::to_string(kMaxBuilt) + " objects");
}

json evalExpr(const std::string& expr, const Vars& vars, BuildState& st) {
  // var, var+K, var-K, var*K
  size_t op = expr.find_first_of("+-*", 1);
  std::string name = expr.substr(0, op);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  auto it = vars.find(name);
  if (it == vars.end()) st.ctx.fail("unknown template variable '" + name + "'");
  if (op == std::string::npos) return it->second;
  if (!it->second.is_number()) st.ctx.fail("template variable '" + name + "' is not a number");
  // K in decimal only ("0x10" is refused, not read as 16), and the result a finite number.
  std::string ktext = expr.substr(op + 1);
  while (!ktext.empty() && ktext.front() == ' ') ktext.erase(0, 1);
  while (!ktext.empty() && ktext.back() == ' ') ktext.pop_back();
  double k = 0;
  const auto [kend, kerr] = compat::fromChars(ktext.data(), ktext.data() + ktext.size(), k);
  if (ktext.empty() || kerr != std::errc() || kend != ktext.data() + ktext.size() || !std::isfinite(k))
    st.ctx.fail("bad template expression '${" + expr + "}'");
  const double v = it->second.get<double>();
  const double r = expr[op] == '+' ? v + k : expr[op] == '-' ? v - k : v * k;
  if (!std::isfinite(r)) st.ctx.fail("template expression '${" + expr + "}' is out of range");
  if (it->second.is_number_integer() && std::fabs(r) < 9.0e18 && r == std::trunc(r)) return static_cast<long long>(r);
  return r;
}

// Whether substitute() would change anything: a string with "${" somewhere below (nested object
// specs are not looked into, as substitute leaves them).
bool holdsVariables(const json& j) {
  if (j.is_string()) return j.get_ref<const std::string&>().find("${") != std::string::npos;
  if (j.is_array()) {
    for (auto& e : j)
      if (holdsVariables(e)) return true;
    return false;
  }
  if (j.is_object()) {
    for (auto& [k, v] : j.items())
      if (k != "children" && k != "object" && !(k == "each" && j.contains("$data")) && holdsVariables(v)) return true;
  }
  return false;
}

json substitute(const json& j, const Vars& vars, BuildState& st) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s.find("${") == std::string::npos) return j;
    if (s.size() > 3 && s.rfind("${", 0) == 0 && s.back() == '}' && s.find("${", 2) == std::string::npos)
      return evalExpr(s.substr(2, s.size() - 3), vars, st);
    std::string out;
    size_t pos = 0;
    while (pos < s.size()) {
      size_t a = s.find("${", pos);
      if (a == std::string::npos) {
        out += s.substr(pos);
        break;
      }
      size_t b = s.find('}', a);
      if (b == std::string::npos) st.ctx.fail("unclosed '${' in '" + s + "'");
      out += s.substr(pos, a - pos);
      json v = evalExpr(s.substr(a + 2, b - a - 2), vars, st);
      out += v.is_string() ? v.get<std::string>() : v.dump(-1, ' ', false, json::error_handler_t::replace);
      pos = b + 1;
    }
    return out;
  }
  if (j.is_array()) {
    json a = json::array();
    for (auto& e : j) a.push_back(substitute(e, vars, st));
    return a;
  }
  if (j.is_object()) {
    json o = json::object();
    // Nested object specs are substituted when they are built, with the variables in force there;
    // a data value's "each" with the place of each record.
    for (auto& [k, v] : j.items())
      o[k] = (k == "children" || k == "object" || (k == "each" && j.contains("$data"))) ? v : substitute(v, vars, st);
    return o;
  }
  return j;
}

void buildInto(const json& spec, const Vars& vars, GameObject* parent, std::vector<std::unique_ptr<GameObject>>& roots,
               BuildState& st);

// A field value taken from a data file, so one table feeds several scenes:
//   {"$data": "vehicles.json", "pointer": "/vehicles", "pluck": "price"}
json resolveData(const json& v, BuildState& st) {
  if (!v.is_object() || !v.contains("$data")) return v;
  if (!v["$data"].is_string()) st.ctx.fail("\"$data\" must name a content file");
  const std::string dataFile = v["$data"].get<std::string>();
  json doc = st.loader->readJson(dataFile);
  std::string pointer;
  if (v.contains("pointer")) {
    if (!v["pointer"].is_string()) st.ctx.fail("\"pointer\" must be a JSON pointer string");
    pointer = v["pointer"].get<std::string>();
    try {
      doc = doc.at(json::json_pointer(pointer));
    } catch (const json::exception& e) {
      st.ctx.fail("\"$data\" pointer '" + pointer + "' into " + dataFile + ": " + std::string(e.what()));
    }
  }
  if (v.contains("pluck")) {
    if (!v["pluck"].is_string()) st.ctx.fail("\"pluck\" needs a member name");
    const std::string key = v["pluck"].get<std::string>();
    // What is wrong with a record is the data file's fault: its error names that file and
    // the record, and says which scene field wanted the value.
    const std::string askedBy = " (wanted by " + st.ctx.file + ", object '" + st.ctx.objectPath + "', field '" +
                                (st.ctx.component.empty() ? st.ctx.field : st.ctx.component + "." + st.ctx.field) + "')";
    if (!doc.is_array()) throw ContentError(dataFile, pointer, "", "expected an array of records" + askedBy);
    json out = json::array();
    for (size_t i = 0; i < doc.size(); ++i) {
      const json& e = doc[i];
      std::string record = pointer + "/" + std::to_string(i);
      if (e.is_object() && e.contains("name") && e["name"].is_string()) record += " ('" + e["name"].get<std::string>() + "')";
      if (!e.is_object()) throw ContentError(dataFile, record, "", "expected a record (an object)" + askedBy);
      if (!e.contains(key)) throw ContentError(dataFile, record, key, "missing" + askedBy);
      out.push_back(e[key]);
    }
    doc = out;
  }
  if (v.contains("each")) {
    // One value per record, with ${index} its place in the array.
    if (!doc.is_array()) st.ctx.fail("\"each\" needs \"$data\" to name an array");
    json out = json::array();
    for (size_t i = 0; i < doc.size(); ++i) out.push_back(substitute(v["each"], Vars{{"index", static_cast<long long>(i)}}, st));
    doc = out;
  }
  return doc;
}

std::unique_ptr<GameObject> buildObject(const json& rawSpec, const Vars& vars, GameObject* parent, BuildState& st) {
  struct Nested {
    int& depth;
    explicit Nested(int& d) : depth(d) { ++depth; }
    ~Nested() { --depth; }
  } nested(st.objectDepth);
  if (st.objectDepth > kMaxObjectDepth)
    st.ctx.fail("objects and template uses nested deeper than " + std::to_string(kMaxObjectDepth) +
                " levels (a template that uses itself?)");
  // Template use: the template's spec, overridden by this spec's own members.
  if (rawSpec.is_object() && rawSpec.contains("use")) {
    if (!rawSpec["use"].is_string()) st.ctx.fail("\"use\" must name a template");
    const std::string tname = rawSpec["use"].get<std::string>();
    if (!st.templates.contains(tname)) st.ctx.fail("unknown template '" + tname + "'");
    Vars inner = vars;
    if (rawSpec.contains("with")) {
      if (!rawSpec["with"].is_object()) st.ctx.fail("\"with\" must be an object of template variables");
      for (auto& [k, v] : rawSpec["with"].items()) inner[k] = substitute(v, vars, st);
    }
    json base = st.templates[tname];
    for (auto& [k, v] : rawSpec.items())
      if (k != "use" && k != "with") base[k] = v;
    return buildObject(base, inner, parent, st);
  }
  // The object's own members with the variables put in. Its children are built from where they
  // stand, each with the variables in force there: a copy of them would copy the whole subtree
  // once for every level above it (a course is a few thousand objects deep in one file).
  // An object without variables (most of them: a course's points, zones and props) is read where
  // it stands, not copied at all.
  json substituted;
  const json* specAt = &rawSpec;
  const json* childrenOf = &rawSpec;
  if (!rawSpec.is_object()) {
    substituted = substitute(rawSpec, vars, st);  // a whole object from a template variable
    specAt = childrenOf = &substituted;
  } else if (holdsVariables(rawSpec)) {
    substituted = json::object();
    for (auto& [k, v] : rawSpec.items())
      if (k != "children") substituted[k] = k == "object" ? v : substitute(v, vars, st);
    specAt = &substituted;
  }
  const json& spec = *specAt;
  if (!spec.is_object()) st.ctx.fail("an object must be a JSON object");
  if (!spec.contains("name") || !spec["name"].is_string()) st.ctx.fail("object without a \"name\"");
  const std::string name = spec["name"].get<std::string>();
  if (name.empty() || name.find('/') != std::string::npos) st.ctx.fail("object name '" + name + "' is empty or holds '/'");
  countBuilt(st);
  auto obj = std::make_unique<GameObject>(name);
  const std::string savedPath = st.ctx.objectPath;
  st.ctx.objectPath = savedPath.empty() ? name : savedPath + "/" + name;
  st.ctx.component.clear();
  st.ctx.field.clear();
  static const char* known[] = {"name", "tag", "active", "position", "rotation", "scale", "components", "children", "pick", "comment"};
  for (auto& [k, v] : spec.items()) {
    bool ok = false;
    for (auto* kn : known) ok = ok || k == kn;
    if (!ok) {
      st.ctx.field = k;
      st.ctx.fail("unknown object member");
    }
  }
  auto fieldOf = [&](const char* key, auto& out) {
    if (!spec.contains(key)) return false;
    st.ctx.field = key;
    FieldTraits<std::decay_t<decltype(out)>>::load(spec[key], st.ctx, out);
    st.ctx.field.clear();
    return true;
  };
  std::string tag;
  if (fieldOf("tag", tag)) obj->setTag(tag);
  bool active = true;
  if (fieldOf("active", active)) obj->setActive(active);
  Vec3 v3;
  if (fieldOf("position", v3)) obj->setLocalPosition(v3);
  Quat q;
  if (fieldOf("rotation", q)) obj->setLocalRotation(q);
  if (fieldOf("scale", v3)) obj->setLocalScale(v3);

  GameObject* raw = obj.get();
  if (spec.contains("components")) {
    if (!spec["components"].is_array()) {
      st.ctx.field = "components";
      st.ctx.fail("expected an array of components");
    }
    for (auto& cspec : spec["components"]) {
      st.ctx.field.clear();
      st.ctx.component.clear();
      if (!cspec.is_object() || !cspec.contains("type") || !cspec["type"].is_string()) st.ctx.fail("component without a \"type\"");
      const std::string type = cspec["type"].get<std::string>();
      st.ctx.component = type;
      const TypeInfo* ti = Registry::get().find(type);
      if (!ti) st.ctx.fail("unknown component type");
      std::unique_ptr<Component> comp = ti->create();
      comp->type_ = ti;
      for (auto& [k, v] : cspec.items()) {
        if (k == "type" || k == "comment") continue;
        st.ctx.field = k;
        if (k == "enabled") {
          bool en = true;
          FieldTraits<bool>::load(v, st.ctx, en);
          comp->setEnabled(en);
          continue;
        }
        const FieldInfo* f = ti->findField(k);
        if (!f) st.ctx.fail("unknown field");
        if (!v.is_object() || !v.contains("$data")) {
          f->load(*comp, v, st.ctx);
          continue;
        }
        // A value from a data file: a refusal names that file as well.
        const json value = resolveData(v, st);
        try {
          f->load(*comp, value, st.ctx);
        } catch (const ContentError& e) {
          const std::string where =
              e.file + ": object '" + e.object + "'" + (e.field.empty() ? std::string() : ", field '" + e.field + "'") + ": ";
          const std::string what = e.what();
          const std::string reason = what.rfind(where, 0) == 0 ? what.substr(where.size()) : what;
          throw ContentError(e.file, e.object, e.field, "in the value from " + v["$data"].get<std::string>() + ": " + reason);
        }
      }
      st.ctx.field.clear();
      raw->addComponent(std::move(comp));
      st.ctx.component.clear();
    }
  }
  if (childrenOf->contains("children")) {
    const json& children = (*childrenOf)["children"];
    if (!children.is_array()) {
      st.ctx.field = "children";
      st.ctx.fail("expected an array of objects");
    }
    // "pick": of the children, only the one the game chose for this load is built, when the
    // game has chosen one of them (a gameplay load builds the course it plays, not all fifty).
    std::string picked;
    if (spec.contains("pick")) {
      st.ctx.field = "pick";
      if (!spec["pick"].is_string()) st.ctx.fail("expected the name of a load choice");
      st.ctx.field.clear();
      picked = SceneLoader::choice(spec["pick"].get<std::string>());
    }
    auto named = [](const json& c, const std::string& n) {
      return c.is_object() && c.contains("name") && c["name"].is_string() && c["name"].get_ref<const std::string&>() == n;
    };
    if (!picked.empty() && std::none_of(children.begin(), children.end(), [&](const json& c) { return named(c, picked); }))
      picked.clear();  // a choice that names none of them: all are built
    std::vector<std::unique_ptr<GameObject>> kids;
    for (auto& c : children) {
      if (!picked.empty() && !named(c, picked)) {
        if (c.is_object() && c.contains("name") && c["name"].is_string())
          st.ctx.leftOut->push_back(st.ctx.objectPath + "/" + c["name"].get<std::string>());
        continue;
      }
      buildInto(c, vars, raw, kids, st);
    }
    for (auto& k : kids) raw->addChild(std::move(k));
  }
  st.ctx.objectPath = savedPath;
  return obj;
}

void buildInto(const json& spec, const Vars& vars, GameObject* parent, std::vector<std::unique_ptr<GameObject>>& out,
               BuildState& st) {
  if (spec.is_object() && spec.contains("repeat")) {
    const json& r = spec["repeat"];
    // "over": the places of an array from a data file, from "from" (0 unless given) to its last.
    const bool over = r.is_object() && r.contains("over");
    if (!r.is_object() || !r.contains("var") || !r["var"].is_string() ||
        (over ? r.contains("from") && !r["from"].is_number_integer()
              : !r.contains("from") || !r["from"].is_number_integer() || !r.contains("to") || !r["to"].is_number_integer()))
      st.ctx.fail("\"repeat\" needs {\"var\": name, \"from\": int, \"to\": int} or {\"var\": name, \"over\": {\"$data\": ...}}");
    if (!spec.contains("object")) st.ctx.fail("\"repeat\" needs an \"object\"");
    long long from = 0, to = 0;
    if (over) {
      if (!r["over"].is_object() || !r["over"].contains("$data")) st.ctx.fail("\"repeat\" \"over\" needs {\"$data\": file, \"pointer\": ...}");
      const json list = resolveData(r["over"], st);
      if (!list.is_array()) st.ctx.fail("\"repeat\" \"over\" needs an array");
      from = r.contains("from") ? r["from"].get<long long>() : 0;
      to = static_cast<long long>(list.size()) - 1;
    } else {
      from = r["from"].get<long long>();
      to = r["to"].get<long long>();
    }
    // (counted in unsigned arithmetic: the ends may be any 64-bit numbers)
    const unsigned long long count =
        to < from ? 0 : static_cast<unsigned long long>(to) - static_cast<unsigned long long>(from) + 1;
    if (count > 100001) st.ctx.fail("\"repeat\" range too large");
    Vars inner = vars;
    for (unsigned long long k = 0; k < count; ++k) {
      countBuilt(st);
      inner[r["var"].get<std::string>()] = static_cast<long long>(static_cast<unsigned long long>(from) + k);
      buildInto(spec["object"], inner, parent, out, st);
    }
    return;
  }
  if (spec.is_object() && spec.contains("include")) {
    if (!spec["include"].is_string()) st.ctx.fail("\"include\" must be a content file path");
    if (st.includeDepth > 16) st.ctx.fail("includes nested too deep");
    const std::string inc = spec["include"].get<std::string>();
    json doc = st.loader->readJson(inc);
    BuildState sub = st;
    sub.file = inc;
    sub.ctx.file = inc;
    sub.includeDepth = st.includeDepth + 1;
    if (doc.contains("templates")) {
      if (!doc["templates"].is_object()) sub.ctx.fail("\"templates\" must be an object");
      for (auto& [k, v] : doc["templates"].items()) sub.templates[k] = v;
    }
    if (!doc.contains("objects") || !doc["objects"].is_array()) sub.ctx.fail("included file has no \"objects\" array");
    Vars inner = vars;
    if (spec.contains("with") && spec["with"].is_object())
      for (auto& [k, v] : spec["with"].items()) inner[k] = v;
    for (auto& o : doc["objects"]) buildInto(o, inner, parent, out, sub);
    // Keep the deferred resolutions of the included file.
    st.ctx = std::move(sub.ctx);
    st.ctx.file = st.file;
    return;
  }
  out.push_back(buildObject(spec, vars, parent, st));
}

}  // namespace

namespace {
std::map<std::string, std::function<std::string()>>& choosers() {
  static std::map<std::string, std::function<std::string()>> c;
  return c;
}
}  // namespace

void SceneLoader::setChooser(const std::string& key, std::function<std::string()> choose) { choosers()[key] = std::move(choose); }

std::string SceneLoader::choice(const std::string& key) {
  auto it = choosers().find(key);
  return it == choosers().end() || !it->second ? std::string() : it->second();
}

json SceneLoader::readJson(const std::string& path) const {
  // Content paths stay inside the content folder.
  fs::path p(path);
  for (auto& part : p)
    if (part == "..") throw ContentError(path, "", "", "path leaves the content folder");
  fs::path full = p.is_absolute() ? p : fs::path(contentDir_) / p;
  // A folder or a pipe in a file's place names the file (and a pipe never blocks the load).
  os::FileText read = os::readRegularFile(full.string(), kMaxFileBytes);
  if (read.status == os::FileStatus::Missing) throw ContentError(path, "", "", "cannot open file");
  if (read.status == os::FileStatus::Refused) throw ContentError(path, "", "", read.why);
  const std::string text = std::move(read.text);
  try {
    json doc = json::parse(text);
    checkNesting(doc, path);
    return doc;
  } catch (const json::parse_error& e) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    throw ContentError(path, "", "", "syntax error at line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + e.what());
  } catch (const json::exception& e) {
    // the parser's other refusals, such as a number too large for a double ("1e400")
    throw ContentError(path, "", "", std::string("cannot be read: ") + e.what());
  }
}

bool nestedWithinLimit(const json& doc) {
  std::vector<std::pair<const json*, int>> stack{{&doc, 1}};
  while (!stack.empty()) {
    auto [j, depth] = stack.back();
    stack.pop_back();
    if (!j->is_structured()) continue;
    if (depth > kMaxContentNesting) return false;
    for (const json& e : *j) stack.emplace_back(&e, depth + 1);
  }
  return true;
}

std::unique_ptr<Scene> SceneLoader::load(const std::string& sceneName) const {
  for (char c : sceneName)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
      throw ContentError("scenes/" + sceneName + ".json", "", "", "bad scene name");
  return loadFile("scenes/" + sceneName + ".json", sceneName);
}

std::unique_ptr<Scene> SceneLoader::loadFile(const std::string& file, const std::string& sceneName) const {
  return loadJson(readJson(file), file, sceneName);
}

std::unique_ptr<Scene> SceneLoader::loadJson(const json& doc, const std::string& file, const std::string& sceneName) const {
  checkNesting(doc, file);
  BuildState st;
  st.loader = this;
  st.file = file;
  st.ctx.file = file;
  if (!doc.is_object()) st.ctx.fail("a scene file must be a JSON object");
  if (doc.contains("templates")) {
    if (!doc["templates"].is_object()) st.ctx.fail("\"templates\" must be an object");
    st.templates = doc["templates"];
  }
  if (!doc.contains("objects") || !doc["objects"].is_array()) st.ctx.fail("scene file has no \"objects\" array");
  std::vector<std::unique_ptr<GameObject>> roots;
  for (auto& o : doc["objects"]) buildInto(o, {}, nullptr, roots, st);
  auto scene = std::make_unique<Scene>(sceneName);
  for (auto& r : roots) scene->addRoot(std::move(r));
  Scene* sp = scene.get();
  st.ctx.resolvePath = [sp](const std::string& p) { return sp->findPath(p); };
  st.ctx.runDeferred();
  return scene;
}

GameObject* SceneLoader::instantiate(const json& spec, GameObject* parent, const std::string& file) const {
  checkNesting(spec, file);
  BuildState st;
  st.loader = this;
  st.file = file;
  st.ctx.file = file;
  st.ctx.objectPath = parent ? parent->path() : std::string();
  std::vector<std::unique_ptr<GameObject>> built;
  buildInto(spec, {}, parent, built, st);
  Engine& e = Engine::get();
  st.ctx.resolvePath = [&e](const std::string& p) { return e.findPath(p); };
  // References resolve before anything wakes up.
  std::vector<GameObject*> raws;
  for (auto& b : built) raws.push_back(b.get());
  Scene scratch("");
  for (auto& b : built) scratch.addRoot(std::move(b));
  st.ctx.resolvePath = [&](const std::string& p) -> GameObject* {
    if (GameObject* o = scratch.findPath(p)) return o;
    return e.findPath(p);
  };
  st.ctx.runDeferred();
  for (GameObject* raw : raws) {
    auto owned = scratch.detachRoot(raw);
    if (parent) {
      parent->addChild(std::move(owned));
    } else {
      if (!e.activeScene()) e.setScene(std::make_unique<Scene>(""));
      e.activeScene()->addRoot(std::move(owned))->refreshActivation();
    }
  }
  return raws.empty() ? nullptr : raws.front();
}

}  // namespace patrol
