/*
 * Flattens the active canvases into one list of nodes in paint order, each with its rectangle in
 * canvas units (y up) and in window pixels (y down), then answers pointer queries against that
 * list. A build collects and sorts the canvases, then walks each tree depth first, passing
 * transform, alpha and interaction flags down as it goes. A parent is stored before its children
 * and later nodes lie on top, so hit testing reads the list backwards and climbs through parent
 * indices. Node indices hold only until the next build, which is why UiInput builds again after a
 * click that acted.
 */
#include "platform/ui/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiTransition.h"

namespace patrol {

float UiLayout::canvasScale(const Canvas& c, int width, int height) {
  const float rw = std::max(1.f, c.referenceWidth), rh = std::max(1.f, c.referenceHeight);
  const float sw = static_cast<float>(width) / rw, sh = static_cast<float>(height) / rh;
  // A negative match value fits the whole reference area: with ratios of 0.5 across and 2 down the
  // scale is 0.5.
  if (c.matchWidthOrHeight < 0.f) return std::min(sw, sh);
  // Blend in log space, so matching halfway between a doubled width and a halved height is 1.
  const float t = std::clamp(c.matchWidthOrHeight, 0.f, 1.f);
  return std::exp2(std::log2(sw) * (1.f - t) + std::log2(sh) * t);
}

// Starts from empty lists each time, so it can run several times in a frame. Only a call with a
// realDt of zero or more moves transitions on; a negative one lays out with their present state.
void UiLayout::build(Engine& engine, int width, int height, std::int64_t frame, float realDt) {
  nodes_.clear();
  canvases_.clear();
  width_ = width;
  height_ = height;
  struct Root {
    GameObject* obj;
    Canvas* canvas;
    size_t order;
  };
  std::vector<Root> roots;
  // Top-level canvases, in scene order (a canvas inside another is part of it).
  auto walk = [&](auto& self, GameObject* o) -> void {
    if (!o->isAlive() || !o->activeSelf()) return;
    if (auto* c = o->getComponent<Canvas>(); c && c->enabled()) {
      roots.push_back({o, c, roots.size()});
      return;
    }
    for (size_t i = 0; i < o->children().size(); ++i) self(self, o->children()[i].get());
  };
  if (Scene* s = engine.activeScene())
    for (size_t i = 0; i < s->roots().size(); ++i) walk(walk, s->roots()[i].get());
  for (size_t i = 0; i < engine.survivors().size(); ++i) walk(walk, engine.survivors()[i].get());
  // Must be stable: canvases with equal sortOrder keep the order they were collected in, the
  // active scene's before the survivors', and that order decides which one is on top.
  std::stable_sort(roots.begin(), roots.end(), [](const Root& a, const Root& b) { return a.canvas->sortOrder < b.canvas->sortOrder; });

  for (const Root& r : roots) {
    if (!r.obj->activeInHierarchy()) continue;
    UiCanvas c;
    c.canvas = r.canvas;
    c.scale = canvasScale(*r.canvas, width, height);
    // The window's size in canvas units: 960 pixels at scale 0.5 are 1920 units, so the root's
    // rectangle always fills the window.
    c.size = Vec2(static_cast<float>(width), static_cast<float>(height)) / c.scale;
    c.sortOrder = r.canvas->sortOrder;
    canvases_.push_back(c);
    const int ci = static_cast<int>(canvases_.size() - 1);
    UiNode root;
    root.object = r.obj;
    root.canvas = ci;
    root.rectMin = Vec2(0.f);
    root.rectMax = c.size;
    root.screenMin = Vec2(0.f);
    root.screenMax = Vec2(static_cast<float>(width), static_cast<float>(height));
    root.pxPerUnit = c.scale;
    float alpha = 1.f;
    bool inter = true, blocks = true;
    if (auto* g = r.obj->getComponent<CanvasGroup>(); g && g->enabled()) {
      alpha = std::clamp(g->alpha, 0.f, 1.f);
      inter = g->interactable;
      blocks = g->blocksRaycasts;
    }
    root.alpha = alpha;
    root.interactable = inter;
    root.blocksRaycasts = blocks;
    nodes_.push_back(root);
    const int ri = static_cast<int>(nodes_.size() - 1);
    // Children start from an identity transform, so the canvas object's own scale is not applied.
    for (size_t i = 0; i < r.obj->children().size(); ++i)
      visit(r.obj->children()[i].get(), ri, ci, root.rectMin, root.rectMax, Vec2(1.f), Vec2(0.f), alpha, inter, blocks, false, frame, realDt);
  }
}

// The rectangles passed down are untransformed: anchors resolve against the parent's plain
// rectangle, while scale and offset gather separately and apply only to the screen rectangle. A
// shrinking parent therefore never changes its children's layout.
void UiLayout::visit(GameObject* o, int parent, int canvas, Vec2 pMin, Vec2 pMax, Vec2 scale, Vec2 offset, float alpha, bool inter, bool blocks,
                     bool hidden, std::int64_t frame, float realDt) {
  if (!o->isAlive() || !o->activeSelf()) return;
  UiNode n;
  n.object = o;
  n.parent = parent;
  n.canvas = canvas;
  Vec2 pivot(0.5f);
  if (auto* rt = o->getComponent<RectTransform>()) {
    const Vec2 size = pMax - pMin;
    // In a parent spanning 0 to 1000, anchors 0 and 1 with sizeDelta -40, pivot 0.5 and no
    // anchoredPosition give 20 to 980; both anchors at 0.5 with sizeDelta 200, pivot 0 and
    // position 10 give 510 to 710.
    const Vec2 aMin = pMin + size * rt->anchorMin, aMax = pMin + size * rt->anchorMax;
    const Vec2 rectSize = (aMax - aMin) + rt->sizeDelta;
    const Vec2 pivotPos = aMin + (aMax - aMin) * rt->pivot + rt->anchoredPosition;
    n.rectMin = pivotPos - rectSize * rt->pivot;
    n.rectMax = n.rectMin + rectSize;
    pivot = rt->pivot;
  } else {
    n.rectMin = pMin;
    n.rectMax = pMax;
  }

  // Own transforms about the pivot: object scale, press shrink, appear transition.
  Vec2 k(o->localScale().x, o->localScale().y);
  Vec2 slide(0.f);
  if (auto* b = o->getComponent<Button>()) k *= 1.f - 0.05f * std::clamp(b->pressVisual, 0.f, 1.f);
  if (auto* g = o->getComponent<CanvasGroup>(); g && g->enabled()) {
    alpha *= std::clamp(g->alpha, 0.f, 1.f);
    inter = inter && g->interactable;
    blocks = blocks && g->blocksRaycasts;
  }
  if (auto* t = o->getComponent<UiTransition>(); t && t->enabled()) {
    // The frame check keeps a second build in the same frame from adding the time twice. A gap of
    // even one frame restarts the transition from zero.
    if (realDt >= 0.f && t->seenFrame != frame) {
      // Seen last frame: the transition runs on; not seen: the object just appeared.
      t->elapsed = t->seenFrame == frame - 1 ? t->elapsed + realDt : 0.f;
      t->seenFrame = frame;
    }
    const float p = t->progress();
    // Distance still to travel: the full distance at progress 0, nothing at 1. Canvas y points up,
    // so slide-up starts below its place and rises into it.
    const float away = (1.f - p) * t->distance;
    const float slideAlpha = 0.3f + 0.7f * p;
    if (t->kind == "fade") {
      alpha *= p;
    } else if (t->kind == "slide-up") {
      slide.y -= away;
      alpha *= slideAlpha;
    } else if (t->kind == "slide-down") {
      slide.y += away;
      alpha *= slideAlpha;
    } else if (t->kind == "slide-left") {
      slide.x += away;
      alpha *= slideAlpha;
    } else if (t->kind == "slide-right") {
      slide.x -= away;
      alpha *= slideAlpha;
    } else if (t->kind == "pop") {
      // Grows from 0.85 to 1; the sine term lifts it just past full size on the way, to about
      // 1.005 at p = 0.8.
      k *= 0.85f + 0.15f * p + 0.06f * std::sin(p * 3.14159f);
      alpha *= p;
    }
  }
  const Vec2 pv = n.rectMin + (n.rectMax - n.rectMin) * pivot;
  // p' = (p - pv) * k + pv + slide, then the parent's transform.
  const Vec2 ownScale = k, ownOffset = pv - pv * k + slide;
  const Vec2 accScale = scale * ownScale, accOffset = scale * ownOffset + offset;
  const UiCanvas& c = canvases_[static_cast<size_t>(canvas)];
  const Vec2 a = n.rectMin * accScale + accOffset, b = n.rectMax * accScale + accOffset;
  // A negative scale swaps the corners, so they are sorted again before use.
  const Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
  // Flipping y swaps the edges too: the rectangle's upper edge in canvas units becomes the smaller
  // window y.
  n.screenMin = Vec2(lo.x * c.scale, static_cast<float>(height_) - hi.y * c.scale);
  n.screenMax = Vec2(hi.x * c.scale, static_cast<float>(height_) - lo.y * c.scale);
  n.pxPerUnit = c.scale * std::abs(accScale.x);
  n.alpha = alpha;
  n.interactable = inter;
  n.blocksRaycasts = blocks;
  n.hidden = hidden;
  // A toggle's graphic shows only while the toggle is on.
  GameObject* hiddenGraphic = nullptr;
  if (auto* tg = o->getComponent<Toggle>(); tg && !tg->isOn) hiddenGraphic = tg->graphic.get();
  // Stored before the children are visited, so parent indices are always lower than child indices
  // and a subtree is one contiguous stretch. The index is kept rather than a pointer because the
  // vector may reallocate as children are added.
  nodes_.push_back(n);
  const int self = static_cast<int>(nodes_.size() - 1);
  for (size_t i = 0; i < o->children().size(); ++i) {
    GameObject* ch = o->children()[i].get();
    visit(ch, self, canvas, n.rectMin, n.rectMax, accScale, accOffset, alpha, inter, blocks, hidden || ch == hiddenGraphic, frame, realDt);
  }
  // A graphic deeper down than a direct child.
  if (hiddenGraphic && hiddenGraphic->parent() != o)
    for (size_t i = static_cast<size_t>(self) + 1; i < nodes_.size(); ++i) {
      // At this point the nodes after self are exactly this toggle's descendants. Each climbs
      // towards the toggle and is hidden if it meets the graphic on the way, so the graphic's own
      // children vanish with it.
      for (int p = static_cast<int>(i); p > self; p = nodes_[static_cast<size_t>(p)].parent)
        if (nodes_[static_cast<size_t>(p)].object == hiddenGraphic) nodes_[i].hidden = true;
    }
}

// A visible image over the whole window (a loading screen, a dimmed backdrop) is a panel
// that covers the screen: nothing under it can be reached, whether or not it was authored as
// a raycast target. An overlay that must let presses through (a flash) says so with a
// CanvasGroup that does not block raycasts.
bool UiLayout::covers(const UiNode& n, const Image* img) const {
  // Inherited alpha times the image's own: a backdrop faded out to 0.01 or less no longer covers
  // the screen by its size alone.
  if (n.alpha * img->color.w <= 0.01f) return false;
  constexpr float slack = 1.f;  // window pixels lost to rounding at the edges
  return n.screenMin.x <= slack && n.screenMin.y <= slack && n.screenMax.x >= static_cast<float>(width_) - slack &&
         n.screenMax.y >= static_cast<float>(height_) - slack;
}

UiHit UiLayout::hitTest(Vec2 px) const {
  UiHit hit;
  for (int i = static_cast<int>(nodes_.size()) - 1; i >= 0; --i) {
    const UiNode& n = nodes_[static_cast<size_t>(i)];
    if (n.hidden || !n.blocksRaycasts) continue;
    // The right and bottom edges are excluded, so a point on the border of two adjoining
    // rectangles belongs to one of them.
    if (px.x < n.screenMin.x || px.x >= n.screenMax.x || px.y < n.screenMin.y || px.y >= n.screenMax.y) continue;
    GameObject* o = n.object;
    auto* b = o->getComponent<Button>();
    auto* t = o->getComponent<Toggle>();
    auto* s = o->getComponent<Slider>();
    auto* img = o->getComponent<Image>();
    // Being non-interactable doesn't remove a control from this test: it still stops the press
    // from reaching what lies beneath.
    const bool target = (b && b->enabled()) || (t && t->enabled()) || (s && s->enabled()) || (img && img->enabled() && (img->raycastTarget || covers(n, img)));
    if (!target) continue;
    hit.node = i;
    // Stays true even if no handler is found below, as with a plain panel, so blocked alone
    // doesn't mean a control was hit.
    hit.blocked = true;
    // The handler is this object or its nearest ancestor with one (a press on a button's
    // icon is the button's).
    for (int p = i; p >= 0; p = nodes_[static_cast<size_t>(p)].parent) {
      const UiNode& h = nodes_[static_cast<size_t>(p)];
      GameObject* ho = h.object;
      auto* hb = ho->getComponent<Button>();
      auto* ht = ho->getComponent<Toggle>();
      auto* hs = ho->getComponent<Slider>();
      if ((hb && hb->enabled()) || (ht && ht->enabled()) || (hs && hs->enabled())) {
        // The climb ends at the nearest enabled control whether or not it accepts input, so a
        // press on a non-interactable button isn't handed to a control around it.
        if (h.interactable) {
          hit.button = hb && hb->enabled() && hb->interactable ? hb : nullptr;
          hit.toggle = ht && ht->enabled() ? ht : nullptr;
          hit.slider = hs && hs->enabled() ? hs : nullptr;
          if (hit.any()) hit.handlerNode = p;
        }
        break;
      }
    }
    return hit;
  }
  return hit;
}

// Returns -1 for an object that the last build didn't reach, such as an inactive one; hidden nodes
// are still found, so callers must check that flag themselves.
int UiLayout::find(const GameObject* obj) const {
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].object == obj) return static_cast<int>(i);
  return -1;
}

}  // namespace patrol
