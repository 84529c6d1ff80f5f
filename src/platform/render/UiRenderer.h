#pragma once
// Draws the UI canvases over the 3D image: panels, images, sprites, stat bars, text,
// buttons with hover / press / disabled / focus looks, sliders, toggles, the camera flash,
// and full-window images (video). Everything of one canvas pass goes into one vertex
// buffer and is drawn in as few calls as the textures allow (usually one).
// The front end (UiDrawList.h, no GL) makes the draw list from the layout; this back end
// uploads it and draws its runs. Needs a current GL context; build and draw happen on the
// main thread in the render stage.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/ui/GlyphAtlas.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiLayout.h"

namespace patrol {

class Engine;

class UiRenderer {
 public:
  explicit UiRenderer(Engine& engine);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  bool init(std::string& error);

  // Real time passed (seconds): the next draw eases button looks and stat-bar fills by it.
  void advance(float realDt);
  // Draws every canvas into the bound framebuffer of width x height pixels.
  void draw(int width, int height);
  // The CPU half of draw(): layout and draw list (drawList()); the next draw() of the same size
  // draws it, or skip() leaves it undrawn (the picture on screen is the same).
  void prepare(int width, int height);
  void skip();
  // A full-window picture (a video frame) at `alpha`, drawn at once; `serial` changes with
  // every new picture so unchanged frames are not uploaded again.
  void drawImage(const std::uint8_t* rgba, int imageWidth, int imageHeight, std::uint64_t serial, float alpha, int width, int height);
  int drawCalls() const { return drawCalls_; }
  // CPU time of the last draw() before its GL calls: layout, text, vertices (milliseconds).
  double buildMs() const { return buildMs_; }
  // The layout drawn by the last draw() (for automation: where things are).
  const UiLayout& lastLayout() const { return layout_; }
  // Where the last draw() put each node's text (window pixels: x, y, width, height; zero width
  // for a node without text), by node index of lastLayout(): for layout checks.
  const std::vector<Vec4>& lastTextRects() const { return front_.textRects(); }
  // Extra text drawn over everything (the developer inspector): lines at the top left.
  void setOverlay(std::vector<std::string> lines) { overlay_ = std::move(lines); }

  // The draw list of the last draw().
  const UiDrawList& drawList() const { return front_.list(); }
  // The bold font file the text is drawn with.
  const std::string& fontPath() const { return atlas_.boldPath(); }

  // Internal state (UiRenderer.cpp); public so the file's helpers can name it.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  Engine& engine_;
  UiLayout layout_;
  GlyphAtlas atlas_;
  UiFrontEnd front_;
  UiDrawList imageList_;  // the full-window picture's one quad
  std::vector<std::string> overlay_;
  int drawCalls_ = 0;
  double buildMs_ = 0;
  std::int64_t frame_ = 0;
  float pendingDt_ = 0.f;
  float animateDt_ = 0.f;  // real time since the last animation step
  bool prepared_ = false;
  void animate(float realDt);
  void drawList(const UiDrawList& list, int width, int height);
};

}  // namespace patrol
