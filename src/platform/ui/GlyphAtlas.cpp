/*
 * Turns UTF-8 text into positioned, textured quads by rasterising glyphs on demand into one shared
 * coverage bitmap. layout() decodes the string, measures it through lineWidth() and picks a size
 * and line breaks, while glyph() fills the cache and the bitmap on the way. init() has to succeed
 * first, because it finds the font paths that font() opens. When space runs out, new glyphs are
 * skipped until endFrame() empties the bitmap and raises the generation.
 */
#include "platform/ui/GlyphAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace patrol {

namespace {

std::set<std::uint32_t> g_missing;

// A stray, cut-off or interrupted sequence becomes U+FFFD. Bytes E2 82 AC show the normal path:
// the lead byte gives 2, then 2 << 6 | 2 = 0x82, then 0x82 << 6 | 0x2c = 0x20ac.
std::vector<std::uint32_t> decodeUtf8(const std::string& s) {
  std::vector<std::uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = 0xfffd;
    int len = 1;
    if (c < 0x80) cp = c;
    else if ((c >> 5) == 6) len = 2, cp = c & 0x1f;
    else if ((c >> 4) == 14) len = 3, cp = c & 0x0f;
    else if ((c >> 3) == 30) len = 4, cp = c & 0x07;
    else len = 1;  // stray byte
    if (len > 1) {
      if (i + static_cast<size_t>(len) > s.size()) {
        cp = 0xfffd;
        len = 1;
      } else {
        for (int k = 1; k < len; ++k) {
          const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
          if ((cc >> 6) != 2) {
            cp = 0xfffd;
            // Consume only the bytes before the bad one, which may itself start a character. k is
            // at least 1, so the outer loop still moves on.
            len = k;
            break;
          }
          cp = (cp << 6) | (cc & 0x3f);
        }
      }
    }
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

}  // namespace

std::vector<std::string>& GlyphAtlas::fontFolders() {
  static std::vector<std::string> dirs = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/", "/usr/local/share/fonts/"};
  return dirs;
}

const std::set<std::uint32_t>& GlyphAtlas::missingGlyphs() { return g_missing; }

GlyphAtlas::GlyphAtlas() : pixels_(static_cast<size_t>(size_) * size_, 0) { clearDirty(); }

GlyphAtlas::~GlyphAtlas() {
  // Fonts must be closed before TTF_Quit() shuts the library down.
  for (auto& [k, f] : fonts_)
    if (f) TTF_CloseFont(f);
  if (ttfStarted_) TTF_Quit();
}

bool GlyphAtlas::init(std::string& error) {
  if (TTF_Init() != 0) {
    error = std::string("SDL_ttf: ") + TTF_GetError();
    return false;
  }
  ttfStarted_ = true;
  std::error_code ec;
  for (std::string dir : fontFolders()) {
    if (dir.empty()) continue;
    if (dir.back() != '/') dir += '/';
    if (boldPath_.empty() && std::filesystem::exists(dir + "DejaVuSans-Bold.ttf", ec)) boldPath_ = dir + "DejaVuSans-Bold.ttf";
    if (regularPath_.empty() && std::filesystem::exists(dir + "DejaVuSans.ttf", ec)) regularPath_ = dir + "DejaVuSans.ttf";
  }
  if (boldPath_.empty()) boldPath_ = regularPath_;
  if (regularPath_.empty()) regularPath_ = boldPath_;
  if (boldPath_.empty()) {
    error = "no DejaVu Sans font found (install fonts-dejavu-core)";
    return false;
  }
  dirtyTop_ = 0;
  dirtyBottom_ = size_ - 1;
  return true;
}

TTF_Font* GlyphAtlas::font(int px, bool bold) {
  auto key = std::make_pair(px, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  // Closing the fonts invalidates the TTF_Font pointers handed out before, so layout() fetches one
  // again for each size it tries. Cached glyphs survive, as they hold no font.
  if (fonts_.size() > 48) {
    // Many sizes (a resizing window): start over with the fonts.
    for (auto& [k, f] : fonts_)
      if (f) TTF_CloseFont(f);
    fonts_.clear();
  }
  TTF_Font* f = TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), px);
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  fonts_[key] = f;
  return f;
}

