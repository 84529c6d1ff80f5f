// The UI front end (UiDrawList.h). Contents: 1. runs of quads, 2. one node (image, focus,
// slider, toggle, text), 3. the overlay and the frame.
#include "platform/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiLayout.h"

namespace patrol {

namespace {

const Vec4 kAccent{0.16f, 0.5f, 0.98f, 1.f};  // police blue
// Colour of the focus ring; its alpha is replaced where it is used.
const Vec4 kGold{1.f, 0.78f, 0.22f, 1.f};

// Clamping keeps the cast in range and the added half rounds to nearest: 0.5 becomes 128.
std::uint8_t colorByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// Moves the colour three quarters of the way to its own brightness, then darkens it by a fifth.
// Pure red has brightness 0.3 and ends as (0.38, 0.18, 0.18).
Vec3 greyed(Vec3 c) {
  const float l = c.x * 0.3f + c.y * 0.59f + c.z * 0.11f;
  return glm::mix(c, Vec3(l), 0.75f) * 0.8f;
}

}  // namespace

// Shapes, gradients and outlines share one program, so they can also share a run.
UiProgram programOf(QuadKind k) {
  switch (k) {
    case QuadKind::Icon: return UiProgram::Icon;
    case QuadKind::Glyph: return UiProgram::Glyph;
    case QuadKind::Image: return UiProgram::Image;
    case QuadKind::Shape:
    case QuadKind::Gradient:
    case QuadKind::Outline: return UiProgram::Shape;
  }
  return UiProgram::Shape;
}

// ---------------------------------------------------------------- 1. runs of quads

void UiDrawList::clear() {
  // Empties the runs but keeps their slots, so the vectors' storage can serve the next frame.
  // Slots from used_ on are already empty.
  for (size_t i = 0; i < used_; ++i) {
    pending_[i].verts.clear();
    pending_[i].boxes.clear();
  }
  used_ = 0;
  verts_.clear();
  runs_.clear();
  quads_.clear();
}

// The run a new quad of `program` covering `box` goes into: the latest run of that program
// that no later run overlaps in `box`, or a new run.
std::uint32_t UiDrawList::runFor(UiProgram program, const Vec4& box) {
  // Searches from the newest run backwards. Joining an older run draws the quad before every later
  // run, so the search must stop at the first run of another program that it overlaps, or the quad
  // would slip beneath it. Overlap within the matching run is harmless, because a run keeps the
  // order of its pushes. Boxes that only share an edge do not overlap.
  for (size_t i = used_; i-- > 0;) {
    const Pending& r = pending_[i];
    if (r.program == program) return static_cast<std::uint32_t>(i);
    bool overlaps = false;
    for (const Vec4& b : r.boxes)
      if (b.x < box.z && box.x < b.z && b.y < box.w && box.y < b.w) {
        overlaps = true;
        break;
      }
    if (overlaps) break;
  }
  // A slot left over from an earlier frame is reused before the vector grows.
  if (used_ == pending_.size()) pending_.emplace_back();
  pending_[used_].program = program;
  return static_cast<std::uint32_t>(used_++);
}

void UiDrawList::push(const UiQuad& q, int node) {
  const UiProgram program = programOf(q.kind);
  const Vec2 c = (q.min + q.max) * 0.5f, half = (q.max - q.min) * 0.5f;
  // Limits the radius to half the shorter side, so an oversized radius gives a pill.
  const float r = std::clamp(q.radius, 0.f, std::min(half.x, half.y));
  const Vec2 lo = q.min - Vec2(q.pad), hi = q.max + Vec2(q.pad);
  // One vertex slot serves two uses: the texture layer for icons and the line width for outlines.
  const float third = q.kind == QuadKind::Icon ? q.layer : (q.kind == QuadKind::Outline ? q.band : 0.f);
  const bool gradient = q.kind == QuadKind::Gradient;
  // Texture coordinates follow the grown quad so a padded sprite is not stretched.
  const Vec2 du = (q.uvMax - q.uvMin) / glm::max(q.max - q.min, Vec2(1e-3f)) * Vec2(q.pad);
  const Vec2 u0 = q.uvMin - du, u1 = q.uvMax + du;
  const std::uint32_t runIndex = runFor(program, Vec4(lo, hi));
  // Taken only after runFor, which may grow pending_ and move its elements.
  Pending& run = pending_[runIndex];
  run.boxes.push_back(Vec4(lo, hi));
  quads_.push_back({q.kind, lo, hi, q.color, node, runIndex});
  auto vert = [&](float x, float y, float u, float w) {
    Vec4 col = q.color;
    // The shade follows height within the unpadded quad; the clamp gives padded corners the plain
    // end colours.
    if (gradient) col = glm::mix(q.color, q.color2, std::clamp((y - q.min.y) / std::max(1e-3f, q.max.y - q.min.y), 0.f, 1.f));
    // The offset from the centre and the half size describe the unpadded quad, so padding adds
    // room around a shape without changing its outline.
    run.verts.push_back({x, y, x - c.x, y - c.y, half.x, half.y, r, q.soft, u, w, third, 0.f, colorByte(col.x), colorByte(col.y), colorByte(col.z), colorByte(col.w)});
  };
  // Two triangles sharing the diagonal from lo to hi, six vertices without an index buffer.
  vert(lo.x, lo.y, u0.x, u0.y);
  vert(hi.x, lo.y, u1.x, u0.y);
  vert(hi.x, hi.y, u1.x, u1.y);
  vert(lo.x, lo.y, u0.x, u0.y);
  vert(hi.x, hi.y, u1.x, u1.y);
  vert(lo.x, hi.y, u0.x, u1.y);
}

// Joins the runs into one vertex array, in drawing order. A run starts where the array ended
// before it: runs of 12 and 6 vertices get starts 0 and 12.
void UiDrawList::finish() {
  verts_.clear();
  runs_.clear();
  for (size_t i = 0; i < used_; ++i) {
    const Pending& p = pending_[i];
    runs_.push_back({p.program, static_cast<std::uint32_t>(verts_.size()), static_cast<std::uint32_t>(p.verts.size())});
    verts_.insert(verts_.end(), p.verts.begin(), p.verts.end());
  }
}

// ---------------------------------------------------------------- 2. one node

UiFrontEnd::UiFrontEnd(Log& log) : log_(log) {}

// Finds or creates the layout for a text. The box is keyed in whole pixels, so widths 200.2 and
// 200.9 share one entry. The returned reference points into the cache and lasts until that entry
// is erased.
const TextBlock& UiFrontEnd::layoutText(GlyphAtlas& atlas, std::string_view s, int px, bool bold, float w, float h) {
  const TextKeyView key{s, px, bold, static_cast<int>(w), static_cast<int>(h)};
  auto it = texts_.find(key);
  if (it == texts_.end())
    it = texts_.emplace(TextKey{std::string(s), key.px, bold, key.w, key.h}, std::make_pair(atlas.layout(std::string(s), px, bold, w, h), frame_)).first;
  // Stamped on hits as well, so text still in use survives the clean-up in build.
  it->second.second = frame_;
  return it->second.first;
}

void UiFrontEnd::drawText(const TextBlock& tb, Vec2 origin, float hf, Vec4 color, bool shadow, int node) {
  // The whole shadow goes in before any letter, so no letter's shadow darkens its neighbour.
  for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
    // The shadow drops by 6% of the text size, at least one pixel: 40-pixel text gets 2.
    const Vec2 off = pass == 0 ? Vec2(0.f, std::max(1.f, std::round(static_cast<float>(tb.pixelSize) * 0.06f))) : Vec2(0.f);
    const Vec4 col = pass == 0 ? Vec4(0.f, 0.f, 0.05f, color.w * 0.45f) : color;
    for (const GlyphQuad& g : tb.quads) {
      // A glyph whose line has no recorded width uses the block width, which makes its line offset
      // zero.
      const float lw = g.line < static_cast<int>(tb.lineWidths.size()) ? tb.lineWidths[static_cast<size_t>(g.line)] : tb.size.x;
      // Aligns each line within the block: a 200-pixel line in a 300-pixel block moves 50 pixels
      // when centred.
      const Vec2 lineOff(std::round((tb.size.x - lw) * hf), 0.f);
      UiQuad q;
      q.kind = QuadKind::Glyph;
      q.min = origin + lineOff + g.min + off;
      q.max = origin + lineOff + g.max + off;
      q.uvMin = g.uvMin;
      q.uvMax = g.uvMax;
      q.color = col;
      list_.push(q, node);
    }
  }
}

