#pragma once
// The player's devices, read from SDL's event queue once a frame (input stage): keyboard,
// mouse, touch (fingers act as pointer button 0, a pinch as the scroll wheel) and game
// controllers (plugged in and out at any time). They feed Input (keys by lower-case SDL
// name, the bound axes, pointer position in drawable pixels, buttons, motion, wheel, the
// last device used) and hand pointer and focus events to the UI.
//
// Everything comes from events, never from SDL's state arrays, so events pushed into the
// queue (tests, automation) travel the same road as real ones.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/engine/InputBindings.h"
#include "platform/engine/Math.h"
#include "platform/ui/UiInput.h"

namespace patrol {

class Input;

class InputDevices {
 public:
  InputDevices();
  ~InputDevices();
  void openControllers();

  // Start of the input stage: forgets last frame's pointer and focus events.
  void beginFrame();
  // One event. `toDrawable` converts window coordinates to drawable pixels (high DPI).
  void handle(const SDL_Event& e, Input& in, Vec2 toDrawable, Vec2 drawableSize);
  // After the events: the bound axes' sticks and triggers.
  void endFrame(Input& in);

  std::vector<PointerEvent> pointers;
  std::vector<NavCommand> nav;
  Vec2 mouse{-1.f};
  bool mouseInside = false;
  int controllers() const { return static_cast<int>(pads_.size()); }
  // Keys held now (keyboard and gamepad), for the automation dump.
  std::set<std::string> heldSet() const;

 private:
  void keyChange(Input& in, const std::string& key, bool down);
  std::map<std::string, int> held_;  // key -> sources holding it (keyboard, gamepad)
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  std::map<std::string, float> padAxes_;  // SDL axis name -> -1..1 (last moved pad)
  std::map<SDL_FingerID, int> fingers_;   // finger -> pointer slot
  SDL_FingerID primaryFinger_ = -1;
  bool havePrimary_ = false;
};

}  // namespace patrol
