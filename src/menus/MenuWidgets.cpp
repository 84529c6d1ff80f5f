/*
 * Scene components for the menu screens, most of which poll each frame, while the panel switch
 * acts only when called. The three portrait components save the authored values in awake before
 * writing anything, then choose between those and their portrait values in lateUpdate. They share
 * one orientation test, so canvas, camera and rects turn together.
 */
#include "menus/MenuWidgets.h"

#include <algorithm>

#include "flow/Flow.h"
#include "menus/ControlsPage.h"
#include "menus/MenuCommon.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/render/Scene3D.h"
#include "platform/ui/UiLayout.h"
#include "state/Facts.h"
#include "state/Keys.h"

namespace patrol {

void PanelSwitch::Show() { menus::setActive(target, true); }
void PanelSwitch::Hide() { menus::setActive(target, false); }
void PanelSwitch::Toggle() {
  // Flips the object's own flag, so under an inactive parent the state changes but nothing
  // appears.
  if (GameObject* o = target.get()) o->setActive(!o->activeSelf());
}

void BackKey::update() {
  Engine& e = Engine::get();
  Input& in = e.input();
  if (!in.backDown()) return;
  // The controls page takes the keys while it waits for a new one: an Escape that gives up
  // the capture closes nothing.
  if (ControlsPage* c = e.findObjectOfType<ControlsPage>(); c && c->takesKeys()) return;
  // While a loading screen counts, the scene is on its way out: back has nowhere to go.
  if (LoadNextScene* l = e.findObjectOfType<LoadNextScene>(); l && l->isActiveAndEnabled()) return;
  // A button is on screen when a press at its centre reaches it (no panel covers it).
  UiLayout layout;
  layout.build(e, e.screenWidth, e.screenHeight);
  // List order is priority: the loop ends at the first button clicked, so one press takes one step
  // back even if that click uncovers another listed button.
  for (auto& r : buttons) {
    Button* b = r.get();
    if (!b || !b->interactable || !b->gameObject()->activeInHierarchy()) continue;
    const int n = layout.find(b->gameObject());
    // A covered button is skipped because the hit at its centre is something else. One that the
    // layout does not hold (n below 0) skips this test and is clicked.
    if (n >= 0 && layout.hitTest(layout.nodes()[static_cast<size_t>(n)].screenCenter()).button != b) continue;
    b->click();
    return;
  }
}

void ModeProgress::update() {
  if (!facts::isMode(mode)) return;
  // A stored 12 shows as 10 / 10 and a negative count as 0, which keeps the fill between 0 and 1;
  // 7 completed fills 0.7.
  const int done = std::clamp(menus::readInt(keys::LevelsCompletedMode(mode)), 0, facts::kLevelsPerMode);
  if (Text* t = label.get()) t->text = std::to_string(done) + " / " + std::to_string(facts::kLevelsPerMode);
  if (Image* i = bar.get()) i->fillAmount = static_cast<float>(done) / static_cast<float>(facts::kLevelsPerMode);
}

// ---------------------------------------------------------------- portrait layout

bool PortraitRect::portrait() {
  const Engine& e = Engine::get();
  // A square screen counts as landscape.
  return e.screenHeight > e.screenWidth;
}

void CanvasOrientation::awake() {
  // Must come before apply, which overwrites these two fields: on a tall screen the portrait size
  // would otherwise be saved as the landscape one.
  if (Canvas* c = gameObject()->getComponent<Canvas>()) landscape_ = Vec2(c->referenceWidth, c->referenceHeight);
  apply();
}

void CanvasOrientation::lateUpdate() { apply(); }

void CanvasOrientation::apply() {
  Canvas* c = gameObject()->getComponent<Canvas>();
  if (!c) return;
  const Vec2 ref = PortraitRect::portrait() ? portraitReference : landscape_;
  c->referenceWidth = ref.x;
  c->referenceHeight = ref.y;
}

void PortraitCamera::awake() {
  if (Camera* cam = gameObject()->getComponent<Camera>()) landscape_ = cam->fieldOfView;
  lateUpdate();
}

void PortraitCamera::lateUpdate() {
  Camera* cam = gameObject()->getComponent<Camera>();
  // Without a camera in awake landscape_ stays at -1, and a camera added later is left alone.
  if (cam && landscape_ > 0.f) cam->fieldOfView = PortraitRect::portrait() ? portraitFieldOfView : landscape_;
}

void PortraitRect::awake() {
  if (RectTransform* rt = gameObject()->getComponent<RectTransform>()) {
    authoredMin_ = rt->anchorMin;
    authoredMax_ = rt->anchorMax;
    authoredPos_ = rt->anchoredPosition;
    authoredSize_ = rt->sizeDelta;
    authoredScale_ = gameObject()->localScale();
    captured_ = true;
  }
  lateUpdate();
}

void PortraitRect::lateUpdate() {
  const bool p = portrait();
  // Writes only when the orientation changes. applied_ starts false, so a landscape start leaves
  // the rect untouched, and changes made by other code last until the next turn.
  if (captured_ && p != applied_) apply(p);
}

void PortraitRect::apply(bool p) {
  RectTransform* rt = gameObject()->getComponent<RectTransform>();
  if (!rt) return;
  applied_ = p;
  // Only x is compared with the unset mark, so a pair is taken or left whole; set x and y
  // together.
  auto pick = [p](const Vec2& portraitValue, const Vec2& authored) { return p && portraitValue.x != kUnset ? portraitValue : authored; };
  rt->anchorMin = pick(anchorMin, authoredMin_);
  rt->anchorMax = pick(anchorMax, authoredMax_);
  rt->anchoredPosition = pick(anchoredPosition, authoredPos_);
  rt->sizeDelta = pick(sizeDelta, authoredSize_);
  // The portrait scale replaces the authored x and y instead of multiplying them: 2, 2, 1 with
  // scale 0.8 becomes 0.8, 0.8, 1.
  gameObject()->setLocalScale(p ? Vec3(scale, scale, authoredScale_.z) : authoredScale_);
}

PATROL_COMPONENT(PortraitCamera) { t.field("portraitFieldOfView", &PortraitCamera::portraitFieldOfView); }

PATROL_COMPONENT(CanvasOrientation) { t.field("portraitReference", &CanvasOrientation::portraitReference); }

PATROL_COMPONENT(PortraitRect) {
  t.field("anchorMin", &PortraitRect::anchorMin);
  t.field("anchorMax", &PortraitRect::anchorMax);
  t.field("anchoredPosition", &PortraitRect::anchoredPosition);
  t.field("sizeDelta", &PortraitRect::sizeDelta);
  t.field("scale", &PortraitRect::scale);
}

PATROL_COMPONENT(PanelSwitch) {
  t.field("target", &PanelSwitch::target);
  t.op("Show", &PanelSwitch::Show);
  t.op("Hide", &PanelSwitch::Hide);
  t.op("Toggle", &PanelSwitch::Toggle);
}

PATROL_COMPONENT(BackKey) { t.field("buttons", &BackKey::buttons); }

PATROL_COMPONENT(ModeProgress) {
  t.field("mode", &ModeProgress::mode);
  t.field("label", &ModeProgress::label);
  t.field("bar", &ModeProgress::bar);
}

}  // namespace patrol