namespace {

// What the state of a node's button and animator does to its colours; colorOf in build applies it.
struct NodeLook {
  Vec3 tint{1.f};  // button hover / press
  float alpha = 1.f;
  bool grey = false;  // a switched-off button (and all it holds)
};

}  // namespace

// One node as its widgets draw it: where (window pixels), its scale and its look.
struct UiFrontEnd::Widget {
  int node;
  Vec2 mn, mx, size;
  float ppu;  // window pixels per reference pixel
  NodeLook look;
  // A colour as this node shows it: tinted, faded, greyed when switched off.
  Vec4 color(Vec4 c) const {
    Vec3 rgb = Vec3(c) * look.tint;
    float a = c.w * look.alpha;
    if (look.grey) {
      rgb = greyed(rgb);
      a *= 0.6f;
    }
    return Vec4(glm::min(rgb, Vec3(1.f)), a);
  }
};

// ---------------------------------------------------------------- one builder per widget kind

// An image: its shadow, its shape (filled, segmented, a sprite), its outline. Returns its
// corner radius in pixels (the focus ring follows it).
float UiFrontEnd::drawImage(const Widget& w, const Image* img) {
  const Vec4 col = w.color(img->color);
  SpriteInfo sp = img->sprite.empty() ? SpriteInfo{SpriteKind::Rounded, -1} : findSprite(img->sprite.name);
  if (sp.kind == SpriteKind::Unknown) {
    if (reported_.insert(img->sprite.name).second)
      log_.error("object '" + img->gameObject()->path() + "': Image.sprite: unknown sprite '" + img->sprite.name + "'; drawing a plain panel");
    sp.kind = SpriteKind::Rounded;
  }
  float radiusPx = img->cornerRadius * w.ppu;
  if (sp.kind == SpriteKind::Rounded && !img->sprite.empty() && img->cornerRadius <= 0.f) radiusPx = 24.f * w.ppu;
  if (sp.kind == SpriteKind::Circle) radiusPx = std::min(w.size.x, w.size.y) * 0.5f;
  if (img->shadow && col.w > 0.01f) {
    UiQuad s;
    s.min = w.mn + Vec2(0.f, 8.f * w.ppu);
    s.max = w.mx + Vec2(0.f, 8.f * w.ppu);
    s.radius = radiusPx;
    s.soft = 14.f * w.ppu;
    s.pad = 28.f * w.ppu;
    s.color = Vec4(0.f, 0.f, 0.04f, 0.38f * col.w);
    list_.push(s, w.node);
  }
  // Fill: a horizontal cut from the left, or the first segments of a segmented bar.
  const float fill = img->fillMethod == 0 ? 1.f : std::clamp(img->displayedFill < 0.f ? img->fillAmount : img->displayedFill, 0.f, 1.f);
  auto shape = [&](Vec2 a, Vec2 b, Vec4 c, Vec2 clipMax) {
    UiQuad q;
    q.min = a;
    q.max = b;
    q.color = c;
    q.radius = radiusPx;
    if (sp.kind == SpriteKind::Gradient) {
      q.kind = QuadKind::Gradient;
      q.color2 = Vec4(Vec3(c) * 0.62f, c.w);
    } else if (sp.kind == SpriteKind::Icon) {
      q.kind = QuadKind::Icon;
      q.layer = static_cast<float>(sp.layer);
      if (img->preserveAspect) {
        const float side = std::min(b.x - a.x, b.y - a.y);
        const Vec2 c0 = (a + b) * 0.5f;
        q.min = c0 - Vec2(side * 0.5f);
        q.max = c0 + Vec2(side * 0.5f);
      }
    }
    if (clipMax.x < q.max.x) {
      // Cut the quad, keeping the shape of the whole (the rounded end stays at the cut).
      const float t = (clipMax.x - q.min.x) / std::max(1e-3f, q.max.x - q.min.x);
      if (q.kind == QuadKind::Icon) q.uvMax.x = q.uvMin.x + (q.uvMax.x - q.uvMin.x) * t;
      q.max.x = clipMax.x;
      if (q.max.x - q.min.x < 0.5f) return;
    }
    list_.push(q, w.node);
  };
  if (img->segments > 1) {
    const int nseg = std::min(img->segments, 64);
    const float gap = img->segmentGap * w.ppu;
    const float sw = (w.size.x - gap * static_cast<float>(nseg - 1)) / static_cast<float>(nseg);
    for (int s = 0; s < nseg && sw > 0.5f; ++s) {
      const Vec2 a(w.mn.x + static_cast<float>(s) * (sw + gap), w.mn.y), b(a.x + sw, w.mx.y);
      const float segFill = std::clamp(fill * static_cast<float>(nseg) - static_cast<float>(s), 0.f, 1.f);
      shape(a, b, Vec4(Vec3(col), col.w * 0.22f), b);
      if (segFill > 0.f) shape(a, b, col, Vec2(a.x + sw * segFill, b.y));
    }
  } else if (col.w > 0.002f) {
    shape(w.mn, w.mx, col, Vec2(w.mn.x + w.size.x * fill, w.mx.y));
  }
  if (img->outline > 0.f) {
    UiQuad q;
    q.kind = QuadKind::Outline;
    q.min = w.mn;
    q.max = w.mx;
    q.radius = radiusPx;
    q.band = img->outline * w.ppu;
    q.color = w.color(img->outlineColor);
    list_.push(q, w.node);
  }
  return radiusPx;
}

