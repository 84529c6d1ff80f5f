// The UI's GL back end: uploads the front end's draw list (UiDrawList.h) and draws its runs.
// Contents: 1. GL set-up, 2. animation, 3. drawing.
#include "platform/backend/Backend.h"
#include "platform/render/UiRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <unordered_map>

#include "platform/engine/Engine.h"
#include "platform/os/Os.h"
#include "platform/render/Gl.h"
#include "platform/render/Materials.h"
#include "platform/render/Shaders.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/Ui.h"

namespace patrol {

namespace {

// Holds the GL side of the UI and turns one frame's draw list into draw calls. After init has made
// the programs, vertex array and textures, advance gathers time, prepare builds the layout, steps
// the animations and fills the list, and draw uploads what changed and walks the runs. A prepared
// list is used once, by draw or by skip, and both end the atlas's frame. Full-window pictures go
// through the same drawList, but from a list of their own.
constexpr int kIconSize = 256;

}  // namespace

// ---------------------------------------------------------------- 1. set-up

struct UiRenderer::Impl {
  // A zero name means not made yet; the destructor relies on this after an init that stopped
  // halfway.
  GLuint programs[kUiProgramCount] = {}, vao = 0, vbo = 0, sprites = 0, glyphs = 0, image = 0;
  GLint uScreen[kUiProgramCount] = {-1, -1, -1, -1};
  // Bytes allocated for the vertex buffer in GL; it only grows.
  size_t vcap = 0;
  // Serial and size of the picture now in the image texture. Width and height start at 0, so the
  // first picture takes the path that allocates storage.
  std::uint64_t imageSerial = 0;
  int imageW = 0, imageH = 0;
  bool iconsMade = false;
};

UiRenderer::UiRenderer(Engine& engine) : impl_(std::make_unique<Impl>()), engine_(engine), front_(engine.log()) {}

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
  // The position here is the index drawList gets by casting run.program, so the order must follow
  // the values of UiProgram.
  const char* fragments[4] = {shaders::kUiShapeFragment, shaders::kUiGlyphFragment, shaders::kUiIconFragment, shaders::kUiImageFragment};
  for (int k = 0; k < 4; ++k) {
    m.programs[k] = gl::buildProgram(shaders::kUiVertex, fragments[k], error, {}, "UI ");
    if (!m.programs[k]) return false;
    m.uScreen[k] = gl::GetUniformLocation(m.programs[k], "uScreen");
    // Uniforms go to the program in use, and samplers keep their unit, so setting them once is
    // enough: icons on 0, glyphs on 1, image on 2. A name the program lacks gives location -1,
    // which GL ignores.
    gl::UseProgram(m.programs[k]);
    gl::Uniform1i(gl::GetUniformLocation(m.programs[k], "uSprites"), 0);
    gl::Uniform1i(gl::GetUniformLocation(m.programs[k], "uGlyphs"), 1);
    gl::Uniform1i(gl::GetUniformLocation(m.programs[k], "uImage"), 2);
  }

  gl::GenVertexArrays(1, &m.vao);
  gl::GenBuffers(1, &m.vbo);
  gl::BindVertexArray(m.vao);
  // Bound before the attribute pointers are set, because each pointer records the buffer bound at
  // that moment in the vertex array.
  gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
  const GLsizei s = sizeof(UiVertex);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(UiVertex, x)));
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(UiVertex, lx)));
  gl::EnableVertexAttribArray(2);
  // Reads four floats starting at hw, so the three fields after it must stay adjacent floats in
  // UiVertex.
  gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(UiVertex, hw)));
  gl::EnableVertexAttribArray(3);
  gl::VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(UiVertex, u)));
  gl::EnableVertexAttribArray(4);
  // Normalised: bytes 0 to 255 reach the shader as 0 to 1.
  gl::VertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, reinterpret_cast<void*>(offsetof(UiVertex, r)));
  gl::BindVertexArray(0);

  // The icons are made when a frame first draws one (the splash draws none; see makeIcons).
  gl::GenTextures(1, &m.sprites);

  if (!atlas_.init(error)) return false;
  gl::GenTextures(1, &m.glyphs);
  gl::BindTexture(GL_TEXTURE_2D, m.glyphs);
  // Glyph rows are one byte per pixel and tightly packed; the default alignment of 4 would misread
  // widths that are not a multiple of 4.
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas_.size(), atlas_.size(), 0, GL_RED, GL_UNSIGNED_BYTE, atlas_.pixels().data());
  // The whole atlas has just been sent, so the first draw need only send rows changed after this.
  atlas_.clearDirty();
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  gl::GenTextures(1, &m.image);
  gl::BindTexture(GL_TEXTURE_2D, m.image);
  // GL's default minifying filter expects mipmaps; with a single level the texture would be
  // incomplete.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

