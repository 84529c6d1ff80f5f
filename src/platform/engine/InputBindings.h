#pragma once
// Which keys, gamepad sticks and buttons drive the named input axes and keys. Saved as
// input.json in the data folder (written with the defaults on first run, so it can be
// edited), changed at run time with rebind(). Key names are SDL's, lower case ("left",
// "a", "left shift"); gamepad names are SDL's ("leftx", "righttrigger", "a", "dpup").
//
// Defaults:
//   Horizontal: right / d (+), left / a (-), left stick X
//   Vertical:   up / w (+), down / s (-), right trigger minus left trigger, or left stick Y
//   gamepad buttons: a -> "left shift" (boost), x -> "space" (brake), b and back -> "escape",
//   start -> "escape"
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace patrol {

class Log;

struct AxisBinding {
  std::string name;
  std::vector<std::string> positive, negative;  // keys
  std::string stick;         // gamepad axis: "leftx", "lefty", "rightx", "righty", "" none
  bool invertStick = false;  // stick up (SDL: negative) reads positive
  bool triggers = false;     // right trigger minus left trigger also drives it
};

class InputBindings {
 public:
  static InputBindings defaults();
  // From a file; a missing file gets the defaults written to it; a bad one is logged
  // (naming the file and the entry) and the defaults are used, the file left as it is.
  static InputBindings load(const std::string& file, Log& log);
  // False (with why) when the file could not be written now; a passing fault is tried again
  // while the game runs (os::replaceOrKeep). Never writes a file larger than load() reads.
  bool save(const std::string& file, std::string* whyNot = nullptr) const;
  // The file's text as save() writes it.
  std::string fileText() const;
  nlohmann::json toJson() const;
  // Throws std::runtime_error naming the entry on bad data.
  static InputBindings fromJson(const nlohmann::json& j);

  // Axis value from the held keys: +1, -1 or 0 (both held cancel out).
  float keyAxis(const std::string& axis, const std::set<std::string>& held) const;
  // Replaces the keys of one direction ("Horizontal+", "Vertical-") with `key`. False for an
  // unknown axis.
  bool rebind(const std::string& axisAndSign, const std::string& key);

  // Saves to the running game's file (see bindingsFile); false when there is none or the
  // write fails.
  bool saveToGame() const;

  std::vector<AxisBinding> axes;
  std::map<std::string, std::vector<std::string>> gamepadKeys;  // gamepad button -> key names
  float deadZone = 0.18f;
};

// The running game's bindings file, input.json in the data folder; "" before the game starts.
const std::string& bindingsFile();

}  // namespace patrol