// The keyboard / gamepad focus ring round a button.
void UiFrontEnd::drawFocus(const Widget& w, float radiusPx) {
  UiQuad q;
  const float grow = 7.f * w.ppu;
  q.kind = QuadKind::Outline;
  q.min = w.mn - Vec2(grow);
  q.max = w.mx + Vec2(grow);
  q.radius = radiusPx + grow;
  q.band = std::max(2.f, 5.f * w.ppu);
  q.color = Vec4(Vec3(kGold), 0.95f * w.look.alpha);
  list_.push(q, w.node);
}

// A slider drawn by itself (one without parts of its own): track, fill and knob.
void UiFrontEnd::drawSlider(const Widget& w, const Slider* sl) {
  const float range = sl->maxValue - sl->minValue;
  const float t = range != 0.f ? std::clamp((sl->value - sl->minValue) / range, 0.f, 1.f) : 0.f;
  const float th = w.size.y * 0.34f, cy = (w.mn.y + w.mx.y) * 0.5f, knob = w.size.y * 0.5f;
  const float x0 = w.mn.x + knob, x1 = w.mx.x - knob, kx = x0 + (x1 - x0) * t;
  UiQuad track;
  track.min = Vec2(x0 - th * 0.5f, cy - th * 0.5f);
  track.max = Vec2(x1 + th * 0.5f, cy + th * 0.5f);
  track.radius = th * 0.5f;
  track.color = w.color(Vec4(1.f, 1.f, 1.f, 0.2f));
  list_.push(track, w.node);
  UiQuad fillq = track;
  fillq.max.x = kx;
  fillq.color = w.color(kAccent);
  list_.push(fillq, w.node);
  UiQuad shadow;
  shadow.min = Vec2(kx - knob, cy - knob + 3.f * w.ppu);
  shadow.max = Vec2(kx + knob, cy + knob + 3.f * w.ppu);
  shadow.radius = knob;
  shadow.soft = 6.f * w.ppu;
  shadow.pad = 12.f * w.ppu;
  shadow.color = Vec4(0.f, 0.f, 0.f, 0.35f * w.look.alpha);
  list_.push(shadow, w.node);
  UiQuad k = shadow;
  k.min.y -= 3.f * w.ppu;
  k.max.y -= 3.f * w.ppu;
  k.soft = 0.f;
  k.pad = 0.f;
  k.color = w.color(Vec4(1.f));
  list_.push(k, w.node);
}