// Icons: one layer each, mipmapped so they stay smooth when drawn small. Made when a frame
// first draws one, so a scene without icons (the splash) holds neither their pixels nor the
// driver's copy of them.
static void makeIcons(UiRenderer::Impl& m) {
  m.iconsMade = true;
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D_ARRAY, m.sprites);
  // Allocates every level from 256 down to 1, nine in all, without pixels; the loop below fills
  // them layer by layer.
  for (int lv = 0, sz = kIconSize; sz >= 1; sz /= 2, ++lv)
    gl::TexImage3D(GL_TEXTURE_2D_ARRAY, lv, GL_RGBA8, sz, sz, iconCount(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Rasterised, premultiplied (so filtering does not darken the edges) and mipmapped side by
  // side on worker threads (pure functions; in the browser, one after another as they are
  // uploaded), a few at a time, each uploaded on this thread and freed as soon as it is done:
  // the icons' pixels are never all on the CPU at once.
  using Chain = std::vector<std::vector<std::uint8_t>>;
  // Alpha stays as it is and colours are scaled with truncation: 200 at alpha 128 becomes 25600 /
  // 255 = 100.
  auto make = [](int i) {
    auto px = rasterizeIcon(i, kIconSize);
    for (size_t k = 0; k < px.size(); k += 4)
      for (int c = 0; c < 3; ++c) px[k + static_cast<size_t>(c)] = static_cast<std::uint8_t>(px[k + static_cast<size_t>(c)] * px[k + 3] / 255);
    Chain chain{std::move(px)};
    // sz is the size of the image being halved, so the last step turns 2 into 1: eight halvings
    // plus the original match the nine levels allocated.
    for (int sz = kIconSize; sz > 1; sz /= 2) chain.push_back(halveImage(chain.back(), sz));
    return chain;
  };
  constexpr int kInFlight = 4;
  // A deferred task runs inside get(), on the calling thread.
  const std::launch how = backend::hasThreads() ? std::launch::async : std::launch::deferred;
  std::vector<std::future<Chain>> made(static_cast<size_t>(iconCount()));
  for (int i = 0; i < std::min(kInFlight, iconCount()); ++i) made[static_cast<size_t>(i)] = std::async(how, make, i);
  for (int i = 0; i < iconCount(); ++i) {
    // Waits for icon i, in order, whichever finishes first. Icon i + 4 starts only then: with ten
    // icons, 0 to 3 start at once and 4 starts when 0 has been collected.
    const Chain chain = made[static_cast<size_t>(i)].get();
    if (i + kInFlight < iconCount()) made[static_cast<size_t>(i + kInFlight)] = std::async(how, make, i + kInFlight);
    for (int lv = 0, sz = kIconSize; lv < static_cast<int>(chain.size()); ++lv, sz /= 2)
      gl::TexSubImage3D(GL_TEXTURE_2D_ARRAY, lv, 0, 0, i, sz, sz, 1, GL_RGBA, GL_UNSIGNED_BYTE, chain[static_cast<size_t>(lv)].data());
  }
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  os::releaseFreedMemory();  // the CPU chains are in GL's hands now
}

// ---------------------------------------------------------------- 2. animation

void UiRenderer::advance(float realDt) {
  // Two sums because prepare hands one to the layout and the other to animate, clearing each as it
  // is used. Negative time counts as zero.
  pendingDt_ += std::max(0.f, realDt);
  animateDt_ += std::max(0.f, realDt);
}

// Hover, press and fill animations, on the layout just built: a layout kept from the last
// frame may name objects destroyed since.
void UiRenderer::animate(float realDt) {
  // The share of the remaining distance covered in this step, which makes the easing independent
  // of frame rate: at 1/60 s it is about 0.26 here and 0.11 for fills.
  const float k = 1.f - std::exp(-realDt * 18.f);
  const float kf = 1.f - std::exp(-realDt * 7.f);
  for (const UiNode& n : layout_.nodes()) {
    GameObject* o = n.object;
    if (!o->isAlive()) continue;
    if (auto* b = o->getComponent<Button>()) {
      // A button that is not interactable aims for 0, so its hover look fades out even under the
      // pointer.
      b->hoverVisual += ((b->hovered && b->interactable ? 1.f : 0.f) - b->hoverVisual) * k;
      b->pressVisual += ((b->pressed && b->interactable ? 1.f : 0.f) - b->pressVisual) * k;
    }
    if (auto* img = o->getComponent<Image>(); img && img->fillMethod != 0) {
      const float target = std::clamp(img->fillAmount, 0.f, 1.f);
      // A negative displayedFill means nothing shown yet, so the bar starts at its target.
      // Otherwise it eases: from 0.2 towards 0.8 the first step at 1/60 s gives about 0.27.
      img->displayedFill = img->displayedFill < 0.f ? target : img->displayedFill + (target - img->displayedFill) * kf;
      // Easing alone only creeps closer, so the last thousandth is closed in one go.
      if (std::abs(img->displayedFill - target) < 0.001f) img->displayedFill = target;
    }
  }
}

// ---------------------------------------------------------------- 3. drawing

void UiRenderer::drawImage(const std::uint8_t* rgba, int iw, int ih, std::uint64_t serial, float alpha, int width, int height) {
  Impl& m = *impl_;
  if (!rgba || iw <= 0 || ih <= 0 || alpha <= 0.f) return;
  gl::ActiveTexture(GL_TEXTURE2);
  gl::BindTexture(GL_TEXTURE_2D, m.image);
  // Same serial and size: the texture already holds this picture. A new size needs new storage, a
  // new serial alone overwrites the old pixels.
  if (serial != m.imageSerial || iw != m.imageW || ih != m.imageH) {
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (iw != m.imageW || ih != m.imageH) gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, iw, ih, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    else gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, iw, ih, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    m.imageSerial = serial;
    m.imageW = iw;
    m.imageH = ih;
  }
  // A separate list, so a UI list already prepared for this frame is left untouched.
  imageList_.clear();
  UiQuad q;
  q.kind = QuadKind::Image;
  q.min = Vec2(0.f);
  q.max = Vec2(static_cast<float>(width), static_cast<float>(height));
  q.color = Vec4(1.f, 1.f, 1.f, std::clamp(alpha, 0.f, 1.f));
  imageList_.push(q);
  imageList_.finish();
  drawList(imageList_, width, height);
}

void UiRenderer::prepare(int width, int height) {
  const auto t0 = std::chrono::steady_clock::now();
  drawCalls_ = 0;
  ++frame_;
  // The order matters: animate walks the nodes of this layout, and the front end then builds the
  // list after the looks have moved on.
  layout_.build(engine_, width, height, frame_, pendingDt_);
  pendingDt_ = 0.f;
  animate(animateDt_);
  animateDt_ = 0.f;
  front_.build(layout_, atlas_, overlay_, width, height, frame_);
  buildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  prepared_ = true;
}

void UiRenderer::skip() {
  prepared_ = false;
  atlas_.endFrame();
}

void UiRenderer::draw(int width, int height) {
  Impl& m = *impl_;
  // Only the flag is checked, not the size: a list prepared for another size would be drawn as it
  // is.
  if (!prepared_) prepare(width, height);
  prepared_ = false;
  if (front_.list().empty()) {
    // Changed glyph rows stay marked here and are uploaded by the next draw that has something to
    // show.
    atlas_.endFrame();
    return;
  }
  if (!m.iconsMade)
    for (const UiRun& run : front_.list().runs())
      if (run.program == UiProgram::Icon) {
        makeIcons(m);
        break;
      }
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D_ARRAY, m.sprites);
  gl::ActiveTexture(GL_TEXTURE1);
  gl::BindTexture(GL_TEXTURE_2D, m.glyphs);
  // The bottom row is inclusive, and a bottom above the top means nothing changed. Rows 10 to 19
  // give 20 - 10 = 10 rows, sent at full width so the source is one unbroken block.
  if (atlas_.dirtyBottom() >= atlas_.dirtyTop()) {
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int top = atlas_.dirtyTop(), rows = std::min(atlas_.size(), atlas_.dirtyBottom() + 1) - top;
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, top, atlas_.size(), rows, GL_RED, GL_UNSIGNED_BYTE,
                      atlas_.pixels().data() + static_cast<size_t>(top) * atlas_.size());
    atlas_.clearDirty();
  }
  gl::ActiveTexture(GL_TEXTURE2);
  gl::BindTexture(GL_TEXTURE_2D, m.image);
  drawList(front_.list(), width, height);
  atlas_.endFrame();
}

