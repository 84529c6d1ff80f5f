#include "platform/ui/UiInput.h"

#include <algorithm>
#include <cmath>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

namespace patrol {

namespace {

void setSliderFrom(const UiLayout& layout, Slider* s, Vec2 pos) {
  const int n = layout.find(s->gameObject());
  if (n < 0) return;
  const UiNode& node = layout.nodes()[static_cast<size_t>(n)];
  const float knob = node.screenSize().y * 0.5f;
  const float x0 = node.screenMin.x + knob, x1 = node.screenMax.x - knob;
  const float t = x1 > x0 ? std::clamp((pos.x - x0) / (x1 - x0), 0.f, 1.f) : 0.f;
  s->setValue(s->minValue + (s->maxValue - s->minValue) * t);
}

// A button the player can move the focus to: active, interactable, navigable and not
// covered by something else at its centre.
bool reachable(const UiLayout& layout, size_t i) {
  const UiNode& n = layout.nodes()[i];
  auto* b = n.object->getComponent<Button>();
  if (!b || !b->enabled() || !b->interactable || !b->navigable || !n.interactable || n.hidden || n.alpha <= 0.01f) return false;
  const UiHit h = layout.hitTest(n.screenCenter());
  return h.button == b;
}

bool g_focusFirst = false;

}  // namespace

void UiInput::focusFirstNextFrame() { g_focusFirst = true; }

void UiInput::focusFirst(const UiNavigation* rule) {
  if (rule && !rule->focusMoves) return;
  if (rule)
    if (Button* first = rule->firstSelected.get()) {
      const int n = layout_.find(first->gameObject());
      if (n >= 0 && reachable(layout_, static_cast<size_t>(n))) {
        focused_.reset(first);
        return;
      }
    }
  focused_.reset();
  move(layout_, Vec2(0, 1));
}

void UiInput::process(Engine& engine, int width, int height, const std::vector<PointerEvent>& pointers, const std::vector<NavCommand>& nav) {
  layout_.build(engine, width, height);
  for (const UiNode& n : layout_.nodes())
    if (auto* b = n.object->getComponent<Button>()) b->hovered = b->pressed = b->focused = false;

  // A button acts at most once a frame, however many fingers or clicks release on it.
  std::vector<const Button*> clicked;
  auto clickOnce = [&](Button* b) {
    if (std::find(clicked.begin(), clicked.end(), b) != clicked.end()) return false;
    clicked.push_back(b);
    return b->click();
  };
  for (const PointerEvent& ev : pointers) {
    switch (ev.kind) {
      case PointerEvent::Kind::Down: {
        const UiHit hit = layout_.hitTest(ev.position);
        Component* target = hit.button ? static_cast<Component*>(hit.button) : hit.toggle ? static_cast<Component*>(hit.toggle) : hit.slider;
        if (hit.blocked) presses_[ev.id] = Press{Ref<Component>(target), ev.position};
        if (hit.slider && !hit.button) setSliderFrom(layout_, hit.slider, ev.position);
        focused_.reset();  // the pointer is in use: the keyboard focus steps aside
        break;
      }
      case PointerEvent::Kind::Move: {
        auto it = presses_.find(ev.id);
        if (it == presses_.end()) break;
        it->second.position = ev.position;
        if (auto* s = dynamic_cast<Slider*>(it->second.target.get())) setSliderFrom(layout_, s, ev.position);
        break;
      }
      case PointerEvent::Kind::Up: {
        auto it = presses_.find(ev.id);
        if (it == presses_.end()) break;
        Component* target = it->second.target.get();
        presses_.erase(it);
        if (!target) break;
        const UiHit hit = layout_.hitTest(ev.position);
        bool acted = false;
        if (auto* b = dynamic_cast<Button*>(target); b && hit.button == b) acted = clickOnce(b);
        else if (auto* t = dynamic_cast<Toggle*>(target); t && hit.toggle == t) acted = t->toggle();
        // A handler may have changed the screen: lay it out again before the next event.
        if (acted) layout_.build(engine, width, height);
        break;
      }
      case PointerEvent::Kind::Cancel:
        presses_.erase(ev.id);
        break;
    }
  }

  // The screen's rule for the focus keys: the topmost UiNavigation laid out.
  const UiNavigation* rule = nullptr;
  for (const UiNode& n : layout_.nodes())
    if (auto* r = n.object->getComponent<UiNavigation>(); r && r->enabled()) rule = r;
  if (g_focusFirst) {
    g_focusFirst = false;
    focusFirst(rule);
  }
  if (rule && !rule->focusMoves) focused_.reset();
  else
    for (NavCommand c : nav) navigate(engine, width, height, c, rule, clickOnce);
  keepFocusInPlace();

  // Looks for drawing: hover (mouse), pressed (held and over), focus.
  if (mouseInside_ && presses_.empty()) {
    const UiHit h = layout_.hitTest(mouse_);
    if (h.button) h.button->hovered = true;
  }
  for (auto& [id, p] : presses_) {
    auto* b = dynamic_cast<Button*>(p.target.get());
    if (!b) continue;
    if (layout_.hitTest(p.position).button == b) b->pressed = true;
    if (id == 0 && layout_.hitTest(p.position).button == b) b->hovered = true;
  }
  if (Button* f = focused_.get()) f->focused = true;
}

// A focused button that went away (the garage's DRIVE turned into BUY on a vehicle not owned,
// a panel closed) hands the focus to a button now drawn where it was, else the focus goes.
void UiInput::keepFocusInPlace() {
  if (!focused_) {
    hadFocus_ = false;
    return;
  }
  const int n = layout_.find(focused_->gameObject());
  auto canvasOf = [&](int node) { return layout_.canvases()[static_cast<size_t>(layout_.nodes()[static_cast<size_t>(node)].canvas)].canvas; };
  if (n >= 0 && reachable(layout_, static_cast<size_t>(n))) {
    focusAt_ = layout_.nodes()[static_cast<size_t>(n)].screenCenter();
    focusCanvas_ = canvasOf(n);
    hadFocus_ = true;
    return;
  }
  focused_.reset();
  if (!hadFocus_) return;
  hadFocus_ = false;
  // Only a button of the same canvas: never onto whatever covers the screen (an ad).
  const UiHit h = layout_.hitTest(focusAt_);
  if (!h.button || h.handlerNode < 0 || !reachable(layout_, static_cast<size_t>(h.handlerNode)) || canvasOf(h.handlerNode) != focusCanvas_) return;
  focused_.reset(h.button);
  focusAt_ = layout_.nodes()[static_cast<size_t>(h.handlerNode)].screenCenter();
  hadFocus_ = true;
}

void UiInput::navigate(Engine& engine, int width, int height, NavCommand c, const UiNavigation* rule, const std::function<bool(Button*)>& click) {
  // ← and → that press a button (the garage's paging) leave the focus where it is.
  Button* page = !rule ? nullptr : c == NavCommand::Left ? rule->onLeft.get() : c == NavCommand::Right ? rule->onRight.get() : nullptr;
  if (page) {
    if (click(page)) layout_.build(engine, width, height);
    return;
  }
  if (c == NavCommand::Clear) {
    focused_.reset();
    return;
  }
  // Nothing focused yet: the first arrow shows the focus on the screen's first button, and
  // Return (or A) presses that button at once, as the player expects of the main menu's PLAY.
  Button* current = focused_.get();
  if (current) {
    const int n = layout_.find(current->gameObject());
    if (n < 0 || !reachable(layout_, static_cast<size_t>(n))) current = nullptr;
  }
  if (!current && rule)
    if (Button* first = rule->firstSelected.get()) {
      const int n = layout_.find(first->gameObject());
      if (n >= 0 && reachable(layout_, static_cast<size_t>(n))) {
        focused_.reset(first);
        if (c != NavCommand::Submit) return;
      }
    }
  switch (c) {
    case NavCommand::Up: move(layout_, Vec2(0, -1)); break;
    case NavCommand::Down: move(layout_, Vec2(0, 1)); break;
    case NavCommand::Left: move(layout_, Vec2(-1, 0)); break;
    case NavCommand::Right: move(layout_, Vec2(1, 0)); break;
    case NavCommand::Submit:
      // Only a button still in reach: one a panel has covered since it took the focus (a
      // loading screen) is not pressed.
      if (Button* b = focused_.get(); b && b->gameObject() && b->gameObject()->activeInHierarchy()) {
        const int n = layout_.find(b->gameObject());
        if (n < 0 || !reachable(layout_, static_cast<size_t>(n))) {
          focused_.reset();
          break;
        }
        if (click(b)) layout_.build(engine, width, height);
      }
      break;
    case NavCommand::Clear: break;
  }
}

void UiInput::move(const UiLayout& layout, Vec2 dir) {
  const auto& nodes = layout.nodes();
  int current = focused_ ? layout.find(focused_->gameObject()) : -1;
  if (current >= 0 && !reachable(layout, static_cast<size_t>(current))) current = -1;
  int best = -1;
  float bestScore = 1e30f;
  if (current < 0) {
    // Nothing focused yet: the top-left reachable button of the topmost canvas.
    int topCanvas = -1;
    for (size_t i = 0; i < nodes.size(); ++i)
      if (reachable(layout, i)) topCanvas = std::max(topCanvas, nodes[i].canvas);
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].canvas != topCanvas || !reachable(layout, i)) continue;
      const Vec2 c = nodes[i].screenCenter();
      const float score = c.y * 4.f + c.x;
      if (score < bestScore) {
        bestScore = score;
        best = static_cast<int>(i);
      }
    }
  } else {
    const Vec2 from = nodes[static_cast<size_t>(current)].screenCenter();
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (static_cast<int>(i) == current || !reachable(layout, i)) continue;
      const Vec2 d = nodes[i].screenCenter() - from;
      const float along = glm::dot(d, dir);
      if (along <= 1.f) continue;
      const float across = std::abs(d.x * dir.y - d.y * dir.x);
      const float score = along + across * 2.5f;
      if (score < bestScore) {
        bestScore = score;
        best = static_cast<int>(i);
      }
    }
  }
  if (best >= 0) focused_.reset(nodes[static_cast<size_t>(best)].object->getComponent<Button>());
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(UiNavigation) {
  t.field("focusMoves", &UiNavigation::focusMoves);
  t.field("firstSelected", &UiNavigation::firstSelected);
  t.field("onLeft", &UiNavigation::onLeft);
  t.field("onRight", &UiNavigation::onRight);
}