// A toggle without a graphic of its own: a switch, the knob at the right while on.
void UiFrontEnd::drawToggle(const Widget& w, const Toggle* tg) {
  const float h = std::min(w.size.y, w.size.x * 0.55f), width = h * 1.8f;
  const Vec2 c = (w.mn + w.mx) * 0.5f;
  UiQuad bg;
  bg.min = c - Vec2(width, h) * 0.5f;
  bg.max = c + Vec2(width, h) * 0.5f;
  bg.radius = h * 0.5f;
  bg.color = w.color(tg->isOn ? kAccent : Vec4(0.32f, 0.35f, 0.42f, 1.f));
  list_.push(bg, w.node);
  const float r = h * 0.5f - 4.f * w.ppu;
  const float kx = tg->isOn ? bg.max.x - h * 0.5f : bg.min.x + h * 0.5f;
  UiQuad k;
  k.min = Vec2(kx - r, c.y - r);
  k.max = Vec2(kx + r, c.y + r);
  k.radius = r;
  k.color = w.color(Vec4(1.f));
  list_.push(k, w.node);
}

// The width a label may fill: its box, and a margin inside the panel or button it is on; and
// where the text drawn at that width would run into an icon or a button beside it on the same
// button, row or card (a card's close cross), the width clear of it, taken in evenly about the
// box's centre. A label that fits
// (the English, as the screens were drawn for it) is laid out as it always was; a longer one
// (another language) shrinks or wraps before it reaches the icon.
float UiFrontEnd::labelRoom(size_t i, float drawnMin, float drawnMax) const {
  const std::vector<UiNode>& nodes = *nodes_;
  const UiNode& n = nodes[i];
  const float centre = (n.screenMin.x + n.screenMax.x) * 0.5f;
  // Inside the box, and a margin inside the panel or button it is on.
  float half = (n.screenMax.x - n.screenMin.x) * 0.5f;
  if (n.parent >= 0) {
    const UiNode& p = nodes[static_cast<size_t>(n.parent)];
    half = std::min({half, centre - p.screenMin.x - margin_, p.screenMax.x - margin_ - centre});
  }
  const bool placed = drawnMax > drawnMin;
  for (int k : icons_) {
    const UiNode& icon = nodes[static_cast<size_t>(k)];
    if (static_cast<size_t>(k) == i || icon.parent != n.parent) continue;
    if (icon.screenMax.y <= n.screenMin.y || icon.screenMin.y >= n.screenMax.y) continue;  // above or below it
    if (!placed || icon.screenMax.x <= drawnMin - 2.f * margin_ || icon.screenMin.x >= drawnMax + 2.f * margin_) continue;  // clear
    const float iconCentre = (icon.screenMin.x + icon.screenMax.x) * 0.5f;
    const float clear = iconCentre < centre ? centre - icon.screenMax.x : icon.screenMin.x - centre;
    half = std::min(half, clear - 2.f * margin_);  // a title keeps twice the margin from a close cross
  }
  return std::max(half * 2.f, 1.f);
}

