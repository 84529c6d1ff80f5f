#pragma once
// Text for the UI: glyphs of DejaVu Sans (Bold) rasterised with SDL_ttf at the exact pixel
// size they are drawn at (so text is crisp at every window size), packed into one
// single-channel atlas, and laid out into lines with kerning and word wrap.
//
// When the atlas is full it is cleared and refilled with what the next frames need.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/Math.h"

typedef struct _TTF_Font TTF_Font;

namespace patrol {

struct GlyphQuad {
  Vec2 min, max;      // window pixels, relative to the text block's top-left
  Vec2 uvMin, uvMax;  // atlas coordinates
  int line = 0;
};

struct TextBlock {
  std::vector<GlyphQuad> quads;
  std::vector<float> lineWidths;  // pixels, for aligning each line
  Vec2 size{0.f};                 // pixels
  int pixelSize = 0;
};

class GlyphAtlas {
 public:
  // Where the fonts are looked for, first folder that has them wins: by default the system's
  // (Debian's fonts-dejavu-core). The renderer puts the --fonts folder before them and the
  // content's fonts/ (the cut-down fonts of the browser build) after them.
  static std::vector<std::string>& fontFolders();
  // Characters drawn that the font in use has no glyph for (shown as '?'), since the start.
  static const std::set<std::uint32_t>& missingGlyphs();
  const std::string& boldPath() const { return boldPath_; }

  GlyphAtlas();
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  // Opens the fonts; false (with a reason) when no font can be found.
  bool init(std::string& error);

  // Lays out UTF-8 text at `pixelSize`, wrapping at `maxWidth` pixels (<= 0: no wrap),
  // shrinking the size (down to 60 %) until it fits `maxWidth` x `maxHeight` when set.
  TextBlock layout(const std::string& utf8, int pixelSize, bool bold, float maxWidth, float maxHeight);

  int size() const { return size_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // Rows changed since the last upload (min, max; min > max when none).
  int dirtyTop() const { return dirtyTop_; }
  int dirtyBottom() const { return dirtyBottom_; }
  void clearDirty() {
    dirtyTop_ = size_;
    dirtyBottom_ = -1;
  }
  // Called between frames: empties a full atlas.
  void endFrame();
  // Changes each time the atlas is emptied (laid-out text from before is stale).
  int generation() const { return generation_; }

 private:
  struct Glyph {
    int x = 0, y = 0, w = 0, h = 0;  // atlas rectangle
    int originX = 0;                 // pen position inside the bitmap
    int advance = 0;
    bool placed = false;
  };
  TTF_Font* font(int px, bool bold);
  const Glyph& glyph(std::uint32_t cp, int px, bool bold);
  float lineWidth(const std::vector<std::uint32_t>& cps, size_t from, size_t to, int px, bool bold);

  std::string regularPath_, boldPath_;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<std::tuple<std::uint32_t, int, bool>, Glyph> glyphs_;
  int size_ = 1024;  // before pixels_: it sizes them
  std::vector<std::uint8_t> pixels_;
  int penX_ = 1, penY_ = 1, rowH_ = 0;
  int dirtyTop_ = 0, dirtyBottom_ = 0;
  bool full_ = false, ttfStarted_ = false;
  int generation_ = 0;
};

}  // namespace patrol