// Uploads a list's vertices and draws its runs in order, over what is there.
void UiRenderer::drawList(const UiDrawList& list, int width, int height) {
  Impl& m = *impl_;
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_BLEND);
  // Source factor one expects colours already multiplied by alpha, as makeIcons does for the
  // icons.
  gl::BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::Viewport(0, 0, width, height);
  gl::BindVertexArray(m.vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
  const size_t bytes = list.vertices().size() * sizeof(UiVertex);
  // Doubling leaves room to grow: 1000 bytes needed allocates 2000. The old contents are lost,
  // which is harmless as the whole list is uploaded next.
  if (bytes > m.vcap) {
    m.vcap = bytes * 2;
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vcap), nullptr, GL_STREAM_DRAW);
  }
  gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), list.vertices().data());
  // No program has index -1, so the first run always binds one. The screen size belongs to each
  // program and is set again at every switch.
  int bound = -1;
  for (const UiRun& run : list.runs()) {
    const int k = static_cast<int>(run.program);
    if (k != bound) {
      bound = k;
      gl::UseProgram(m.programs[k]);
      gl::Uniform2f(m.uScreen[k], static_cast<float>(width), static_cast<float>(height));
    }
    gl::DrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
    ++drawCalls_;
  }
  // Blending is switched off again, but depth test and culling stay disabled; later drawing that
  // needs them must enable them.
  gl::BindVertexArray(0);
  gl::Disable(GL_BLEND);
}

}  // namespace patrol
