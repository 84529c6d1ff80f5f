#pragma once
// Pointer and focus input for the UI, run in the input stage of every frame (also while the
// game is suspended, so a full-screen ad stays clickable):
//   - a press goes to the topmost button, toggle or slider under the pointer; releasing over
//     the same button clicks it (Button::click), over the same toggle flips it;
//   - Button::pressed is true while a pointer that pressed it is down and over it (several
//     fingers can hold several buttons: the on-screen pedals), Button::hovered while the
//     mouse is over it;
//   - sliders follow the pointer that pressed them;
//   - arrows / d-pad move a focus across the interactable, navigable buttons that can be
//     seen; return / gamepad A clicks the focused one; the screen's UiNavigation says where
//     the focus first appears, whether it moves at all, and which buttons ← and → press.
// Devices (SDL) turn their events into PointerEvents and NavCommands; no SDL here.
#include <functional>
#include <map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/ui/UiLayout.h"

namespace patrol {

class Engine;
class Button;
class Canvas;

// How the arrows / d-pad and Return / A act on a screen, set on a canvas or a panel. The
// topmost one on screen rules (the last laid out: an open panel over its canvas, a later
// canvas over an earlier one); with none, the focus moves freely.
//   - focusMoves false: no focus at all, the keys are the game's (a level being driven:
//     the arrows steer and Return presses nothing);
//   - firstSelected: where the focus appears on the first arrow or Return (which only shows
//     the focus, it presses nothing yet);
//   - onLeft / onRight: ← and → press these buttons instead of moving the focus, which stays
//     where it is (the garage pages its vehicles as its on-screen arrows do).
class UiNavigation : public Component {
 public:
  bool focusMoves = true;
  Ref<Button> firstSelected;
  Ref<Button> onLeft, onRight;
};

struct PointerEvent {
  enum class Kind { Move, Down, Up, Cancel };
  Kind kind = Kind::Move;
  int id = 0;        // 0 the mouse; touches 1000 + finger
  Vec2 position{0.f};  // window pixels, y down
};

enum class NavCommand { Up, Down, Left, Right, Submit, Clear };

class UiInput {
 public:
  // One frame of UI input against the UI as it is now.
  void process(Engine& engine, int width, int height, const std::vector<PointerEvent>& pointers, const std::vector<NavCommand>& nav);
  Button* focused() const { return focused_.get(); }
  // Where the mouse is (hover), when it is over the window.
  void setMouse(Vec2 position, bool inside) {
    mouse_ = position;
    mouseInside_ = inside;
  }
  // True while some pointer press started on a UI control.
  bool capturing() const { return !presses_.empty(); }
  // Something that covered the screen went away (a full-screen ad closed): on the next frame
  // the focus goes to the first button of what is now on top (its UiNavigation's
  // firstSelected, else its top-left button), so the next arrow moves on from there.
  static void focusFirstNextFrame();

 private:
  struct Press {
    Ref<Component> target;  // the button, toggle or slider pressed
    Vec2 position{0.f};
  };
  void move(const UiLayout& layout, Vec2 dir);
  void keepFocusInPlace();
  void focusFirst(const UiNavigation* rule);
  // One focus key against the screen's rule; `click` presses a button (at most once a frame).
  void navigate(Engine& engine, int width, int height, NavCommand c, const UiNavigation* rule, const std::function<bool(Button*)>& click);
  std::map<int, Press> presses_;
  Ref<Button> focused_;
  Vec2 focusAt_{0.f};  // centre of the focused button when last seen
  const Canvas* focusCanvas_ = nullptr;  // compared only, never read through
  bool hadFocus_ = false;
  Vec2 mouse_{-1.f};
  bool mouseInside_ = false;
  UiLayout layout_;
};

}  // namespace patrol
