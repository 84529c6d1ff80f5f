/*
 * Plays an automation script against the running engine and prints the game's state as JSON on
 * request. A script line is split into tokens and begun; a command that takes time only records
 * the frames to run or the scene to wait for, and those frames are then run one by one through the
 * frame function the owner supplied. A main loop can therefore call step() and get control back
 * after a frame, while run() and execute() loop until the work is finished. start() has to come
 * before step(), as it sets the stream to read. A quit, from the script or the engine, is kept in
 * one flag that drops the frames still owed and ends the reading.
 */
#include "app/Driver.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

#include "app/Numbers.h"

#include "platform/analytics/Analytics.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/os/Os.h"
#include "platform/engine/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "state/Handover.h"

namespace patrol {

namespace {

// One command runs at most this many frames (about 11.5 days of game time): a larger count
// is a typing error, not a run anyone waits for.
constexpr long long kMaxFrames = 60'000'000;
// The same limit in seconds: 60,000,000 / 60 = 1,000,000, so "seconds" can never ask for more
// frames than "frames" can.
constexpr double kMaxSeconds = static_cast<double>(kMaxFrames) / 60.0;

bool parseInt(const std::string& s, long long& out) { return numbers::parseWhole(s, out); }
bool parseDouble(const std::string& s, double& out) { return numbers::parseDecimal(s, out); }

}  // namespace

// Splits at white space. A quoted token keeps its outer quotes, so that later checks can tell "5"
// in quotes from a bare 5; isQuoted() and unquote() rely on this. On an unterminated string the
// tokens found so far are dropped and only the error counts.
std::vector<std::string> Driver::tokenize(const std::string& line, std::string& error) {
  std::vector<std::string> out;
  size_t i = 0;
  // The bytes go to isspace as unsigned char, because a negative char, as in UTF-8 text, would be
  // undefined behaviour there.
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    // A # starts a comment only where a token would begin: in a#b it is an ordinary character, and
    // so it is inside quotes.
    if (i >= line.size() || line[i] == '#') break;
    if (line[i] == '"') {
      std::string tok = "\"";
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        // A backslash takes the next character literally, so \" does not end the string and \n
        // gives the letter n, not a line break.
        if (c == '\\' && i < line.size()) {
          tok += line[i++];
          continue;
        }
        if (c == '"') {
          closed = true;
          break;
        }
        tok += c;
      }
      if (!closed) {
        error = "unterminated string";
        return {};
      }
      out.push_back(tok + "\"");
    } else {
      size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
      out.push_back(line.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

// The size test matters: a lone quote character is both front and back, and unquote() would then
// ask for a length of 1 - 2, which wraps.
static bool isQuoted(const std::string& t) { return t.size() >= 2 && t.front() == '"' && t.back() == '"'; }
static std::string unquote(const std::string& t) { return isQuoted(t) ? t.substr(1, t.size() - 2) : t; }

// The quit request is copied after the frame, so that the next advance() or step() sees it before
// running another.
void Driver::frame() {
  runFrame_();
  if (engine_.quitRequested()) quit_ = true;
}

// Does at most one frame of the pending work and reports through ranFrame whether it did. A call
// may also just close the work, with no frame run and no error, for example when the awaited scene
// is already active.
std::string Driver::advance(bool& ranFrame) {
  ranFrame = false;
  if (framesLeft_ > 0) {
    if (quit_) {
      framesLeft_ = 0;
      return {};
    }
    frame();
    ranFrame = true;
    --framesLeft_;
    return {};
  }
  if (!until_) return {};
  const std::string name = untilScene_;
  // The scene is tested before the limit and the quit, so a scene reached on the very last frame
  // counts. With a limit of 2 the test is made after 0, 1 and 2 frames, and a limit of 0 passes
  // only if the scene is active already.
  if (engine_.activeSceneName() == name) {
    until_ = false;
    return {};
  }
  if (untilCount_ >= untilLimit_ || quit_) {
    until_ = false;
    if (quit_ && untilCount_ < untilLimit_) return "the game quit before scene '" + name + "'";
    return "scene '" + name + "' not reached in " + std::to_string(untilLimit_) + " frames (at '" + engine_.activeSceneName() + "')";
  }
  frame();
  ranFrame = true;
  ++untilCount_;
  return {};
}

// Runs one line to its end, frames included, and returns the first error or an empty text.
std::string Driver::execute(const std::string& line) {
  std::string err = begin(line);
  bool ran = false;
  while (err.empty() && pending()) err = advance(ran);
  return err;
}

// Starts a command. Only frames, seconds and until-scene leave work behind for advance(); the
// others are complete on return. An empty text means success, which also covers blank and comment
// lines.
std::string Driver::begin(const std::string& line) {
  std::string err;
  std::vector<std::string> t = tokenize(line, err);
  if (!err.empty()) return err;
  if (t.empty()) return {};
  const std::string& cmd = t[0];
  auto need = [&](size_t lo, size_t hi) { return t.size() - 1 >= lo && t.size() - 1 <= hi; };

  if (cmd == "frames") {
    long long n;
    if (!need(1, 1) || !parseInt(t[1], n) || n < 0 || n > kMaxFrames)
      return "frames needs a whole number of frames from 0 to " + std::to_string(kMaxFrames);
    framesLeft_ = n;
    return {};
  }
  if (cmd == "seconds") {
    double s;
    if (!need(1, 1) || !parseDouble(t[1], s) || s < 0 || s > kMaxSeconds)
      return "seconds needs a decimal number of seconds from 0 to " + std::to_string(static_cast<long long>(kMaxSeconds));
    // Rounded to the nearest frame at 60 a second: 0.5 gives 30 frames, and 0.01 gives 0.6, so 1
    // frame.
    framesLeft_ = std::llround(60.0 * s);
    return {};
  }
  if (cmd == "until-scene") {
    long long limit = 10000;
    if (!need(1, 2) || (t.size() == 3 && (!parseInt(t[2], limit) || limit < 0 || limit > kMaxFrames)))
      return "until-scene needs NAME [N] (N: frames from 0 to " + std::to_string(kMaxFrames) + ")";
    untilScene_ = unquote(t[1]);
    untilLimit_ = limit;
    untilCount_ = 0;
    until_ = true;
    return {};
  }
  if (cmd == "call") {
    if (!need(1, 2)) return "call needs Type.operation [ARG]";
    const auto dot = t[1].find('.');
    if (dot == std::string::npos) return "call needs Type.operation";
    const std::string type = t[1].substr(0, dot), opName = t[1].substr(dot + 1);
    const TypeInfo* ti = Registry::get().find(type);
    if (!ti) return "unknown component type '" + type + "'";
    const OperationInfo* op = ti->findOperation(opName);
    if (!op) return "'" + type + "' has no operation '" + opName + "'";
    OpArg arg;
    arg.kind = op->arg;
    const bool has = t.size() == 3;
    switch (op->arg) {
      case ArgKind::None:
        if (has) return "'" + t[1] + "' takes no argument";
        break;
      case ArgKind::Int: {
        long long v;
        if (!has || !parseInt(t[2], v) || v < INT32_MIN || v > INT32_MAX) return "'" + t[1] + "' needs an integer argument";
        arg.i = static_cast<int>(v);
        break;
      }
      case ArgKind::String:
        if (!has || !isQuoted(t[2])) return "'" + t[1] + "' needs a double-quoted string argument";
        arg.s = unquote(t[2]);
        break;
      case ArgKind::Object:
        if (!has) return "'" + t[1] + "' needs an object path argument";
        arg.obj = engine_.findPath(unquote(t[2]));
        if (!arg.obj) return "no object at path '" + unquote(t[2]) + "'";
        break;
    }
    // The first component of exactly this type in the engine's order receives the call; other
    // instances are not touched.
    Component* target = nullptr;
    for (Component* c : engine_.allComponents())
      if (c->typeInfo() == ti) {
        target = c;
        break;
      }
    if (!target) return "no live component of type '" + type + "'";
    try {
      callOperation(*target, *op, arg);
    } catch (const std::exception& e) {
      // An exception from the operation goes to the game's log and the script carries on; it is
      // not a script error.
      engine_.log().exception(e.what(), type + "." + opName);
    }
    if (engine_.quitRequested()) quit_ = true;
    return {};
  }
  if (cmd == "press") {
    if (!need(1, 1)) return "press needs PATH";
    const std::string path = unquote(t[1]);
    GameObject* o = engine_.findPath(path);
    if (!o) return "no object at path '" + path + "'";
    if (!o->activeInHierarchy()) return "object '" + path + "' is not active";
    Button* b = o->getComponent<Button>();
    if (!b) return "object '" + path + "' has no button";
    if (!b->interactable) return "button '" + path + "' is not interactable";
    b->click();
    if (engine_.quitRequested()) quit_ = true;
    return {};
  }
  if (cmd == "set") {
    long long v;
    if (!need(2, 2) || !parseInt(t[2], v) || v < INT32_MIN || v > INT32_MAX) return "set needs KEY and a 32-bit integer VALUE";
    engine_.store().setInt(unquote(t[1]), static_cast<std::int32_t>(v));
    return {};
  }
  if (cmd == "static") {
    if (!need(2, 2)) return "static needs Owner.name VALUE";
    // The value is handed over as typed, quotes included, and the setter decides whether it is
    // valid.
    for (auto& s : handoverStatics())
      if (s.name == t[1]) {
        std::string e = s.set(t[2]);
        return e.empty() ? e : "static " + t[1] + ": " + e;
      }
    return "unknown static '" + t[1] + "'";
  }
  if (cmd == "input") {
    double v;
    if (!need(2, 2) || !parseDouble(t[2], v)) return "input needs NAME VALUE";
    const std::string name = unquote(t[1]);  // "key:left shift" needs quotes for its space
    if (name.rfind("key:", 0) == 0) {
      if (name.size() == 4) return "input key: needs a key name";
      engine_.input().queueKey(name.substr(4), v != 0.0);
    } else if (name.rfind("mouse:", 0) == 0) {
      long long b;
      if (!parseInt(name.substr(6), b) || b < 0 || b > 2) return "input mouse:N needs N of 0 to 2";
      engine_.input().queueMouseButton(static_cast<int>(b), v != 0.0);
    } else if (name.rfind("tilt:", 0) == 0) {
      // The phone's orientation sensor: one angle of its reading, in degrees.
      DeviceTilt tilt = engine_.input().tilt();
      const std::string part = name.substr(5);
      if (part == "beta" && v >= -180.0 && v <= 180.0) tilt.beta = static_cast<float>(v);
      else if (part == "gamma" && v >= -90.0 && v <= 90.0) tilt.gamma = static_cast<float>(v);
      else if (part == "screen" && (v == 0.0 || v == 90.0 || v == 180.0 || v == 270.0)) tilt.screenAngle = static_cast<int>(v);
      else return "input tilt: needs beta (-180 to 180), gamma (-90 to 90) or screen (0, 90, 180 or 270)";
      // Only the named angle changes and the other two keep their last reading, so a full pose can
      // be built up over several input lines.
      tilt.present = true;
      engine_.input().setTilt(tilt);
    } else {
      // A name without one of the prefixes above is taken as an axis, and only then does the -1 to
      // 1 range apply.
      if (v < -1.0 || v > 1.0) return "axis value must be between -1 and 1";
      engine_.input().setHeldAxis(name, static_cast<float>(v));
    }
    return {};
  }
  if (cmd == "dump") {
    if (!need(0, 0)) return "dump takes no argument";
    // Keys and texts may come from outside the game (the store file, a script): never fail on bad UTF-8.
    std::cout << dumpText() << "\n" << std::flush;
    return {};
  }
  if (cmd == "screenshot") {
    if (!need(1, 1)) return "screenshot needs FILE";
    if (!Host::get().screenshot()) return "screenshot needs a renderer (run windowed or with --offscreen)";
    return Host::get().screenshot()(unquote(t[1]));
  }
  if (cmd == "quit") {
    quit_ = true;
    return {};
  }
  // Looked up last, so a built-in command wins over a host command of the same name. String
  // arguments still carry their quotes here.
  if (const DriverCommand* ext = Host::get().command(cmd)) {
    std::vector<std::string> args(t.begin() + 1, t.end());
    std::string e = (*ext)(args);
    if (engine_.quitRequested()) quit_ = true;
    return e;
  }
  return "unknown command '" + cmd + "'";
}

// The state as one line of JSON, keys in name order at every level. The components, by far the
// largest member (every field of every component of the scene), are written straight into the
// text instead of being built as a tree first and printed after: the same text, in a fraction of
// the time, which every scripted run pays at each dump.
std::string Driver::dumpText() {
  using json = nlohmann::json;
  // Keys and texts may come from outside the game (the store file, a script): never fail on bad UTF-8.
  auto text = [](const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); };
  const Time& tm = engine_.time();
  json j;
  j["scene"] = engine_.activeSceneName();
  j["frame"] = tm.frameCount;
  j["time"] = tm.time;
  j["realTime"] = tm.realtimeSinceStartup;
  j["timeScale"] = tm.timeScale;
  j["listenerVolume"] = engine_.listenerVolume;
  json store = json::object();
  for (auto& [k, v] : engine_.store().all()) store[k] = v;
  j["store"] = store;
  j["log"] = engine_.log().takeNew();
  j["analytics"] = analytics::takeNew();
  j["opened"] = os::takeOpened();
  json shared = json::array();
  for (auto& s : os::takeShared()) shared.push_back({{"title", s.title}, {"subject", s.subject}, {"body", s.body}});
  j["shared"] = shared;
  // A null value leaves the member out. A name already set above is overwritten.
  for (auto& [name, fn] : Host::get().dumpMembers()) {
    json v = fn();
    if (!v.is_null()) j[name] = std::move(v);
  }
  const std::string componentsKey = "components";
  j.erase(componentsKey);  // written below from the scene; no member takes its name

  // Each type's components in the order of the scene, each one's fields by name (a name given
  // twice keeps its last value, as an object does).
  std::map<std::string, std::vector<Component*>> byType;
  for (Component* c : engine_.allComponents()) {
    const TypeInfo* ti = c->typeInfo();
    if (!ti) continue;
    // The sorted field list is built once per type and kept across dumps. It holds pointers into
    // the type's field table, which must therefore stay in place.
    auto [slot, fresh] = fieldOrder_.try_emplace(ti);
    std::vector<FieldText>& order = slot->second;
    if (fresh) {
      for (const FieldInfo& f : ti->fields) order.push_back({&f, text(json(f.name)) + ":"});
      // The sort has to be stable: equal names stay in declaration order, so erasing the earlier
      // of two neighbours keeps the last one. Fields b, a, a sort to a, a, b and end as the second
      // a, then b.
      std::stable_sort(order.begin(), order.end(), [](const FieldText& a, const FieldText& b) { return a.field->name < b.field->name; });
      for (size_t i = 0; i + 1 < order.size();)
        if (order[i].field->name == order[i + 1].field->name) order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }
    byType[ti->name].push_back(c);
  }
  // One printer appends every component's values to the text: as json::dump prints them, without
  // a string and a printer made for each of the thousands of values.
  std::string components = "{";
  // The printer writes to the same string that the code below appends to, so the order of the
  // calls is the order of the text. It is an internal class of the JSON library, so a library
  // update can change it.
  nlohmann::detail::serializer<json> printer(nlohmann::detail::output_adapter<char>(components), ' ', json::error_handler_t::replace);
  for (auto& [type, list] : byType) {
    if (components.size() > 1) components += ',';
    components += text(json(type));
    components += ":[";
    for (size_t i = 0; i < list.size(); ++i) {
      components += i == 0 ? "{" : ",{";
      bool first = true;
      for (const FieldText& f : fieldOrder_[list[i]->typeInfo()]) {
        if (!first) components += ',';
        first = false;
        components += f.key;
        printer.dump(f.field->dump(*list[i]), false, false, 0);
      }
      components += '}';
    }
    components += ']';
  }
  components += '}';

  std::string out = "{";
  bool placed = false;
  auto member = [&](const std::string& key, const std::string& value) {
    if (out.size() > 1) out += ',';
    out += text(json(key));
    out += ':';
    out += value;
  };
  for (auto& [key, value] : j.items()) {
    // The members come in name order, so the components go in before the first greater key, such
    // as "frame". If no key is greater they are added after the loop.
    if (!placed && componentsKey < key) {
      member(componentsKey, components);
      placed = true;
    }
    member(key, text(value));
  }
  if (!placed) member(componentsKey, components);
  out += '}';
  return out;
}

int Driver::run(std::istream& in) {
  start(in);
  while (step()) {
  }
  return status();
}

// Keeps only the stream's address: the stream must live until the last step().
void Driver::start(std::istream& in) {
  script_ = &in;
  line_ = 0;
  status_ = 0;
  done_ = false;
}

// Returns true after one frame, or false once the script is over. Commands that need no frame run
// on in the same call. For "frames 2" then "quit", two calls return true and the third reads the
// quit and returns false.
bool Driver::step() {
  while (!done_) {
    std::string err;
    if (pending()) {
      bool ran = false;
      err = advance(ran);
      if (err.empty() && ran) return true;
    } else {
      std::string line;
      if (quit_ || !script_ || !std::getline(*script_, line)) {
        done_ = true;
        break;
      }
      // Counted only when a line is read, so an error that comes up while waiting still names the
      // line that began the wait.
      ++line_;
      err = begin(line);
    }
    if (!err.empty()) {
      std::cerr << "error: line " << line_ << ": " << err << std::endl;
      // The first error ends the script, and the lines after it are not read.
      status_ = 1;
      done_ = true;
    }
  }
  return false;
}

}  // namespace patrol
