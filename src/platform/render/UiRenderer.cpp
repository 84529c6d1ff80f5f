// UI drawing. Contents: 1. GL set-up, 2. quads, 3. one node (image, text, controls),
// 4. the frame.
#include "platform/render/UiRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <unordered_map>

#include "platform/engine/Engine.h"
#include "platform/render/Gl.h"
#include "platform/render/Materials.h"
#include "platform/render/Shaders.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/Ui.h"

namespace patrol {

namespace {

constexpr int kIconSize = 256;
const Vec4 kAccent{0.16f, 0.5f, 0.98f, 1.f};  // police blue
const Vec4 kGold{1.f, 0.78f, 0.22f, 1.f};

std::uint8_t unorm(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

GLuint buildProgram(const char* vertexSrc, const char* fragmentSrc, std::string& err) {
  const std::string header = gl::isEs() ? "#version 300 es\nprecision highp float;\nprecision highp sampler2DArray;\n" : "#version 330 core\n";
  auto compile = [&](GLenum type, const char* src) -> GLuint {
    const std::string full = header + src;
    const char* p = full.c_str();
    GLuint s = gl::CreateShader(type);
    gl::ShaderSource(s, 1, &p, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
      err = std::string("UI shader: ") + log;
      gl::DeleteShader(s);
      return 0;
    }
    return s;
  };
  GLuint v = compile(GL_VERTEX_SHADER, vertexSrc);
  GLuint f = v ? compile(GL_FRAGMENT_SHADER, fragmentSrc) : 0;
  if (!v || !f) return 0;
  GLuint p = gl::CreateProgram();
  gl::AttachShader(p, v);
  gl::AttachShader(p, f);
  gl::LinkProgram(p);
  gl::DeleteShader(v);
  gl::DeleteShader(f);
  GLint ok = 0;
  gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    err = "UI program did not link";
    return 0;
  }
  return p;
}

Vec3 greyed(Vec3 c) {
  const float l = c.x * 0.3f + c.y * 0.59f + c.z * 0.11f;
  return glm::mix(c, Vec3(l), 0.75f) * 0.8f;
}

}  // namespace

// ---------------------------------------------------------------- 1. set-up

// Kinds of quad, each drawn by its own program (see Shaders.h).
enum Kind { kShape = 0, kGlyph = 1, kIcon = 2, kImage = 3 };

struct UiRenderer::Impl {
  GLuint programs[4] = {}, vao = 0, vbo = 0, sprites = 0, glyphs = 0, image = 0;
  GLint uScreen[4] = {-1, -1, -1, -1};
  size_t vcap = 0;
  std::uint64_t imageSerial = 0;
  int imageW = 0, imageH = 0;
  std::vector<Vertex> verts;
  // Quads of one kind drawn with one call. A quad may join an earlier run of its kind when
  // nothing drawn in between overlaps it, so a screen takes a few calls, not one per switch.
  struct Run {
    int kind;
    std::vector<Vertex> verts;
    std::vector<Vec4> boxes;  // min x, min y, max x, max y of each quad
    size_t first = 0;         // in the uploaded buffer
  };
  std::vector<Run> runs;
  std::set<std::string> reported;
  // Laid-out text of recent frames.
  struct TextKey {
    std::string text;
    int px;
    bool bold;
    int w, h;
    bool operator<(const TextKey& o) const { return std::tie(text, px, bold, w, h) < std::tie(o.text, o.px, o.bold, o.w, o.h); }
  };
  std::map<TextKey, std::pair<TextBlock, std::int64_t>> texts;
  int textGeneration = 0;
};

UiRenderer::UiRenderer(Engine& engine) : impl_(std::make_unique<Impl>()), engine_(engine) {}

UiRenderer::~UiRenderer() {
  Impl& m = *impl_;
  if (!gl::loaded()) return;
  for (GLuint p : m.programs)
    if (p) gl::DeleteProgram(p);
  if (m.vao) gl::DeleteVertexArrays(1, &m.vao);
  if (m.vbo) gl::DeleteBuffers(1, &m.vbo);
  for (GLuint t : {m.sprites, m.glyphs, m.image})
    if (t) gl::DeleteTextures(1, &t);
}

bool UiRenderer::init(std::string& error) {
  Impl& m = *impl_;
  const char* fragments[4] = {shaders::kUiShapeFragment, shaders::kUiGlyphFragment, shaders::kUiIconFragment, shaders::kUiImageFragment};
  for (int k = 0; k < 4; ++k) {
    m.programs[k] = buildProgram(shaders::kUiVertex, fragments[k], error);
    if (!m.programs[k]) return false;
    m.uScreen[k] = gl::GetUniformLocation(m.programs[k], "uScreen");
    gl::UseProgram(m.programs[k]);
    gl::Uniform1i(gl::GetUniformLocation(m.programs[k], "uSprites"), 0);
    gl::Uniform1i(gl::GetUniformLocation(m.programs[k], "uGlyphs"), 1);
    gl::Uniform1i(gl::GetUniformLocation(m.programs[k], "uImage"), 2);
  }

  gl::GenVertexArrays(1, &m.vao);
  gl::GenBuffers(1, &m.vbo);
  gl::BindVertexArray(m.vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
  const GLsizei s = sizeof(Vertex);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(Vertex, x)));
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(Vertex, lx)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(Vertex, hw)));
  gl::EnableVertexAttribArray(3);
  gl::VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(Vertex, u)));
  gl::EnableVertexAttribArray(4);
  gl::VertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, reinterpret_cast<void*>(offsetof(Vertex, r)));
  gl::BindVertexArray(0);

  // Icons: one layer each, mipmapped so they stay smooth when drawn small.
  gl::GenTextures(1, &m.sprites);
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D_ARRAY, m.sprites);
  for (int lv = 0, sz = kIconSize; sz >= 1; sz /= 2, ++lv)
    gl::TexImage3D(GL_TEXTURE_2D_ARRAY, lv, GL_RGBA8, sz, sz, iconCount(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Rasterised, premultiplied (so filtering does not darken the edges) and mipmapped side by
  // side on worker threads (pure functions); uploaded on this thread.
  using Chain = std::vector<std::vector<std::uint8_t>>;
  std::vector<std::future<Chain>> made;
  for (int i = 0; i < iconCount(); ++i)
    made.push_back(std::async(std::launch::async, [i] {
      auto px = rasterizeIcon(i, kIconSize);
      for (size_t k = 0; k < px.size(); k += 4)
        for (int c = 0; c < 3; ++c) px[k + static_cast<size_t>(c)] = static_cast<std::uint8_t>(px[k + static_cast<size_t>(c)] * px[k + 3] / 255);
      Chain chain{std::move(px)};
      for (int sz = kIconSize; sz > 1; sz /= 2) chain.push_back(halveImage(chain.back(), sz));
      return chain;
    }));
  for (int i = 0; i < iconCount(); ++i) {
    const Chain chain = made[static_cast<size_t>(i)].get();
    for (int lv = 0, sz = kIconSize; lv < static_cast<int>(chain.size()); ++lv, sz /= 2)
      gl::TexSubImage3D(GL_TEXTURE_2D_ARRAY, lv, 0, 0, i, sz, sz, 1, GL_RGBA, GL_UNSIGNED_BYTE, chain[static_cast<size_t>(lv)].data());
  }
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  if (!atlas_.init(error)) return false;
  gl::GenTextures(1, &m.glyphs);
  gl::BindTexture(GL_TEXTURE_2D, m.glyphs);
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas_.size(), atlas_.size(), 0, GL_RED, GL_UNSIGNED_BYTE, atlas_.pixels().data());
  atlas_.clearDirty();
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  gl::GenTextures(1, &m.image);
  gl::BindTexture(GL_TEXTURE_2D, m.image);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

// ---------------------------------------------------------------- 2. quads

namespace {

struct Quad {
  Vec2 min, max;
  Vec4 color{1.f}, color2{0.f};
  float radius = 0.f, soft = 0.f, mode = 0.f, layer = 0.f, band = 0.f;
  Vec2 uvMin{0.f}, uvMax{1.f};
  float pad = 0.f;  // grow the drawn quad (soft shadows spill out)
};

// The run a new quad of `kind` covering `box` goes into: the latest run of that kind that
// no later run overlaps in `box`, or a new run.
UiRenderer::Impl::Run& runFor(std::vector<UiRenderer::Impl::Run>& runs, int kind, const Vec4& box) {
  for (size_t i = runs.size(); i-- > 0;) {
    UiRenderer::Impl::Run& r = runs[i];
    if (r.kind == kind) return r;
    bool overlaps = false;
    for (const Vec4& b : r.boxes)
      if (b.x < box.z && box.x < b.z && b.y < box.w && box.y < b.w) {
        overlaps = true;
        break;
      }
    if (overlaps) break;
  }
  runs.push_back({kind, {}, {}, 0});
  return runs.back();
}

// Adds a quad to the run it can be drawn in.
void push(std::vector<UiRenderer::Impl::Run>& runs, const Quad& q) {
  const int kind = q.mode == 1.f ? kIcon : q.mode == 2.f ? kGlyph : q.mode == 3.f ? kImage : kShape;
  const Vec2 c = (q.min + q.max) * 0.5f, half = (q.max - q.min) * 0.5f;
  const float r = std::clamp(q.radius, 0.f, std::min(half.x, half.y));
  const Vec2 lo = q.min - Vec2(q.pad), hi = q.max + Vec2(q.pad);
  const float third = kind == kIcon ? q.layer : (q.mode == 5.f ? q.band : 0.f);
  const bool gradient = q.mode == 4.f;
  // Texture coordinates follow the grown quad so a padded sprite is not stretched.
  const Vec2 du = (q.uvMax - q.uvMin) / glm::max(q.max - q.min, Vec2(1e-3f)) * Vec2(q.pad);
  const Vec2 u0 = q.uvMin - du, u1 = q.uvMax + du;
  UiRenderer::Impl::Run& run = runFor(runs, kind, Vec4(lo, hi));
  run.boxes.push_back(Vec4(lo, hi));
  auto vert = [&](float x, float y, float u, float w) {
    Vec4 col = q.color;
    if (gradient) col = glm::mix(q.color, q.color2, std::clamp((y - q.min.y) / std::max(1e-3f, q.max.y - q.min.y), 0.f, 1.f));
    run.verts.push_back({x, y, x - c.x, y - c.y, half.x, half.y, r, q.soft, u, w, third, 0.f, unorm(col.x), unorm(col.y), unorm(col.z), unorm(col.w)});
  };
  vert(lo.x, lo.y, u0.x, u0.y);
  vert(hi.x, lo.y, u1.x, u0.y);
  vert(hi.x, hi.y, u1.x, u1.y);
  vert(lo.x, lo.y, u0.x, u0.y);
  vert(hi.x, hi.y, u1.x, u1.y);
  vert(lo.x, hi.y, u0.x, u1.y);
}

}  // namespace

// ---------------------------------------------------------------- 3. nodes

void UiRenderer::advance(float realDt) {
  pendingDt_ += std::max(0.f, realDt);
  animateDt_ += std::max(0.f, realDt);
}

// Hover, press and fill animations, on the layout just built: a layout kept from the last
// frame may name objects destroyed since.
void UiRenderer::animate(float realDt) {
  const float k = 1.f - std::exp(-realDt * 18.f);
  const float kf = 1.f - std::exp(-realDt * 7.f);
  for (const UiNode& n : layout_.nodes()) {
    GameObject* o = n.object;
    if (!o->isAlive()) continue;
    if (auto* b = o->getComponent<Button>()) {
      b->hoverVisual += ((b->hovered && b->interactable ? 1.f : 0.f) - b->hoverVisual) * k;
      b->pressVisual += ((b->pressed && b->interactable ? 1.f : 0.f) - b->pressVisual) * k;
    }
    if (auto* img = o->getComponent<Image>(); img && img->fillMethod != 0) {
      const float target = std::clamp(img->fillAmount, 0.f, 1.f);
      img->displayedFill = img->displayedFill < 0.f ? target : img->displayedFill + (target - img->displayedFill) * kf;
      if (std::abs(img->displayedFill - target) < 0.001f) img->displayedFill = target;
    }
  }
}

void UiRenderer::drawImage(const std::uint8_t* rgba, int iw, int ih, std::uint64_t serial, float alpha, int width, int height) {
  Impl& m = *impl_;
  if (!rgba || iw <= 0 || ih <= 0 || alpha <= 0.f) return;
  gl::ActiveTexture(GL_TEXTURE2);
  gl::BindTexture(GL_TEXTURE_2D, m.image);
  if (serial != m.imageSerial || iw != m.imageW || ih != m.imageH) {
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (iw != m.imageW || ih != m.imageH) gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, iw, ih, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    else gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, iw, ih, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    m.imageSerial = serial;
    m.imageW = iw;
    m.imageH = ih;
  }
  m.runs.clear();
  Quad q;
  q.min = Vec2(0.f);
  q.max = Vec2(static_cast<float>(width), static_cast<float>(height));
  q.mode = 3.f;
  q.color = Vec4(1.f, 1.f, 1.f, std::clamp(alpha, 0.f, 1.f));
  push(m.runs, q);
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_BLEND);
  gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::UseProgram(m.programs[kImage]);
  gl::Uniform2f(m.uScreen[kImage], static_cast<float>(width), static_cast<float>(height));
  gl::BindVertexArray(m.vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
  const std::vector<Vertex>& vs = m.runs.front().verts;
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vs.size() * sizeof(Vertex)), vs.data(), GL_STREAM_DRAW);
  m.vcap = vs.size() * sizeof(Vertex);
  gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vs.size()));
  ++drawCalls_;
  gl::BindVertexArray(0);
}

