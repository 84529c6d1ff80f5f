#pragma once
// Where every UI object is on the screen this frame: canvases scaled from their reference
// size to the window, rect transforms resolved against their parents, object scale, button
// press shrink and appear transitions applied, group alpha and interactivity inherited.
// Drawing and pointer hit-testing both read it, so a button is clicked where it is drawn.
// No GL: it works (and is tested) without a window.
//
// Spaces: layout is computed in canvas reference units with y up (as RectTransform is
// authored); screen rectangles are window pixels with y down (as the pointer reports).
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"

namespace patrol {

class Engine;
class GameObject;
class Canvas;
class Button;
class Toggle;
class Slider;
class Image;

struct UiNode {
  GameObject* object = nullptr;
  int parent = -1;  // index of the parent node, -1 for a canvas root
  int canvas = 0;   // index into UiLayout::canvases()
  Vec2 rectMin{0.f}, rectMax{0.f};  // layout rectangle, canvas reference units, y up
  Vec2 screenMin{0.f}, screenMax{0.f};  // drawn rectangle, window pixels, y down
  float pxPerUnit = 1.f;  // window pixels per reference unit here (scales included)
  float alpha = 1.f;      // group alpha and fade-ins
  bool interactable = true;
  bool blocksRaycasts = true;
  bool hidden = false;  // a toggle's graphic while the toggle is off: not drawn, not hit
  Vec2 screenCenter() const { return (screenMin + screenMax) * 0.5f; }
  Vec2 screenSize() const { return screenMax - screenMin; }
};

struct UiCanvas {
  Canvas* canvas = nullptr;
  float scale = 1.f;  // window pixels per reference unit
  Vec2 size{0.f};     // canvas size in reference units
  int sortOrder = 0;
};

// What a pointer lands on: the handler (button, toggle or slider) of the topmost raycast
// target under it, if any. A visible image that covers the whole window counts as a raycast
// target, so a covering panel blocks everything under it. `blocked` means something took the
// press (a panel that is a raycast target, or a switched-off button) even though nothing will
// react.
struct UiHit {
  int node = -1;
  Button* button = nullptr;
  Toggle* toggle = nullptr;
  Slider* slider = nullptr;
  int handlerNode = -1;
  bool blocked = false;
  bool any() const { return button || toggle || slider; }
};

class UiLayout {
 public:
  // Lays out every active canvas for a window of width x height pixels. `frame` and
  // `realDt` advance appear transitions; pass realDt < 0 to leave them untouched (layouts
  // made for hit-testing between frames).
  void build(Engine& engine, int width, int height, std::int64_t frame = 0, float realDt = -1.f);
  const std::vector<UiNode>& nodes() const { return nodes_; }
  const std::vector<UiCanvas>& canvases() const { return canvases_; }
  UiHit hitTest(Vec2 windowPixel) const;
  int find(const GameObject* obj) const;  // node index, -1 when not laid out

  // Window pixels per reference unit for a canvas in a window (its scaling rule).
  static float canvasScale(const Canvas& c, int width, int height);

 private:
  void visit(GameObject* o, int parent, int canvas, Vec2 pMin, Vec2 pMax, Vec2 scale, Vec2 offset, float alpha, bool interactable, bool blocks,
             bool hidden, std::int64_t frame, float realDt);
  bool covers(const UiNode& n, const Image* img) const;
  std::vector<UiNode> nodes_;
  std::vector<UiCanvas> canvases_;
  int width_ = 0, height_ = 0;
};

}  // namespace patrol
