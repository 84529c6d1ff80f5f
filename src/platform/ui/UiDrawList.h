#pragma once
// The UI front end: turns the laid-out canvases (UiLayout) into a plain draw list on the CPU,
// with no GL, so what the UI draws can be checked without a window. The GL back end
// (UiRenderer) only uploads the list's vertices and draws its runs.
//
// Every quad of a frame goes into a run of its program; a quad may join an earlier run of
// its program when nothing drawn in between overlaps it, so a screen takes a few calls, not
// one per switch. Runs draw in order, so the picture is the same as drawing the quads one by
// one in node order.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/ui/GlyphAtlas.h"

namespace patrol {

class Log;
class UiLayout;
struct UiNode;
class Image;
class Slider;
class Toggle;
class Text;

// The UI programs (Shaders.h), in the order the back end builds them.
enum class UiProgram : std::uint8_t { Shape = 0, Glyph = 1, Icon = 2, Image = 3 };
constexpr int kUiProgramCount = 4;

// What a quad is.
enum class QuadKind : std::uint8_t {
  Shape,     // a rounded rectangle, optionally soft (shadows)
  Gradient,  // a rounded rectangle shaded from `color` at the top to `color2` at the bottom
  Outline,   // a rounded rectangle's outline, `band` pixels wide
  Icon,      // a sprite of the icon array, layer `layer`
  Glyph,     // text: a rectangle of the glyph atlas
  Image,     // the full-window picture (video)
};
UiProgram programOf(QuadKind k);

struct UiVertex {
  float x, y, lx, ly;
  float hw, hh, radius, soft;
  float u, v, layer, spare;  // layer: icon layer, or a shape's outline width
  std::uint8_t r, g, b, a;
};

// One quad as the front end asks for it (window pixels, y down).
struct UiQuad {
  QuadKind kind = QuadKind::Shape;
  Vec2 min, max;
  Vec4 color{1.f}, color2{0.f};
  float radius = 0.f, soft = 0.f, layer = 0.f, band = 0.f;
  Vec2 uvMin{0.f}, uvMax{1.f};
  float pad = 0.f;  // grow the drawn quad (soft shadows spill out)
};

// A run of vertices drawn with one call.
struct UiRun {
  UiProgram program;
  std::uint32_t first, count;  // vertices
};

// What was asked for, in asking order (the node it belongs to: -1 for the overlay).
struct UiQuadRecord {
  QuadKind kind;
  Vec2 min, max;  // as drawn (padding included)
  Vec4 color;
  int node;
  std::uint32_t run;
};

class UiDrawList {
 public:
  void clear();
  // Adds a quad to the run it can be drawn in.
  void push(const UiQuad& q, int node = -1);
  // Lays the runs out one after another in vertices(); call once all quads are in.
  void finish();
  const std::vector<UiVertex>& vertices() const { return verts_; }
  const std::vector<UiRun>& runs() const { return runs_; }
  const std::vector<UiQuadRecord>& quads() const { return quads_; }
  bool empty() const { return verts_.empty(); }

 private:
  struct Pending {
    UiProgram program;
    std::vector<UiVertex> verts;
    std::vector<Vec4> boxes;  // min x, min y, max x, max y of each quad
  };
  std::uint32_t runFor(UiProgram program, const Vec4& box);
  std::vector<Pending> pending_;  // kept between frames with their capacity; the first used_ are this frame's
  size_t used_ = 0;
  std::vector<UiVertex> verts_;
  std::vector<UiRun> runs_;
  std::vector<UiQuadRecord> quads_;
};

class UiFrontEnd {
 public:
  explicit UiFrontEnd(Log& log);
  // The canvases of `layout` (window of width x height pixels), then the developer overlay
  // lines (may be empty). Text is laid out with `atlas` (which may gain glyphs).
  void build(const UiLayout& layout, GlyphAtlas& atlas, const std::vector<std::string>& overlay, int width, int height, std::int64_t frame);
  const UiDrawList& list() const { return list_; }
  // Where the last build() put each node's text (window pixels: x, y, width, height; zero
  // width for a node without text), by node index of the layout.
  const std::vector<Vec4>& textRects() const { return textRects_; }

 private:
  // One builder per widget kind, each adding the quads of one node's widget.
  struct Widget;
  float drawImage(const Widget& w, const Image* img);
  void drawFocus(const Widget& w, float radiusPx);
  void drawSlider(const Widget& w, const Slider* sl);
  void drawToggle(const Widget& w, const Toggle* tg);
  void drawLabel(const Widget& w, const Text* tx, GlyphAtlas& atlas);
  void drawOverlay(const std::vector<std::string>& overlay, GlyphAtlas& atlas, int height);
  const TextBlock& layoutText(GlyphAtlas& atlas, std::string_view s, int px, bool bold, float w, float h);
  void drawText(const TextBlock& tb, Vec2 origin, float hf, Vec4 color, bool shadow, int node);
  float labelRoom(size_t node, float drawnMin, float drawnMax) const;
  Log& log_;
  const std::vector<UiNode>* nodes_ = nullptr;  // the layout being built
  float margin_ = 0.f;      // window pixels at a label's sides
  std::vector<int> icons_;  // nodes drawing an icon or a button this frame: what a translation keeps clear of
  UiDrawList list_;
  std::set<std::string> reported_;
  std::vector<char> grey_;
  std::vector<Vec4> textRects_;
  std::string overlayText_;
  std::int64_t frame_ = 0;
  // Laid-out text of recent frames, with the frame each was last drawn in.
  struct TextKey {
    std::string text;
    int px;
    bool bold;
    int w, h;
  };
  struct TextKeyView {
    std::string_view text;
    int px;
    bool bold;
    int w, h;
  };
  struct TextLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      if (a.text != b.text) return std::string_view(a.text) < std::string_view(b.text);
      if (a.px != b.px) return a.px < b.px;
      if (a.bold != b.bold) return a.bold < b.bold;
      if (a.w != b.w) return a.w < b.w;
      return a.h < b.h;
    }
  };
  std::map<TextKey, std::pair<TextBlock, std::int64_t>, TextLess> texts_;
  int textGeneration_ = -1;
};

}  // namespace patrol
