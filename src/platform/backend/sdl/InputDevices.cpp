/*
 * Turns SDL events into Input state and into the pointer and navigation lists the UI reads. Each
 * frame runs beginFrame(), then handle() for each event, then endFrame(). Keys, buttons and
 * pointer moves reach Input as their events arrive, while pad axes are only stored and are worked
 * out against the bindings in endFrame(). Held keys, finger slots and pad axes carry over between
 * frames, because SDL reports changes rather than states.
 */
#include "platform/backend/sdl/InputDevices.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/engine/Input.h"

namespace patrol {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The raw range is lopsided: -32768 / 32767 falls just below -1, so it is clamped.
float axisValue(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.f, -1.f, 1.f); }

}  // namespace

InputDevices::InputDevices() = default;

InputDevices::~InputDevices() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

void InputDevices::openControllers() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // Keyed by instance id because the removal event names a pad that way, whereas opening takes a
    // device index.
    if (SDL_GameController* pad = SDL_GameControllerOpen(i)) pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
  }
}

void InputDevices::beginFrame() {
  pointers.clear();
  nav.clear();
}

std::set<std::string> InputDevices::heldSet() const {
  std::set<std::string> s;
  for (auto& [k, n] : held_)
    if (n > 0) s.insert(k);
  return s;
}

// Input hears only of the first press and the last release. With two pads holding the same button
// the count is 2; the first release leaves 1 and sends nothing, the second reaches 0 and sends the
// release. The floor at 0 absorbs a release whose press was forgotten on focus loss; a count of -1
// would swallow the next press.
void InputDevices::keyChange(Input& in, const std::string& key, bool down) {
  int& n = held_[key];
  const bool was = n > 0;
  n = std::max(0, n + (down ? 1 : -1));
  const bool now = n > 0;
  if (was != now) in.setKey(key, now);
}

