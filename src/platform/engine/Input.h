#pragma once
// Input state for one frame: named axes ("Horizontal", "Vertical"), keys by lower-case name
// ("up", "a", "space", "left shift"), pointer buttons, motion and wheel. Devices (SDL) and the
// automation driver feed the same state, so injected input travels the player's road.
//
// An axis reads, in order: the driver's held value (`input Vertical 1`) when set; else the
// stronger of the keys bound to it (InputBindings: ↑/W, ↓/S, ...) and the devices' value
// (sticks, triggers, the on-screen pedals). The bound keys are whatever keys are held, from
// the keyboard, a gamepad button mapped to a key, or the driver (`input key:w 1`), so a key
// drives the same way in a window and headless.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/InputBindings.h"
#include "platform/engine/Math.h"

namespace patrol {

enum class InputDevice { KeyboardMouse, Touch, Gamepad };

class Input {
 public:
  // Axis value in [-1, 1] (see the header comment).
  float getAxis(const std::string& name) const;
  // The parts of it: the bound keys held now (+1, -1 or 0), and the devices' value.
  float keyAxis(const std::string& name) const;
  float deviceAxis(const std::string& name) const;
  void setHeldAxis(const std::string& name, float value);  // automation; persists until changed
  void clearHeldAxis(const std::string& name);
  void setDeviceAxis(const std::string& name, float value);  // devices, refreshed every frame

  bool getKey(const std::string& key) const;
  bool getKeyDown(const std::string& key) const;  // went down this frame
  bool getKeyUp(const std::string& key) const;    // went up this frame
  // An action of the bindings ("Boost", "Pause"): held, or pressed this frame.
  bool getAction(const std::string& action) const { return bindings_.actionHeld(action, keys_); }
  bool getActionDown(const std::string& action) const { return bindings_.actionHeld(action, down_); }
  // A back key went down this frame: Escape, the phone's back, the pad's B or BACK. Not
  // remappable: it closes what is open and pauses a level.
  bool backDown() const;
  void setKey(const std::string& key, bool down);

  // Pointer: button 0 left/touch, 1 right, 2 middle. Position in window pixels, y down.
  bool getMouseButton(int b) const { return b >= 0 && b < 3 && mouse_[b]; }
  bool getMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown_[b]; }
  bool getMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp_[b]; }
  void setMouseButton(int b, bool down);
  Vec2 mousePosition() const { return mousePos_; }
  Vec2 mouseDelta() const { return mouseDelta_; }  // pixels this frame
  float scrollDelta() const { return scroll_; }
  void moveMouse(Vec2 pos);
  void addScroll(float s) { scroll_ += s; }

  InputDevice lastDevice() const { return lastDevice_; }
  void setLastDevice(InputDevice d) { lastDevice_ = d; }

  // Which keys drive which axes, and the gamepad's sticks and buttons. The defaults until the
  // input plugin loads the player's input.json.
  const InputBindings& bindings() const { return bindings_; }
  InputBindings& bindings() { return bindings_; }
  void setBindings(InputBindings b) { bindings_ = std::move(b); }

  // Automation: a key or button change applied at the start of the next frame, so that its
  // down/up edge is seen by that frame like a device event.
  void queueKey(const std::string& key, bool down) { queuedKeys_.push_back({key, down}); }
  void queueMouseButton(int b, bool down) { queuedButtons_.push_back({b, down}); }

  // Called by the engine at the start of each frame, before devices are polled.
  void beginFrame();
  const std::map<std::string, float>& heldAxes() const { return held_; }
  const std::set<std::string>& heldKeys() const { return keys_; }
  const std::set<std::string>& keysDown() const { return down_; }  // went down this frame

 private:
  std::vector<std::pair<std::string, bool>> queuedKeys_;
  std::vector<std::pair<int, bool>> queuedButtons_;
  std::map<std::string, float> held_, device_;
  std::set<std::string> keys_, down_, up_;
  bool mouse_[3] = {}, mouseDown_[3] = {}, mouseUp_[3] = {};
  Vec2 mousePos_{0.f}, mouseDelta_{0.f};
  float scroll_ = 0.f;
  InputDevice lastDevice_ = InputDevice::KeyboardMouse;
  InputBindings bindings_ = InputBindings::defaults();
};

}  // namespace patrol
