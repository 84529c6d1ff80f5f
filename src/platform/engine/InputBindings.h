#pragma once
// Which keys, gamepad sticks and buttons drive the named input axes and keys. Saved as
// input.json in the data folder (written with the defaults on first run, so it can be
// edited), changed at run time with rebind(). Key names are SDL's, lower case ("left",
// "a", "left shift"); gamepad names are SDL's ("leftx", "righttrigger", "a", "dpup").
//
// Defaults:
//   Horizontal: right / d (+), left / a (-), left stick X
//   Vertical:   up / w (+), down / s (-), right trigger minus left trigger, or left stick Y
//   actions (keys; gamepad buttons): Boost left shift / right shift; a. Brake space; x.
//   Pause escape / p; start. Respawn r; leftshoulder.
// A key or a button drives one thing: binding it somewhere takes it from wherever it was.
// The back keys (Escape, the phone's back, the pad's B and BACK) always go back and pause,
// whatever is bound (see Input::backDown).
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace patrol {

class Log;

// A named action of the game ("Boost", "Brake", "Pause", "Respawn"): held while any of its
// keys or gamepad buttons is held.
struct ActionBinding {
  std::string name;
  std::vector<std::string> keys;     // key names
  std::vector<std::string> buttons;  // gamepad button names ("a", "start")
};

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
  // True while a key or button of the action is among `held` (the held keys, in which a
  // gamepad button reads "gamepad NAME").
  bool actionHeld(const std::string& action, const std::set<std::string>& held) const;
  const ActionBinding* action(const std::string& name) const;
  // Makes `key` the one key of a direction ("Horizontal+", "Vertical-") or an action
  // ("Boost"), taking it from any other. False for an unknown direction or action.
  bool rebind(const std::string& target, const std::string& key);
  // Makes `button` the one gamepad button of an action, taking it from any other.
  bool rebindButton(const std::string& action, const std::string& button);

  // Saves to the running game's file (see bindingsFile); false when there is none or the
  // write fails.
  bool saveToGame() const;

  std::vector<AxisBinding> axes;
  std::vector<ActionBinding> actions;
  float deadZone = 0.18f;
};

// The running game's bindings file, input.json in the data folder; "" before the game starts.
const std::string& bindingsFile();

}  // namespace patrol
