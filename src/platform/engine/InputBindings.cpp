/*
 * Maps sets of held key names to axis values and actions, and keeps that mapping in a JSON file.
 * load parses the text and hands it to fromJson, which lays the file's entries over the defaults;
 * fileText produces the text that save writes and that load measures against the size limit.
 * rebind and rebindButton change only the object in memory, so a change lasts beyond the run only
 * after save. Key names are lower-cased on the way in, because lookups compare them exactly.
 */
#include "platform/engine/InputBindings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/os/DataFile.h"

namespace patrol {

using json = nlohmann::json;

namespace {
// The largest input.json read; the game never writes a larger one, so what it saves it reads.
constexpr std::size_t kMaxBindingsBytes = 1u << 20;

// Key names are compared as SDL gives them, lower case ("Left Shift" is "left shift").
std::string lower(std::string s) {
  // The cast to unsigned char is needed: std::tolower is undefined for the negative values that
  // bytes above 127 take where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

InputBindings InputBindings::defaults() {
  InputBindings b;
  // Each entry lists name, positive keys, negative keys, stick, invertStick and triggers, in that
  // order.
  b.axes = {
      {"Horizontal", {"right", "d"}, {"left", "a"}, "leftx", false, false},
      {"Vertical", {"up", "w"}, {"down", "s"}, "lefty", true, true},
  };
  b.actions = {
      {"Boost", {"left shift", "right shift"}, {"a"}},
      {"Brake", {"space"}, {"x"}},
      {"Pause", {"escape", "p"}, {"start"}},
      {"Respawn", {"r"}, {"leftshoulder"}},
  };
  return b;
}

// The field names written here are the ones fromJson reads, so the two must change together. Axes
// and actions become objects keyed by name, which means two entries sharing a name would leave
// only the later one.
json InputBindings::toJson() const {
  json j;
  json ax = json::object();
  for (auto& a : axes) ax[a.name] = {{"positive", a.positive}, {"negative", a.negative}, {"stick", a.stick}, {"invertStick", a.invertStick}, {"triggers", a.triggers}};
  j["axes"] = ax;
  json ac = json::object();
  for (auto& a : actions) ac[a.name] = {{"keys", a.keys}, {"buttons", a.buttons}};
  j["actions"] = ac;
  j["deadZone"] = deadZone;
  return j;
}

// Starts from the defaults and replaces only the fields present, so
// {"axes":{"Vertical":{"positive":["I"]}}} makes "i" the sole positive key and leaves "down" and
// "s" as they are. An unknown axis or action name adds a new entry. A value of the wrong type
// throws with its place in the file, and since the result is built in a local, the caller never
// gets half-read bindings.
InputBindings InputBindings::fromJson(const json& j) {
  if (!j.is_object()) throw std::runtime_error("expected an object with \"axes\" and \"gamepadButtons\"");
  InputBindings b = defaults();
  auto strings = [](const json& v, const std::string& where) {
    if (!v.is_array()) throw std::runtime_error(where + ": expected a list of key names");
    std::vector<std::string> out;
    for (auto& e : v) {
      if (!e.is_string()) throw std::runtime_error(where + ": key names are strings");
      out.push_back(lower(e.get<std::string>()));
    }
    return out;
  };
  if (j.contains("axes")) {
    if (!j["axes"].is_object()) throw std::runtime_error("axes: expected an object of axis names");
    for (auto& [name, a] : j["axes"].items()) {
      const std::string where = "axes/" + name;
      if (!a.is_object()) throw std::runtime_error(where + ": expected an object");
      AxisBinding* target = nullptr;
      for (auto& x : b.axes)
        if (x.name == name) target = &x;
      if (!target) {
        b.axes.push_back(AxisBinding{name, {}, {}, "", false, false});
        // Taken after the push_back, which may move the vector's elements; the pointer is looked
        // up afresh for each axis.
        target = &b.axes.back();
      }
      if (a.contains("positive")) target->positive = strings(a["positive"], where + "/positive");
      if (a.contains("negative")) target->negative = strings(a["negative"], where + "/negative");
      if (a.contains("stick")) {
        if (!a["stick"].is_string()) throw std::runtime_error(where + "/stick: expected a gamepad axis name");
        target->stick = a["stick"].get<std::string>();
      }
      if (a.contains("invertStick")) {
        if (!a["invertStick"].is_boolean()) throw std::runtime_error(where + "/invertStick: expected true or false");
        target->invertStick = a["invertStick"].get<bool>();
      }
      if (a.contains("triggers")) {
        if (!a["triggers"].is_boolean()) throw std::runtime_error(where + "/triggers: expected true or false");
        target->triggers = a["triggers"].get<bool>();
      }
    }
  }
  if (j.contains("actions")) {
    if (!j["actions"].is_object()) throw std::runtime_error("actions: expected an object of action names");
    for (auto& [name, a] : j["actions"].items()) {
      const std::string where = "actions/" + name;
      if (!a.is_object()) throw std::runtime_error(where + ": expected an object");
      const std::string& actionName = name;  // a lambda may not name a structured binding in every compiler
      auto it = std::find_if(b.actions.begin(), b.actions.end(), [&](const ActionBinding& x) { return x.name == actionName; });
      // insert returns the iterator to the new element; the old one may be invalid once the vector
      // grows.
      if (it == b.actions.end()) it = b.actions.insert(b.actions.end(), ActionBinding{name, {}, {}});
      if (a.contains("keys")) it->keys = strings(a["keys"], where + "/keys");
      if (a.contains("buttons")) it->buttons = strings(a["buttons"], where + "/buttons");
    }
  } else if (j.contains("gamepadButtons")) {
    // An older file: each gamepad button named the keys it pressed; the button goes to the
    // action those keys drive.
    if (!j["gamepadButtons"].is_object()) throw std::runtime_error("gamepadButtons: expected an object of button names");
    // The default buttons go first, so only the file's remain. With no "actions" in the file, the
    // keys matched below are the default ones: {"y":["space"]} gives Brake the button "y" and
    // drops its "x". A button whose keys drive no action ends up nowhere.
    for (auto& a : b.actions) a.buttons.clear();
    for (auto& [button, keys] : j["gamepadButtons"].items())
      for (const std::string& k : strings(keys, "gamepadButtons/" + button))
        for (auto& a : b.actions)
          if (std::find(a.keys.begin(), a.keys.end(), k) != a.keys.end() &&
              std::find(a.buttons.begin(), a.buttons.end(), button) == a.buttons.end())
            a.buttons.push_back(button);
  }
  if (j.contains("deadZone")) {
    // The type is tested first, so get is never reached for a non-number and the error names the
    // field. 0 is accepted, 1 is not.
    if (!j["deadZone"].is_number() || j["deadZone"].get<double>() < 0.0 || j["deadZone"].get<double>() >= 1.0)
      throw std::runtime_error("deadZone: expected a number from 0 to below 1");
    b.deadZone = j["deadZone"].get<float>();
  }
  return b;
}

// Gives usable bindings whatever the file holds. Only a missing file is written, with the
// defaults; one that is refused or malformed stays untouched, so the player's edits can still be
// corrected.
InputBindings InputBindings::load(const std::string& file, Log& log) {
  const os::FileText read = os::readRegularFile(file, kMaxBindingsBytes);
  const std::string name = std::filesystem::path(file).filename().string();
  if (read.status == os::FileStatus::Missing) {
    InputBindings d = defaults();
    d.save(file);
    return d;
  }
  if (read.status == os::FileStatus::Refused) {
    log.error(name + " " + read.why + "; using the default key bindings");
    return defaults();
  }
  // The false argument turns off exceptions: a syntax error yields a discarded value, tested next.
  json j = json::parse(read.text, nullptr, false);
  if (j.is_discarded()) {
    log.error(name + ": not valid JSON; using the default key bindings");
    return defaults();
  }
  try {
    InputBindings b = fromJson(j);
    // Bindings that could not be saved again (a bind would write a file over the limit, which
    // the next start refuses) are refused now, while the file is left as it is.
    if (const std::size_t n = b.fileText().size(); n > kMaxBindingsBytes) {
      log.error(name + ": its bindings take " + std::to_string(n) + " bytes as the game writes them, more than the " +
                std::to_string(kMaxBindingsBytes) + " it reads; using the default key bindings");
      return defaults();
    }
    return b;
  } catch (const std::exception& e) {
    // The reason from fromJson follows the file name, as in "input.json: axes/Vertical/stick:
    // expected a gamepad axis name; using the default key bindings".
    log.error(name + ": " + e.what() + "; using the default key bindings");
    return defaults();
  }
}

std::string InputBindings::fileText() const {
  // Laid out for editing; without the indentation when that would not fit the limit.
  const json j = toJson();
  // The replace handler substitutes bytes that are not valid UTF-8; the default handler would
  // throw on them. Even the compact form may exceed the limit, so both callers check the size
  // themselves.
  std::string text = j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  if (text.size() > kMaxBindingsBytes) text = j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  return text;
}

bool InputBindings::save(const std::string& file, std::string* whyNot) const {
  // Write aside, then rename: a crash never leaves half a file. A write that fails for now (a
  // full disk, a read-only folder) is tried again while the game runs.
  std::string text = fileText(), why;
  // Text over the limit is never written, since load would refuse it at the next start; the
  // existing file stays.
  bool ok = false;
  if (text.size() > kMaxBindingsBytes)
    why = "the bindings would take " + std::to_string(text.size()) + " bytes, more than the game reads";
  else
    ok = os::replaceOrKeep(file, std::move(text), why);
  if (whyNot) *whyNot = why;
  return ok;
}

// Each side counts once however many of its keys are held, and opposite sides cancel. With the
// defaults, "up" and "w" together give Vertical 1, and adding "s" gives 0. An unknown axis reads
// 0.
float InputBindings::keyAxis(const std::string& axis, const std::set<std::string>& held) const {
  for (auto& a : axes) {
    if (a.name != axis) continue;
    float v = 0.f;
    for (auto& k : a.positive)
      if (held.count(k)) {
        v += 1.f;
        break;
      }
    for (auto& k : a.negative)
      if (held.count(k)) {
        v -= 1.f;
        break;
      }
    return v;
  }
  return 0.f;
}

// Returns a pointer into the actions vector, valid only until that vector changes, or null for an
// unknown name.
const ActionBinding* InputBindings::action(const std::string& name) const {
  for (auto& a : actions)
    if (a.name == name) return &a;
  return nullptr;
}

// Works on whichever set it is given: Input passes the held keys for getAction and this frame's
// presses for getActionDown. Gamepad buttons sit in the same set under a "gamepad " prefix, so by
// default Brake answers to "space" or "gamepad x".
bool InputBindings::actionHeld(const std::string& name, const std::set<std::string>& held) const {
  const ActionBinding* a = action(name);
  if (!a) return false;
  for (auto& k : a->keys)
    if (held.count(k)) return true;
  for (auto& button : a->buttons)
    if (held.count("gamepad " + button)) return true;
  return false;
}

// The target is an axis name ending in + or -, or a plain action name. "Vertical+" with "I"
// replaces both "up" and "w" by "i".
bool InputBindings::rebind(const std::string& target, const std::string& key) {
  if (target.empty() || key.empty()) return false;
  const std::string k = lower(key);
  std::vector<std::string>* slot = nullptr;
  const char sign = target.back();
  if (sign == '+' || sign == '-') {
    const std::string name = target.substr(0, target.size() - 1);
    for (auto& a : axes)
      if (a.name == name) slot = sign == '+' ? &a.positive : &a.negative;
  } else {
    for (auto& a : actions)
      if (a.name == target) slot = &a.keys;
  }
  // Tested before anything is erased, so an unknown target leaves the bindings unchanged.
  if (!slot) return false;
  // The key is taken from every other use, so it drives one thing only. Binding "r" to Brake
  // therefore leaves Respawn with no key. Erasing alters only the inner key lists, so slot still
  // points at the right one.
  for (auto& a : axes) {
    std::erase(a.positive, k);
    std::erase(a.negative, k);
  }
  for (auto& a : actions) std::erase(a.keys, k);
  slot->assign(1, k);
  return true;
}

// The same exclusivity for gamepad buttons: giving "a" to Pause replaces "start" and takes "a"
// from Boost. Keys are not touched, and an unknown action or empty button changes nothing.
bool InputBindings::rebindButton(const std::string& name, const std::string& button) {
  if (button.empty() || !action(name)) return false;
  const std::string b = lower(button);
  for (auto& a : actions) {
    std::erase(a.buttons, b);
    if (a.name == name) a.buttons.assign(1, b);
  }
  return true;
}

}  // namespace patrol