namespace {

struct NodeLook {
  Vec3 tint{1.f};   // button hover / press
  float alpha = 1.f;
  bool grey = false;  // a switched-off button (and all it holds)
};

}  // namespace

void UiRenderer::draw(int width, int height) {
  const auto t0 = std::chrono::steady_clock::now();
  Impl& m = *impl_;
  drawCalls_ = 0;
  ++frame_;
  layout_.build(engine_, width, height, frame_, pendingDt_);
  pendingDt_ = 0.f;
  animate(animateDt_);
  animateDt_ = 0.f;
  if (atlas_.generation() != m.textGeneration) {
    m.texts.clear();
    m.textGeneration = atlas_.generation();
  }
  m.verts.clear();
  m.runs.clear();
  const auto& nodes = layout_.nodes();
  std::vector<char> grey(nodes.size(), 0);
  textRects_.assign(nodes.size(), Vec4(0.f));

  auto layoutText = [&](const std::string& s, int px, bool bold, float w, float h) -> const TextBlock& {
    Impl::TextKey key{s, px, bold, static_cast<int>(w), static_cast<int>(h)};
    auto it = m.texts.find(key);
    if (it == m.texts.end()) it = m.texts.emplace(key, std::make_pair(atlas_.layout(s, px, bold, w, h), frame_)).first;
    it->second.second = frame_;
    return it->second.first;
  };
  auto drawTextBlock = [&](const TextBlock& tb, Vec2 origin, float hf, Vec4 color, bool shadow) {
    for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
      const Vec2 off = pass == 0 ? Vec2(0.f, std::max(1.f, std::round(static_cast<float>(tb.pixelSize) * 0.06f))) : Vec2(0.f);
      const Vec4 col = pass == 0 ? Vec4(0.f, 0.f, 0.05f, color.w * 0.45f) : color;
      for (const GlyphQuad& g : tb.quads) {
        const float lw = g.line < static_cast<int>(tb.lineWidths.size()) ? tb.lineWidths[static_cast<size_t>(g.line)] : tb.size.x;
        const Vec2 lineOff(std::round((tb.size.x - lw) * hf), 0.f);
        Quad q;
        q.min = origin + lineOff + g.min + off;
        q.max = origin + lineOff + g.max + off;
        q.uvMin = g.uvMin;
        q.uvMax = g.uvMax;
        q.mode = 2.f;
        q.color = col;
        push(m.runs, q);
      }
    }
  };

  for (size_t i = 0; i < nodes.size(); ++i) {
    const UiNode& n = nodes[i];
    if (n.parent >= 0 && grey[static_cast<size_t>(n.parent)]) grey[i] = 1;
    if (n.hidden || n.alpha <= 0.002f) continue;
    GameObject* o = n.object;
    const float ppu = n.pxPerUnit;
    auto* btn = o->getComponent<Button>();
    if (btn && btn->enabled() && (!btn->interactable || !n.interactable)) grey[i] = 1;
    NodeLook look;
    look.alpha = n.alpha;
    look.grey = grey[i] != 0;
    if (btn && btn->enabled() && !look.grey) {
      look.tint = Vec3(1.f + 0.14f * btn->hoverVisual) * (1.f - 0.2f * btn->pressVisual);
    }
    if (auto* an = o->getComponent<Animator>(); an && an->enabled() && an->state == "Flash")
      look.alpha *= std::clamp(1.f - an->stateTime / 0.2f, 0.f, 1.f);
    const Vec2 mn = n.screenMin, mx = n.screenMax;
    const Vec2 size = mx - mn;
    if (size.x <= 0.f || size.y <= 0.f) continue;

    auto colorOf = [&](Vec4 c) {
      Vec3 rgb = Vec3(c) * look.tint;
      float a = c.w * look.alpha;
      if (look.grey) {
        rgb = greyed(rgb);
        a *= 0.6f;
      }
      return Vec4(glm::min(rgb, Vec3(1.f)), a);
    };

    // --- image
    float radiusPx = 0.f;
    if (auto* img = o->getComponent<Image>(); img && img->enabled()) {
      const Vec4 col = colorOf(img->color);
      SpriteInfo sp = img->sprite.empty() ? SpriteInfo{SpriteKind::Rounded, -1} : findSprite(img->sprite.name);
      if (sp.kind == SpriteKind::Unknown) {
        if (m.reported.insert(img->sprite.name).second)
          engine_.log().error("object '" + o->path() + "': Image.sprite: unknown sprite '" + img->sprite.name + "'; drawing a plain panel");
        sp.kind = SpriteKind::Rounded;
      }
      radiusPx = img->cornerRadius * ppu;
      if (sp.kind == SpriteKind::Rounded && !img->sprite.empty() && img->cornerRadius <= 0.f) radiusPx = 24.f * ppu;
      if (sp.kind == SpriteKind::Circle) radiusPx = std::min(size.x, size.y) * 0.5f;
      if (img->shadow && col.w > 0.01f) {
        Quad s;
        s.min = mn + Vec2(0.f, 8.f * ppu);
        s.max = mx + Vec2(0.f, 8.f * ppu);
        s.radius = radiusPx;
        s.soft = 14.f * ppu;
        s.pad = 28.f * ppu;
        s.color = Vec4(0.f, 0.f, 0.04f, 0.38f * col.w);
        push(m.runs, s);
      }
      // Fill: a horizontal cut from the left, or the first segments of a segmented bar.
      const float fill = img->fillMethod == 0 ? 1.f : std::clamp(img->displayedFill < 0.f ? img->fillAmount : img->displayedFill, 0.f, 1.f);
      auto shape = [&](Vec2 a, Vec2 b, Vec4 c, Vec2 clipMax) {
        Quad q;
        q.min = a;
        q.max = b;
        q.color = c;
        q.radius = radiusPx;
        if (sp.kind == SpriteKind::Gradient) {
          q.mode = 4.f;
          q.color2 = Vec4(Vec3(c) * 0.62f, c.w);
        } else if (sp.kind == SpriteKind::Icon) {
          q.mode = 1.f;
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
          if (q.mode == 1.f) q.uvMax.x = q.uvMin.x + (q.uvMax.x - q.uvMin.x) * t;
          q.max.x = clipMax.x;
          if (q.max.x - q.min.x < 0.5f) return;
        }
        push(m.runs, q);
      };
      if (img->segments > 1) {
        const int nseg = std::min(img->segments, 64);
        const float gap = img->segmentGap * ppu;
        const float sw = (size.x - gap * static_cast<float>(nseg - 1)) / static_cast<float>(nseg);
        for (int s = 0; s < nseg && sw > 0.5f; ++s) {
          const Vec2 a(mn.x + static_cast<float>(s) * (sw + gap), mn.y), b(a.x + sw, mx.y);
          const float segFill = std::clamp(fill * static_cast<float>(nseg) - static_cast<float>(s), 0.f, 1.f);
          shape(a, b, Vec4(Vec3(col), col.w * 0.22f), b);
          if (segFill > 0.f) shape(a, b, col, Vec2(a.x + sw * segFill, b.y));
        }
      } else if (col.w > 0.002f) {
        shape(mn, mx, col, Vec2(mn.x + size.x * fill, mx.y));
      }
      if (img->outline > 0.f) {
        Quad q;
        q.min = mn;
        q.max = mx;
        q.radius = radiusPx;
        q.mode = 5.f;
        q.band = img->outline * ppu;
        q.color = colorOf(img->outlineColor);
        push(m.runs, q);
      }
    }

    // --- keyboard / gamepad focus
    if (btn && btn->focused) {
      Quad q;
      const float grow = 7.f * ppu;
      q.min = mn - Vec2(grow);
      q.max = mx + Vec2(grow);
      q.radius = radiusPx + grow;
      q.mode = 5.f;
      q.band = std::max(2.f, 5.f * ppu);
      q.color = Vec4(Vec3(kGold), 0.95f * look.alpha);
      push(m.runs, q);
    }

    // --- slider (drawn by itself when it has no parts of its own)
    if (auto* sl = o->getComponent<Slider>(); sl && sl->enabled() && o->children().empty()) {
      const float range = sl->maxValue - sl->minValue;
      const float t = range != 0.f ? std::clamp((sl->value - sl->minValue) / range, 0.f, 1.f) : 0.f;
      const float th = size.y * 0.34f, cy = (mn.y + mx.y) * 0.5f, knob = size.y * 0.5f;
      const float x0 = mn.x + knob, x1 = mx.x - knob, kx = x0 + (x1 - x0) * t;
      Quad track;
      track.min = Vec2(x0 - th * 0.5f, cy - th * 0.5f);
      track.max = Vec2(x1 + th * 0.5f, cy + th * 0.5f);
      track.radius = th * 0.5f;
      track.color = colorOf(Vec4(1.f, 1.f, 1.f, 0.2f));
      push(m.runs, track);
      Quad fillq = track;
      fillq.max.x = kx;
      fillq.color = colorOf(kAccent);
      push(m.runs, fillq);
      Quad shadow;
      shadow.min = Vec2(kx - knob, cy - knob + 3.f * ppu);
      shadow.max = Vec2(kx + knob, cy + knob + 3.f * ppu);
      shadow.radius = knob;
      shadow.soft = 6.f * ppu;
      shadow.pad = 12.f * ppu;
      shadow.color = Vec4(0.f, 0.f, 0.f, 0.35f * look.alpha);
      push(m.runs, shadow);
      Quad k = shadow;
      k.min.y -= 3.f * ppu;
      k.max.y -= 3.f * ppu;
      k.soft = 0.f;
      k.pad = 0.f;
      k.color = colorOf(Vec4(1.f));
      push(m.runs, k);
    }

    // --- toggle (a switch, when it has no graphic of its own)
    if (auto* tg = o->getComponent<Toggle>(); tg && tg->enabled() && !tg->graphic && o->children().empty()) {
      const float h = std::min(size.y, size.x * 0.55f), w = h * 1.8f;
      const Vec2 c = (mn + mx) * 0.5f;
      Quad bg;
      bg.min = c - Vec2(w, h) * 0.5f;
      bg.max = c + Vec2(w, h) * 0.5f;
      bg.radius = h * 0.5f;
      bg.color = colorOf(tg->isOn ? kAccent : Vec4(0.32f, 0.35f, 0.42f, 1.f));
      push(m.runs, bg);
      const float r = h * 0.5f - 4.f * ppu;
      const float kx = tg->isOn ? bg.max.x - h * 0.5f : bg.min.x + h * 0.5f;
      Quad k;
      k.min = Vec2(kx - r, c.y - r);
      k.max = Vec2(kx + r, c.y + r);
      k.radius = r;
      k.color = colorOf(Vec4(1.f));
      push(m.runs, k);
    }

    // --- text
    if (auto* tx = o->getComponent<Text>(); tx && tx->enabled() && !tx->text.empty()) {
      const int px = static_cast<int>(std::lround(static_cast<float>(tx->fontSize) * ppu));
      if (px >= 3) {
        const TextBlock& tb = layoutText(tx->text, px, tx->bold, size.x, size.y);
        const std::string& al = tx->alignment;
        const float hf = al.find("left") != std::string::npos ? 0.f : al.find("right") != std::string::npos ? 1.f : 0.5f;
        const float vf = (al.find("upper") != std::string::npos || al.find("top") != std::string::npos) ? 0.f
                         : (al.find("lower") != std::string::npos || al.find("bottom") != std::string::npos) ? 1.f
                                                                                                              : 0.5f;
        const Vec2 origin(std::round(mn.x + (size.x - tb.size.x) * hf), std::round(mn.y + (size.y - tb.size.y) * vf));
        drawTextBlock(tb, origin, hf, colorOf(tx->color), tx->shadow);
        textRects_[i] = Vec4(origin.x, origin.y, tb.size.x, tb.size.y);
      }
    }
  }

  // --- developer overlay
  if (!overlay_.empty()) {
    const int px = std::max(12, height / 56);
    float y = 8.f;
    std::string all;
    for (auto& l : overlay_) all += l + "\n";
    const TextBlock& tb = layoutText(all, px, false, 0.f, 0.f);
    Quad bg;
    bg.min = Vec2(4.f, 4.f);
    bg.max = Vec2(tb.size.x + 20.f, tb.size.y + 16.f);
    bg.radius = 8.f;
    bg.color = Vec4(0.02f, 0.04f, 0.1f, 0.82f);
    push(m.runs, bg);
    drawTextBlock(tb, Vec2(12.f, y), 0.f, Vec4(0.85f, 0.95f, 1.f, 1.f), false);
  }

  // Drop text nobody drew for a while.
  if (frame_ % 120 == 0)
    for (auto it = m.texts.begin(); it != m.texts.end();) it = frame_ - it->second.second > 120 ? m.texts.erase(it) : std::next(it);

  // --- upload and draw
  m.verts.clear();
  for (Impl::Run& run : m.runs) {
    run.first = m.verts.size();
    m.verts.insert(m.verts.end(), run.verts.begin(), run.verts.end());
  }
  buildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (m.verts.empty()) {
    atlas_.endFrame();
    return;
  }
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_BLEND);
  gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::Viewport(0, 0, width, height);
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D_ARRAY, m.sprites);
  gl::ActiveTexture(GL_TEXTURE1);
  gl::BindTexture(GL_TEXTURE_2D, m.glyphs);
  if (atlas_.dirtyBottom() >= atlas_.dirtyTop()) {
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int top = atlas_.dirtyTop(), rows = std::min(atlas_.size(), atlas_.dirtyBottom() + 1) - top;
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, top, atlas_.size(), rows, GL_RED, GL_UNSIGNED_BYTE,
                      atlas_.pixels().data() + static_cast<size_t>(top) * atlas_.size());
    atlas_.clearDirty();
  }
  gl::ActiveTexture(GL_TEXTURE2);
  gl::BindTexture(GL_TEXTURE_2D, m.image);
  gl::BindVertexArray(m.vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
  const size_t bytes = m.verts.size() * sizeof(Vertex);
  if (bytes > m.vcap) {
    m.vcap = bytes * 2;
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vcap), nullptr, GL_STREAM_DRAW);
  }
  gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m.verts.data());
  int bound = -1;
  for (const Impl::Run& run : m.runs) {
    if (run.kind != bound) {
      bound = run.kind;
      gl::UseProgram(m.programs[bound]);
      gl::Uniform2f(m.uScreen[bound], static_cast<float>(width), static_cast<float>(height));
    }
    gl::DrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.verts.size()));
    ++drawCalls_;
  }
  gl::BindVertexArray(0);
  gl::Disable(GL_BLEND);
  atlas_.endFrame();
}

}  // namespace patrol
