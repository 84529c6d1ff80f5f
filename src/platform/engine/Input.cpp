/*
 * Merges the driver's, keys' and devices' values into axes, and turns key and button changes into
 * edges that last one frame. setKey and setMouseButton compare each change with the held state to
 * find an edge. beginFrame wipes the previous frame's edges and motion, so it has to run before
 * devices are polled.
 */
#include "platform/engine/Input.h"

#include <algorithm>
#include <cmath>

namespace patrol {

float Input::getAxis(const std::string& name) const {
  if (auto it = held_.find(name); it != held_.end()) return it->second;
  const float k = keyAxis(name), d = deviceAxis(name);
  // On a tie the keys win: key 1 against stick -1 reads 1.
  return std::abs(d) > std::abs(k) ? d : k;
}
float Input::keyAxis(const std::string& name) const { return bindings_.keyAxis(name, keys_); }
float Input::deviceAxis(const std::string& name) const {
  auto it = device_.find(name);
  return it == device_.end() ? 0.f : it->second;
}
void Input::setHeldAxis(const std::string& name, float value) { held_[name] = std::clamp(value, -1.f, 1.f); }
void Input::clearHeldAxis(const std::string& name) { held_.erase(name); }
void Input::setDeviceAxis(const std::string& name, float value) { device_[name] = std::clamp(value, -1.f, 1.f); }

bool Input::getKey(const std::string& key) const { return keys_.count(key) > 0; }
bool Input::getKeyDown(const std::string& key) const { return down_.count(key) > 0; }
bool Input::getKeyUp(const std::string& key) const { return up_.count(key) > 0; }
bool Input::backDown() const {
  return down_.count("escape") || down_.count("ac back") || down_.count("gamepad b") || down_.count("gamepad back");
}
// A repeated press of a held key makes no new edge. A press and release within one frame leaves
// both edges set, though the key is no longer held.
void Input::setKey(const std::string& key, bool down) {
  const bool was = keys_.count(key) > 0;
  if (down && !was) {
    keys_.insert(key);
    down_.insert(key);
  } else if (!down && was) {
    keys_.erase(key);
    up_.insert(key);
  }
}

void Input::setMouseButton(int b, bool down) {
  if (b < 0 || b >= 3) return;
  if (down && !mouse_[b]) mouseDown_[b] = true;
  if (!down && mouse_[b]) mouseUp_[b] = true;
  mouse_[b] = down;
}

void Input::moveMouse(Vec2 pos) {
  // Moves add up: from x 0 to 10 to 15 in one frame gives 15.
  mouseDelta_ += pos - mousePos_;
  mousePos_ = pos;
}

void Input::beginFrame() {
  down_.clear();
  up_.clear();
  for (int i = 0; i < 3; ++i) mouseDown_[i] = mouseUp_[i] = false;
  mouseDelta_ = Vec2(0.f);
  scroll_ = 0.f;
  // Replayed after the clearing above, which would otherwise erase these edges.
  for (auto& [k, d] : queuedKeys_) setKey(k, d);
  for (auto& [b, d] : queuedButtons_) setMouseButton(b, d);
  queuedKeys_.clear();
  queuedButtons_.clear();
}

}  // namespace patrol
