#pragma once
// Small scene helpers of the menu screens: showing and hiding a panel from a button, the back
// key (escape, and the phone's back button), a mode's progress label, and the portrait layout.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/Ui.h"

namespace patrol {

// Shows or hides its target from a button binding (a sub-panel with no controller operation).
class PanelSwitch : public Component {
 public:
  Ref<GameObject> target;
  void Show();
  void Hide();
  void Toggle();
};

// The back key: on "escape" (the phone's back button arrives as "ac back"), clicks the first of
// its buttons that is on screen (not covered by a panel) and interactable, so back follows the
// open panel; while a loading screen counts it does nothing. Input stage values, read in update.
class BackKey : public Component {
 public:
  std::vector<Ref<Button>> buttons;
  void update() override;
};

// "N / 10" levels completed in a mode, from the progress key, every frame.
class ModeProgress : public Component {
 public:
  int mode = 1;
  Ref<Text> label;
  Ref<Image> bar;  // fill: completed / 10
  void update() override;
};

// Portrait screens (taller than wide) get their own canvas reference size (1080x1920 by
// default), so buttons keep their touch size instead of shrinking to fit 1920 wide.
class CanvasOrientation : public Component {
 public:
  Vec2 portraitReference{1080.f, 1920.f};
  void awake() override;
  void lateUpdate() override;

 private:
  void apply();
  Vec2 landscape_{1920.f, 1080.f};
};

// A wider vertical field of view on portrait screens, so the subject keeps its width on screen.
class PortraitCamera : public Component {
 public:
  float portraitFieldOfView = 70.f;  // degrees, vertical
  void awake() override;
  void lateUpdate() override;

 private:
  float landscape_ = -1.f;
};

// The place of a UI object on portrait screens; on landscape screens it keeps its authored
// rect. Members left at their "unset" default keep the authored value. Applied after update,
// from the engine's screen size, every frame (a window may turn).
class PortraitRect : public Component {
 public:
  static constexpr float kUnset = -1.0e9f;
  Vec2 anchorMin{kUnset, kUnset}, anchorMax{kUnset, kUnset};
  Vec2 anchoredPosition{kUnset, kUnset};
  Vec2 sizeDelta{kUnset, kUnset};
  float scale = 1.f;  // uniform object scale in portrait

  void awake() override;
  void lateUpdate() override;
  static bool portrait();

 private:
  void apply(bool portrait);
  bool captured_ = false, applied_ = false;
  Vec2 authoredMin_, authoredMax_, authoredPos_, authoredSize_;
  Vec3 authoredScale_{1.f};
};

}  // namespace patrol
