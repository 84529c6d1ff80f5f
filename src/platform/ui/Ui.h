#pragma once
// Retained-mode UI data: rect transforms on a 1920x1080 reference canvas, panels and images,
// text labels, buttons bound to registered operations, sliders, toggles and a small animator.
// These hold the state the game reads and writes; drawing and pointer hit-testing are the
// renderer's (nothing draws in headless runs).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/FieldTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace patrol {

// One handler bound to a button or toggle: an operation of a component on a target object.
struct UiBinding {
  Ref<GameObject> target;
  std::string targetPath;
  std::string type;       // component type name
  std::string operation;  // registered operation
  OpArg arg;
  std::string argPath;  // for ArgKind::Object; "" means the button's own object
};

template <>
struct FieldTraits<UiBinding> {
  static void load(const json& j, LoadContext& ctx, UiBinding& out);
  static json dump(const UiBinding& b);
};

// Calls a binding as a click would; errors are logged as exception records.
void invokeBinding(const UiBinding& b, GameObject* self);

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.f, 0.f};  // reference pixels from the anchor, y up
  Vec2 sizeDelta{100.f, 100.f};     // reference pixels (added to the anchor span)
};

// A screen-space canvas. Its reference size is scaled to the window: by default so that the
// whole reference rectangle fits ("expand": portrait windows get a taller canvas, wide ones
// a wider one); matchWidthOrHeight 0..1 blends between matching the width (0) and the
// height (1) instead. Canvases draw above the 3D image in rising sortOrder.
class Canvas : public Component {
 public:
  float referenceWidth = 1920.f, referenceHeight = 1080.f;
  int sortOrder = 0;
  float matchWidthOrHeight = -1.f;  // -1: expand (fit the reference rectangle)
};

class Image : public Component {
 public:
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  SpriteRef sprite;          // "" plain panel; procedural sprite names are the renderer's
  float fillAmount = 1.f;    // 0..1, used when fillMethod is not 0
  int fillMethod = 0;        // 0 none, 1 horizontal from the left
  float cornerRadius = 0.f;  // reference pixels
  bool raycastTarget = false;
  // Drawing extras: a segmented bar (segments > 1, gaps of segmentGap reference pixels),
  // an outline, a soft drop shadow, and sprites kept square inside the rectangle.
  int segments = 0;
  float segmentGap = 6.f;
  float outline = 0.f;  // reference pixels
  Vec4 outlineColor{1.f, 1.f, 1.f, 1.f};
  bool shadow = false;
  bool preserveAspect = false;
  float displayedFill = -1.f;  // the fill as drawn, easing towards fillAmount (renderer)
};

// Where text sits in its rectangle.
enum class TextAlign : std::uint8_t { UpperLeft, Upper, UpperRight, Left, Center, Right, LowerLeft, Lower, LowerRight };
// Reads an alignment: "left", "center", "right", with "upper" or "top", "lower" or "bottom"
// for the rows (anything else: the middle).
TextAlign parseTextAlign(std::string_view s);
// The fraction of the free width left of the text (0, 0.5, 1), and of the free height above it.
inline float textAlignX(TextAlign a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
inline float textAlignY(TextAlign a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

// What the UI draws for a label's text: the text itself, or its translation while a language
// other than English is in force (platform/locale installs it). The game's own state, the
// dumps and the logs keep the English.
using TextShownFn = std::string_view (*)(std::string_view);
void setTextShown(TextShownFn fn);
std::string_view textShown(std::string_view text);
// True while labels may be drawn in other words than their own (a language other than English).
bool textTranslated();

class Text : public Component {
 public:
  std::string text;
  int fontSize = 40;  // reference pixels
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  std::string alignment = "center";  // left, center, right (with "upper"/"lower": top, bottom)
  bool bold = true;
  bool shadow = false;  // a soft dark copy under the text, for text over the 3D scene
  // False: drawn as it stands in every language (an ad network's own creative).
  bool translate = true;

  // `alignment` as read: parsed once, and again only after the field changes.
  TextAlign align() const {
    if (alignment != alignRead_) {
      alignRead_ = alignment;
      align_ = parseTextAlign(alignment);
    }
    return align_;
  }

 private:
  mutable std::string alignRead_ = "center";
  mutable TextAlign align_ = TextAlign::Center;
};

class Button : public Component {
 public:
  bool interactable = true;
  std::vector<UiBinding> onClick;
  // Clicks the button as a pointer would. False (and nothing called) when the button is not
  // active in the hierarchy or not interactable.
  bool click();
  // Presentation state, written by the input layer.
  bool hovered = false, pressed = false, focused = false;
  // False keeps keyboard and gamepad focus away (on-screen pedals, HUD buttons).
  bool navigable = true;
  float pressVisual = 0.f, hoverVisual = 0.f;  // eased 0..1 by the renderer
};

class Slider : public Component {
 public:
  float minValue = 0.f, maxValue = 1.f, value = 0.f;
  bool wholeNumbers = false;
  void setValue(float v);
};

class Toggle : public Component {
 public:
  bool isOn = false;
  std::vector<UiBinding> onValueChanged;
  Ref<GameObject> graphic;  // drawn only while isOn (a tick); none: the toggle draws a switch
  bool toggle();
};

// Named animation states; playing "Flash" on the camera flash fades a full-screen image.
class Animator : public Component {
 public:
  std::vector<std::string> states;
  std::string state;    // current state, "" idle
  float stateTime = 0;  // game seconds in the state
  int playCount = 0;
  void Play(const std::string& name);
  void update() override { stateTime += Engine_dt(); }

 private:
  static float Engine_dt();
};

}  // namespace patrol