void InputDevices::handle(const SDL_Event& e, Input& in, Vec2 toDrawable, Vec2 drawableSize) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      const std::string name = lower(SDL_GetKeyName(e.key.keysym.sym));
      if (name.empty()) break;
      in.setLastDevice(InputDevice::KeyboardMouse);
      if (down) {
        // Runs ahead of the repeat check below, so a held arrow keeps stepping through the UI,
        // while submit needs a fresh press.
        if (name == "up") nav.push_back(NavCommand::Up);
        else if (name == "down") nav.push_back(NavCommand::Down);
        else if (name == "left") nav.push_back(NavCommand::Left);
        else if (name == "right") nav.push_back(NavCommand::Right);
        else if ((name == "return" || name == "keypad enter") && !e.key.repeat) nav.push_back(NavCommand::Submit);
      }
      // Repeats have no releases of their own: a press and two repeats would count 3, and one
      // release would leave the key held.
      if (e.key.repeat) break;
      keyChange(in, name, down);
      break;
    }
    case SDL_MOUSEMOTION: {
      // Mouse events that SDL makes out of touches are dropped, since the finger cases already
      // report them.
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      mouse = Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)) * toDrawable;
      mouseInside = true;
      in.moveMouse(mouse);
      pointers.push_back({PointerEvent::Kind::Move, 0, mouse});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      mouse = Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) * toDrawable;
      in.moveMouse(mouse);
      in.setLastDevice(InputDevice::KeyboardMouse);
      // SDL numbers the buttons left, middle, right; Input takes left 0, right 1, middle 2. Other
      // buttons still move the pointer but press nothing.
      const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (b < 0) break;
      in.setMouseButton(b, down);
      if (b == 0) pointers.push_back({down ? PointerEvent::Kind::Down : PointerEvent::Kind::Up, 0, mouse});
      break;
    }
    case SDL_MOUSEWHEEL:
      in.addScroll(e.wheel.preciseY * 0.1f);
      in.setLastDevice(InputDevice::KeyboardMouse);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are shares of the window, so they scale by the drawable size and not by
      // toDrawable: 0.5 across 1280 pixels is 640.
      const Vec2 pos(e.tfinger.x * drawableSize.x, e.tfinger.y * drawableSize.y);
      in.setLastDevice(InputDevice::Touch);
      if (e.type == SDL_FINGERDOWN) {
        int slot = 0;
        // Finds the lowest free slot; the break leaves before ++slot. With slots 0 and 2 taken it
        // stops at 1, giving pointer id 1001, clear of the mouse's id 0.
        for (bool used = true; used; ++slot) {
          used = false;
          for (auto& [f, s] : fingers_)
            if (s == slot) used = true;
          if (!used) break;
        }
        fingers_[e.tfinger.fingerId] = slot;
        pointers.push_back({PointerEvent::Kind::Down, 1000 + slot, pos});
        // The first finger down also acts as the mouse, moved before the press so the press lands
        // under it. When it lifts, no finger already down takes over; the next new one does.
        if (!havePrimary_) {
          havePrimary_ = true;
          primaryFinger_ = e.tfinger.fingerId;
          in.moveMouse(pos);
          in.setMouseButton(0, true);
        }
      } else {
        auto it = fingers_.find(e.tfinger.fingerId);
        if (it == fingers_.end()) break;
        const int id = 1000 + it->second;
        const bool primary = havePrimary_ && primaryFinger_ == e.tfinger.fingerId;
        if (e.type == SDL_FINGERMOTION) {
          pointers.push_back({PointerEvent::Kind::Move, id, pos});
          if (primary) in.moveMouse(pos);
        } else {
          pointers.push_back({PointerEvent::Kind::Up, id, pos});
          fingers_.erase(it);
          if (primary) {
            in.moveMouse(pos);
            in.setMouseButton(0, false);
            havePrimary_ = false;
          }
        }
      }
      break;
    }
    case SDL_MULTIGESTURE:
      // Two fingers apart or together: the scroll wheel (zoom).
      if (e.mgesture.numFingers >= 2) in.addScroll(e.mgesture.dDist * 2.5f);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
        pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      break;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = pads_.find(e.cdevice.which);
      if (it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
      }
      // Axes are stored by name and not by pad, so they are dropped once no pad is left; a stick
      // held while unplugging would otherwise keep its value.
      if (pads_.empty()) padAxes_.clear();
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const char* n = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis));
      if (!n) break;
      const float v = axisValue(e.caxis.value);
      padAxes_[n] = v;
      // The value is stored regardless, but only a push beyond the dead zone makes the gamepad the
      // last device, so a drifting stick does not take over from the keyboard.
      if (std::abs(v) > in.bindings().deadZone) in.setLastDevice(InputDevice::Gamepad);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button));
      if (!n) break;
      const std::string name = n;
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      in.setLastDevice(InputDevice::Gamepad);
      if (down) {
        if (name == "dpup") nav.push_back(NavCommand::Up);
        else if (name == "dpdown") nav.push_back(NavCommand::Down);
        else if (name == "dpleft") nav.push_back(NavCommand::Left);
        else if (name == "dpright") nav.push_back(NavCommand::Right);
        else if (name == "a") nav.push_back(NavCommand::Submit);
      }
      // The prefix keeps a pad's "a" apart from the keyboard's "a" in the shared counts.
      keyChange(in, "gamepad " + name, down);
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) mouseInside = false;
      if (e.window.event == SDL_WINDOWEVENT_ENTER) mouseInside = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys held when the window lost focus would never see their release.
        for (auto& [k, n] : held_)
          if (n > 0) in.setKey(k, false);
        held_.clear();
      }
      break;
    default:
      break;
  }
}

void InputDevices::endFrame(Input& in) {
  const InputBindings& bindings = in.bindings();
  auto pad = [&](const std::string& n) {
    auto it = padAxes_.find(n);
    return it == padAxes_.end() ? 0.f : it->second;
  };
  for (const AxisBinding& a : bindings.axes) {
    float v = 0.f;
    // The larger deflection wins whatever its sign; on a tie the stick, tried first, stays.
    auto stronger = [&](float c) {
      if (std::abs(c) > std::abs(v)) v = c;
    };
    if (!a.stick.empty()) {
      float s = pad(a.stick);
      if (a.invertStick) s = -s;
      // The rest of the travel is stretched over the full range, so the axis starts from 0 at the
      // edge of the dead zone. With a dead zone of 0.2, -0.6 becomes (-0.6 + 0.2) / 0.8 = -0.5.
      if (std::abs(s) < bindings.deadZone) s = 0.f;
      else s = (s - std::copysign(bindings.deadZone, s)) / (1.f - bindings.deadZone);
      stronger(s);
    }
    if (a.triggers) {
      // The triggers work against each other: right 1 with left 0.25 gives 0.75, and both fully
      // pulled give 0.
      const float t = pad("righttrigger") - pad("lefttrigger");
      stronger(std::abs(t) < 0.05f ? 0.f : t);
    }
    // Sent every frame, zero included, so a centred stick replaces the value sent before.
    in.setDeviceAxis(a.name, v);
  }
}

}  // namespace patrol