// A text, placed by its alignment (textRects() keeps where), in the language in force.
void UiFrontEnd::drawLabel(const Widget& w, const Text* tx, GlyphAtlas& atlas) {
  const int px = static_cast<int>(std::lround(static_cast<float>(tx->fontSize) * w.ppu));
  if (px >= 3) {
    const std::string_view shown = tx->translate ? textShown(tx->text) : std::string_view(tx->text);
    const TextAlign al = tx->align();
    const float hf = textAlignX(al), vf = textAlignY(al);
    const size_t node = static_cast<size_t>(w.node);
    const float room = labelRoom(node, 0.f, 0.f);
    const TextBlock* laid = &layoutText(atlas, shown, px, tx->bold, room, w.size.y);
    // Text drawn as written keeps the place its screen was made for; a translation may be longer.
    if (!icons_.empty() && shown != tx->text) {
      const float left = std::round(w.mn.x + (w.size.x - laid->size.x) * hf);
      const float clear = labelRoom(node, left, left + laid->size.x);
      if (clear < room) laid = &layoutText(atlas, shown, px, tx->bold, clear, w.size.y);
      // A word that is still too long at the smallest size a label shrinks to starts smaller.
      const float fits = std::min(clear, room) + 0.5f;
      if (laid->size.x > fits) laid = &layoutText(atlas, shown, static_cast<int>(std::lround(static_cast<float>(px) * 0.8f)), tx->bold, fits, w.size.y);
    }
    const TextBlock& tb = *laid;
    const Vec2 origin(std::round(w.mn.x + (w.size.x - tb.size.x) * hf), std::round(w.mn.y + (w.size.y - tb.size.y) * vf));
    drawText(tb, origin, hf, w.color(tx->color), tx->shadow, w.node);
    textRects_[node] = Vec4(origin.x, origin.y, tb.size.x, tb.size.y);
  }
}