const GlyphAtlas::Glyph& GlyphAtlas::glyph(std::uint32_t cp, int px, bool bold) {
  auto key = std::make_tuple(cp, px, bold);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  // The entry goes in before anything can fail, so a glyph that cannot be drawn stays cached as
  // unplaced and is not tried again. References into a std::map survive later insertions, but not
  // the clear in endFrame().
  Glyph& g = glyphs_[key];
  TTF_Font* f = font(px, bold);
  if (!f) return g;
  if (!TTF_GlyphIsProvided32(f, cp)) {
    g_missing.insert(cp);
    cp = '?';
  }
  int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
  if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv) != 0) return g;
  g.advance = adv;
  g.originX = std::max(0, -minx);
  if (cp == ' ' || cp == '\t') return g;
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* s = TTF_RenderGlyph32_Blended(f, cp, white);
  if (!s) return g;
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!conv) return g;
  const int w = conv->w, h = conv->h;
  // Glyphs sit in rows, one empty pixel apart. With a size of 1024 and penX_ at 1010, a width of
  // 12 still fits (1023), while 13 reaches 1024 and starts a new row.
  if (penX_ + w + 1 >= size_) {
    penX_ = 1;
    penY_ += rowH_ + 1;
    rowH_ = 0;
  }
  if (penY_ + h + 1 >= size_ || w + 2 >= size_) {
    full_ = true;  // emptied between frames; this glyph is skipped for now
    SDL_FreeSurface(conv);
    return g;
  }
  SDL_LockSurface(conv);
  for (int y = 0; y < h; ++y) {
    // Rows step by pitch, which can be wider than w * 4 bytes. RGBA32 fixes the byte order, so
    // byte 3 is alpha, the coverage.
    const auto* row = static_cast<const std::uint8_t*>(conv->pixels) + static_cast<size_t>(y) * conv->pitch;
    for (int x = 0; x < w; ++x) pixels_[static_cast<size_t>(penY_ + y) * size_ + penX_ + x] = row[x * 4 + 3];
  }
  SDL_UnlockSurface(conv);
  SDL_FreeSurface(conv);
  g.x = penX_;
  g.y = penY_;
  g.w = w;
  g.h = h;
  g.placed = true;
  dirtyTop_ = std::min(dirtyTop_, penY_);
  dirtyBottom_ = std::max(dirtyBottom_, penY_ + h);
  penX_ += w + 1;
  rowH_ = std::max(rowH_, h);
  return g;
}

// Measures the half-open range [from, to), kerning only between pairs inside it. Measuring
// rasterises as well, so sizes that layout() tries and rejects also take atlas space.
float GlyphAtlas::lineWidth(const std::vector<std::uint32_t>& cps, size_t from, size_t to, int px, bool bold) {
  TTF_Font* f = font(px, bold);
  float w = 0.f;
  for (size_t i = from; i < to; ++i) {
    w += static_cast<float>(glyph(cps[i], px, bold).advance);
    if (i > from && f) w += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(f, cps[i - 1], cps[i]));
  }
  return w;
}