// The developer overlay's lines, top left over everything.
void UiFrontEnd::drawOverlay(const std::vector<std::string>& overlay, GlyphAtlas& atlas, int height) {
  if (overlay.empty()) return;
  const int px = std::max(12, height / 56);
  overlayText_.clear();
  for (auto& l : overlay) {
    overlayText_ += l;
    overlayText_ += '\n';
  }
  const TextBlock& tb = layoutText(atlas, overlayText_, px, false, 0.f, 0.f);
  UiQuad bg;
  bg.min = Vec2(4.f, 4.f);
  bg.max = Vec2(tb.size.x + 20.f, tb.size.y + 16.f);
  bg.radius = 8.f;
  bg.color = Vec4(0.02f, 0.04f, 0.1f, 0.82f);
  list_.push(bg);
  drawText(tb, Vec2(12.f, 8.f), 0.f, Vec4(0.85f, 0.95f, 1.f, 1.f), false, -1);
}

// ---------------------------------------------------------------- the list

void UiFrontEnd::build(const UiLayout& layout, GlyphAtlas& atlas, const std::vector<std::string>& overlay, int width, int height, std::int64_t frame) {
  frame_ = frame;
  if (atlas.generation() != textGeneration_) {
    texts_.clear();
    textGeneration_ = atlas.generation();
  }
  list_.clear();
  const auto& nodes = layout.nodes();
  nodes_ = &nodes;
  // The margin at a label's sides: about ten reference units of a canvas that fits the screen.
  margin_ = 0.01f * static_cast<float>(std::min(width, height));
  icons_.clear();
  // Only a translation keeps clear of them: text drawn as written needs no search.
  for (size_t i = 0; textTranslated() && i < nodes.size(); ++i) {
    const UiNode& n = nodes[i];
    if (n.hidden || n.alpha <= 0.002f) continue;
    const auto* img = n.object->getComponent<Image>();
    const auto* button = n.object->getComponent<Button>();
    if ((img && img->enabled() && !img->sprite.empty() && findSprite(img->sprite.name).kind == SpriteKind::Icon) ||
        (button && button->enabled() && img && img->enabled()))
      icons_.push_back(static_cast<int>(i));
  }
  grey_.assign(nodes.size(), 0);
  textRects_.assign(nodes.size(), Vec4(0.f));

  for (size_t i = 0; i < nodes.size(); ++i) {
    const UiNode& n = nodes[i];
    if (n.parent >= 0 && grey_[static_cast<size_t>(n.parent)]) grey_[i] = 1;
    if (n.hidden || n.alpha <= 0.002f) continue;
    GameObject* o = n.object;
    auto* btn = o->getComponent<Button>();
    if (btn && btn->enabled() && (!btn->interactable || !n.interactable)) grey_[i] = 1;
    Widget w{static_cast<int>(i), n.screenMin, n.screenMax, n.screenMax - n.screenMin, n.pxPerUnit, NodeLook{}};
    w.look.alpha = n.alpha;
    w.look.grey = grey_[i] != 0;
    if (btn && btn->enabled() && !w.look.grey) w.look.tint = Vec3(1.f + 0.14f * btn->hoverVisual) * (1.f - 0.2f * btn->pressVisual);
    if (auto* an = o->getComponent<Animator>(); an && an->enabled() && an->state == "Flash")
      w.look.alpha *= std::clamp(1.f - an->stateTime / 0.2f, 0.f, 1.f);
    if (w.size.x <= 0.f || w.size.y <= 0.f) continue;

    float radiusPx = 0.f;
    if (auto* img = o->getComponent<Image>(); img && img->enabled()) radiusPx = drawImage(w, img);
    if (btn && btn->focused) drawFocus(w, radiusPx);
    if (auto* sl = o->getComponent<Slider>(); sl && sl->enabled() && o->children().empty()) drawSlider(w, sl);
    if (auto* tg = o->getComponent<Toggle>(); tg && tg->enabled() && !tg->graphic && o->children().empty()) drawToggle(w, tg);
    if (auto* tx = o->getComponent<Text>(); tx && tx->enabled() && !tx->text.empty()) drawLabel(w, tx, atlas);
  }

  drawOverlay(overlay, atlas, height);

  // Drop text nobody drew for a while.
  if (frame_ % 120 == 0)
    for (auto it = texts_.begin(); it != texts_.end();) it = frame_ - it->second.second > 120 ? texts_.erase(it) : std::next(it);
  list_.finish();
}

}  // namespace patrol