TextBlock GlyphAtlas::layout(const std::string& utf8, int pixelSize, bool bold, float maxWidth, float maxHeight) {
  const std::vector<std::uint32_t> cps = decodeUtf8(utf8);
  TextBlock block;
  const int startPx = std::clamp(pixelSize, 4, 400);
  // Tries smaller sizes until the text fits: 40 is followed by 36, 33, 30, 27 and 24, which is 60
  // % of the start and is used even if the text still overflows.
  for (int px = startPx;; px = std::max(4, static_cast<int>(std::floor(static_cast<float>(px) * 0.92f)))) {
    TTF_Font* f = font(px, bold);
    if (!f) return block;
    // Break into lines: explicit newlines, then words that fit.
    std::vector<std::pair<size_t, size_t>> lines;
    size_t lineStart = 0;
    bool overflow = false;
    // Runs one step past the end to close the last line, so empty text still yields one empty
    // line.
    for (size_t i = 0; i <= cps.size(); ++i) {
      if (i < cps.size() && cps[i] != '\n') continue;
      size_t s = lineStart;
      while (maxWidth > 0.f && lineWidth(cps, s, i, px, bold) > maxWidth) {
        // The last space that keeps the line within the width.
        size_t cut = 0;
        // The search starts at s + 1, so a cut of 0 can mean that no space fits. For "aa bb cc" at
        // 10 pixels a character and a width of 65, both spaces fit (20 and 50) and the later one
        // wins.
        for (size_t k = s + 1; k < i; ++k)
          if (cps[k] == ' ' && lineWidth(cps, s, k, px, bold) <= maxWidth) cut = k;
        if (!cut) {
          overflow = true;
          break;
        }
        lines.push_back({s, cut});
        s = cut + 1;
      }
      lines.push_back({s, i});
      lineStart = i + 1;
    }
    const float lineH = static_cast<float>(TTF_FontLineSkip(f));
    const float height = lineH * static_cast<float>(lines.size());
    if (maxHeight > 0.f && height > maxHeight * 1.04f && lines.size() > 1) overflow = true;
    if (maxHeight > 0.f && lines.size() == 1 && static_cast<float>(TTF_FontHeight(f)) > maxHeight * 1.3f) overflow = true;
    const bool canShrink = px > std::max(4, static_cast<int>(static_cast<float>(startPx) * 0.6f));
    if (overflow && canShrink) continue;

    block = TextBlock{};
    block.pixelSize = px;
    float widest = 0.f;
    for (auto& [a, b] : lines) widest = std::max(widest, lineWidth(cps, a, b, px, bold));
    block.size = Vec2(widest, height);
    const float inv = 1.f / static_cast<float>(size_);
    float y = 0.f;
    int lineIndex = 0;
    for (auto& [a, b] : lines) {
      block.lineWidths.push_back(lineWidth(cps, a, b, px, bold));
      float x = 0.f;
      for (size_t i = a; i < b; ++i) {
        if (i > a) x += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(f, cps[i - 1], cps[i]));
        const Glyph& g = glyph(cps[i], px, bold);
        if (g.placed) {
          GlyphQuad q;
          // A glyph that reaches left of the pen starts earlier: with minx at -2, originX is 2 and
          // the quad moves 2 pixels left.
          q.min = Vec2(x - static_cast<float>(g.originX), y);
          q.max = q.min + Vec2(static_cast<float>(g.w), static_cast<float>(g.h));
          q.uvMin = Vec2(static_cast<float>(g.x), static_cast<float>(g.y)) * inv;
          q.uvMax = Vec2(static_cast<float>(g.x + g.w), static_cast<float>(g.y + g.h)) * inv;
          q.line = lineIndex;
          block.quads.push_back(q);
        }
        x += static_cast<float>(g.advance);
      }
      y += lineH;
      ++lineIndex;
    }
    return block;
  }
}

// Waits until the frame is done because quads already laid out still point into the old bitmap.
// All rows are then dirty, since all were zeroed.
void GlyphAtlas::endFrame() {
  if (!full_) return;
  full_ = false;
  ++generation_;
  glyphs_.clear();
  std::fill(pixels_.begin(), pixels_.end(), 0);
  penX_ = penY_ = 1;
  rowH_ = 0;
  dirtyTop_ = 0;
  dirtyBottom_ = size_ - 1;
}

}  // namespace patrol
