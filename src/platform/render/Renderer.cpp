// The 3D renderer's GL back end: uploads the front end's draw lists (DrawList.h) and draws
// them. Contents:
//   1. GL helpers (programs, buffers)
//   2. set-up: programs, the texture array, the probe cube
//   3. drawing a view; the frame; render textures and probes
#include "platform/backend/Backend.h"
#include "platform/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/render/FrameSignature.h"
#include "platform/render/Gl.h"
#include "platform/render/ReflectionProbe.h"
#include "platform/render/Scene3D.h"
#include "platform/render/Shaders.h"
#include "platform/render/SkyMesh.h"
#include "platform/render/VideoOverlay.h"
#include "platform/render/UiRenderer.h"

namespace patrol {

namespace {

// ---------------------------------------------------------------- 1. GL helpers

GLuint program(const char* vs, const char* fs, std::string& err, const std::string& defines = {}) {
  return gl::buildProgram(vs, fs, err, defines);
}

// A vertex buffer with an index buffer, grown as needed and refilled (orphaned) per use.
struct Buffer {
  GLuint vao = 0, vbo = 0, ibo = 0;
  // Capacities are in bytes, while count is in indices and holds what the last upload brought.
  size_t vcap = 0, icap = 0;
  GLsizei count = 0;
  // Makes the names only. Storage comes with the first upload, and the caller still has to record
  // the vertex layout in the vertex array.
  void create() {
    gl::GenVertexArrays(1, &vao);
    gl::GenBuffers(1, &vbo);
    gl::GenBuffers(1, &ibo);
  }
  // Needs the GL context that made the names. They are zeroed afterwards, so a second call deletes
  // nothing.
  void destroy() {
    if (vao) gl::DeleteVertexArrays(1, &vao);
    if (vbo) gl::DeleteBuffers(1, &vbo);
    if (ibo) gl::DeleteBuffers(1, &ibo);
    vao = vbo = ibo = 0;
  }
  // Refills both buffers. GL_STATIC_DRAW gets new storage at each upload; other usages only when
  // the data outgrows the capacity, else the old bytes are overwritten in place. Capacity starts
  // at 4096 bytes and then grows to the exact need: 3000 bytes allocate 4096, a later 4000 fit,
  // and 5000 allocate 5000.
  template <class V>
  void upload(const std::vector<V>& v, const std::vector<std::uint32_t>& idx, GLenum usage) {
    gl::BindVertexArray(vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
    const size_t vbytes = v.size() * sizeof(V), ibytes = idx.size() * sizeof(std::uint32_t);
    if (vbytes > vcap || usage == GL_STATIC_DRAW) {
      vcap = std::max<size_t>(vbytes, 4096);
      gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vcap), nullptr, usage);
    }
    if (vbytes) gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), v.data());
    // The index buffer binding is stored in the bound vertex array, so the array must be bound
    // before this line; otherwise another buffer's array would take these indices.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    if (ibytes > icap || usage == GL_STATIC_DRAW) {
      icap = std::max<size_t>(ibytes, 4096);
      gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(icap), nullptr, usage);
    }
    if (ibytes) gl::BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), idx.data());
    // Set for an empty list too: a count of zero is how drawView knows to leave a pass out.
    count = static_cast<GLsizei>(idx.size());
  }
  template <class V>
  void upload(const Batch<V>& b, GLenum usage) {
    upload(b.verts, b.idx, usage);
  }
};

// Records the lit vertex format in the bound vertex array, reading from the bound array buffer, so
// both must be bound first. Positions and texture coordinates stay floats; normals, colours and
// the layer bytes are normalised. A colour byte of 255 reaches the shader as 1.0, and a layer byte
// of 3 as 3/255. The attribute numbers have to agree with the vertex shader.
void litLayout() {
  const GLsizei s = sizeof(LitVertex);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(LitVertex, x)));
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 3, GL_BYTE, GL_TRUE, s, reinterpret_cast<void*>(offsetof(LitVertex, nx)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, reinterpret_cast<void*>(offsetof(LitVertex, r)));
  gl::EnableVertexAttribArray(3);
  gl::VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(LitVertex, u)));
  gl::EnableVertexAttribArray(4);
  gl::VertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, reinterpret_cast<void*>(offsetof(LitVertex, layer)));
}

// Works under the same conditions as litLayout, for the buffer that blob shadows and particles
// share.
void effectLayout() {
  const GLsizei s = sizeof(EffectVertex);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(EffectVertex, x)));
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(EffectVertex, u)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, reinterpret_cast<void*>(offsetof(EffectVertex, r)));
  gl::EnableVertexAttribArray(3);
  gl::VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(EffectVertex, shape)));
}

// A power of two, so that halving runs evenly down to one pixel: 256, 128 and so on to 1 make nine
// mipmap levels.
constexpr int kTextureSize = 256;

// Draws from whichever vertex array and program are bound. GL wants the start as a byte offset, so
// a range whose first index is 300 starts at byte 1200. Only the draw call is counted here;
// triangles are left to the callers.
void drawRange(IndexRange r, RenderStats& stats) {
  gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.count), GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(r.first) * sizeof(std::uint32_t)));
  ++stats.drawCalls;
}

}  // namespace

// ---------------------------------------------------------------- state

struct Renderer::Impl {
  // GL storage behind one RenderTexture: a colour texture and a depth buffer, both attached to one
  // framebuffer. The size is that of the storage as allocated.
  struct RT {
    GLuint tex = 0, fbo = 0, depth = 0;
    int w = 0, h = 0;
  };

  // Lit programs: plain, with street lamps, with lamps and reflections, plain without a
  // texture (Shaders.cpp).
  enum { kLitPlain = 0, kLitPoints = 1, kLitFull = 2, kLitUntextured = 3 };
  GLuint litProgs[4] = {}, effectProg = 0, skyProg = 0;
  // Minus one is GL's "no such uniform"; setting a value there is silently ignored.
  GLint skyViewRot = -1;
  Buffer skyBuf;
  std::uint64_t skyHash = 0;  // of the sky in skyBuf
  // Uniform locations of one lit program. init() fills them by position, so a field added or moved
  // here must be added or moved in that list as well. A variant that lacks a uniform holds -1 for
  // it.
  struct LitUniforms {
    GLint viewProj, sunDir, sunColor, ambSky, ambGround, textures, probe, reflTex, mirror, viewport, eye, fogColor, fog, pointCount, pointPos,
        pointColor, probeIntensity, whiteLayer, depthRow;
  } lu[4]{};
  float whiteLayer = 0.f;
  struct {
    GLint viewProj, eye, fogColor, fog, additive;
  } eu{};
  GLuint texArray = 0, blackCube = 0, probeCube = 0, probeFbo = 0, probeDepth = 0, whiteTex = 0, emptyVao = 0;
  // The 3D view drawn below the window's resolution (Renderer::setViewScale).
  GLuint scaledFbo = 0, scaledColor = 0, scaledDepth = 0;
  int scaledW = 0, scaledH = 0;
  int probeSize = 0;
  float probeIntensity = 0.f;
  // One buffer per pass of the draw list.
  Buffer staticBuf, dynamicBuf, reflectBuf, transBuf, mirrorBuf, effectBuf;
  // Scratch list that orderStaticPieces fills for each static draw; it holds nothing worth keeping
  // between views.
  std::vector<IndexRange> staticRanges;  // of the view being drawn

  // Keyed by the texture's id, the same number that releaseRenderTexture receives when the texture
  // dies.
  std::unordered_map<std::uint64_t, RT> rts;
  // Keyed by material and property name. The weak pointer means that a binding does not keep a
  // texture alive; once its owners let go, the mirror falls back to the plain look.
  std::map<std::pair<std::string, std::string>, std::weak_ptr<RenderTexture>> materialTextures;
  int passDepth = 0;  // >0 while drawing into a texture
  // Pixel size of the current target, reported by viewWidth() and viewHeight(). A render-texture
  // pass changes it and puts the old size back.
  int viewW = 0, viewH = 0;
};

// ---------------------------------------------------------------- 2. set-up

Renderer::Renderer(Engine& engine, std::string contentDir)
    : impl_(std::make_unique<Impl>()),
      engine_(engine),
      contentDir_(std::move(contentDir)),
      front_(std::make_unique<RenderFrontEnd>(materials_, engine.log())),
      ui_(std::make_unique<UiRenderer>(engine)) {}

// Unpublishes itself first, so that no component finds a renderer that is half gone. If GL was
// never loaded there are no GL objects to delete, and the members just run their own destructors.
Renderer::~Renderer() {
  if (RenderBackend::current == this) RenderBackend::current = nullptr;
  Impl& m = *impl_;
  if (!gl::loaded()) return;
  for (Buffer* b : {&m.staticBuf, &m.dynamicBuf, &m.reflectBuf, &m.transBuf, &m.mirrorBuf, &m.effectBuf, &m.skyBuf}) b->destroy();
  for (GLuint p : {m.litProgs[0], m.litProgs[1], m.litProgs[2], m.litProgs[3], m.skyProg, m.effectProg})
    if (p) gl::DeleteProgram(p);
  for (GLuint t : {m.texArray, m.blackCube, m.probeCube, m.whiteTex})
    if (t) gl::DeleteTextures(1, &t);
  if (m.probeFbo) gl::DeleteFramebuffers(1, &m.probeFbo);
  if (m.probeDepth) gl::DeleteRenderbuffers(1, &m.probeDepth);
  if (m.scaledFbo) gl::DeleteFramebuffers(1, &m.scaledFbo);
  for (GLuint rb : {m.scaledColor, m.scaledDepth})
    if (rb) gl::DeleteRenderbuffers(1, &rb);
  if (m.emptyVao) gl::DeleteVertexArrays(1, &m.emptyVao);
  // Needs no zero checks, since GL's delete calls ignore the name 0.
  for (auto& [id, rt] : m.rts) {
    gl::DeleteTextures(1, &rt.tex);
    gl::DeleteFramebuffers(1, &rt.fbo);
    gl::DeleteRenderbuffers(1, &rt.depth);
  }
  // Released here rather than with the other members, after this class's own GL objects are gone.
  ui_.reset();
}

// Sets everything up once, on the thread that owns the GL context. It stops at the first failure
// with the reason in error, and what was made until then is left to the destructor. Materials come
// first, because the texture array is sized and filled from their definitions.
bool Renderer::init(std::string& error) {
  Impl& m = *impl_;
  const auto t0 = std::chrono::steady_clock::now();
  auto ms = [&] { return std::to_string(static_cast<int>(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count())); };
  materials_.load(contentDir_ + "/materials.json", engine_.log());

  // The order must match the kLit values, since the same index picks the program and its uniform
  // locations. The full variant needs both defines: it handles lamps as well as reflections.
  const char* variants[4] = {"", "#define POINTS\n", "#define POINTS\n#define REFLECT\n", "#define UNTEXTURED\n"};
  for (int k = 0; k < 4; ++k) {
    m.litProgs[k] = program(shaders::kLitVertex, shaders::kLitFragment, error, variants[k]);
    if (!m.litProgs[k]) return false;
  }
  m.skyProg = program(shaders::kSkyDomeVertex, shaders::kSkyDomeFragment, error);
  if (!m.skyProg) return false;
  m.skyViewRot = gl::GetUniformLocation(m.skyProg, "uViewRot");
  m.effectProg = program(shaders::kEffectVertex, shaders::kEffectFragment, error);
  if (!m.effectProg) return false;

  auto U = [](GLuint p, const char* n) { return gl::GetUniformLocation(p, n); };
  for (int k = 0; k < 4; ++k) {
    const GLuint p = m.litProgs[k];
    m.lu[k] = {U(p, "uViewProj"), U(p, "uSunDir"),   U(p, "uSunColor"),   U(p, "uAmbSky"),    U(p, "uAmbGround"),    U(p, "uTextures"),
               U(p, "uProbe"),    U(p, "uReflectionTex"), U(p, "uMirror"), U(p, "uViewport"), U(p, "uEye"),          U(p, "uFogColor"),
               U(p, "uFog"),      U(p, "uPointCount"), U(p, "uPointPos"), U(p, "uPointColor"), U(p, "uProbeIntensity"), U(p, "uWhiteLayer"), U(p, "uDepthRow")};
    // Sampler uniforms are state of the program, so the units are set once and stay: 0 the texture
    // array, 1 the probe cube, 2 the mirror picture. drawView binds its textures to these same
    // units.
    gl::UseProgram(p);
    gl::Uniform1i(m.lu[k].textures, 0);
    gl::Uniform1i(m.lu[k].probe, 1);
    gl::Uniform1i(m.lu[k].reflTex, 2);
  }
  m.eu = {U(m.effectProg, "uViewProj"), U(m.effectProg, "uEye"), U(m.effectProg, "uFogColor"), U(m.effectProg, "uFog"),
          U(m.effectProg, "uAdditive")};

  const std::string programsMs = ms();
  // The texture array: one layer per named texture, mipmapped.
  const auto& defs = materials_.textures();
  gl::GenTextures(1, &m.texArray);
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D_ARRAY, m.texArray);
  // One layer more than there are named textures; the extra one is the white layer.
  const GLsizei layers = static_cast<GLsizei>(defs.size() + 1);
  // Storage for all nine levels is allocated before any pixels arrive. A mipmapped filter needs
  // the whole chain, or the texture counts as incomplete and samples as black.
  int levels = 0;
  for (int sz = kTextureSize; sz >= 1; sz /= 2, ++levels)
    gl::TexImage3D(GL_TEXTURE_2D_ARRAY, levels, GL_RGBA8, sz, sz, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The patterns and their mipmaps are made side by side on worker threads (pure functions
  // of their definitions; in the browser, one after another as they are uploaded); GL sees them
  // on this thread only.
  using Chain = std::vector<std::vector<std::uint8_t>>;
  // Turns one full-size image into its mipmap chain. Each step halves the image before it, so
  // entry 0 is 256 pixels wide and entry 8 is a single pixel.
  auto chain = [](std::vector<std::uint8_t> px) {
    Chain c{std::move(px)};
    for (int sz = kTextureSize; sz > 1; sz /= 2) c.push_back(halveImage(c.back(), sz));
    return c;
  };
  std::vector<std::future<Chain>> made;
  // The task holds a reference to the definition, so the material list must not change until the
  // results are fetched below. A deferred task does its work inside get().
  for (const TextureDef& d : defs) made.push_back(std::async(backend::hasThreads() ? std::launch::async : std::launch::deferred, [&d, chain] { return chain(generateTexture(d, kTextureSize)); }));
  made.push_back(std::async(backend::hasThreads() ? std::launch::async : std::launch::deferred, [chain] {
    // One more layer, plain white, for surfaces without a texture (no branch in the shader).
    return chain(std::vector<std::uint8_t>(static_cast<size_t>(kTextureSize) * kTextureSize * 4, 255));
  }));
  // Layers count from zero, so with 12 named textures they take 0 to 11 and white is layer 12.
  m.whiteLayer = static_cast<float>(defs.size());
  for (size_t i = 0; i < made.size(); ++i) {
    // Waits for the results in list order, not in the order they finish, so that layer i always
    // belongs to definition i.
    const Chain c = made[i].get();
    for (int lv = 0, sz = kTextureSize; lv < static_cast<int>(c.size()); ++lv, sz /= 2)
      gl::TexSubImage3D(GL_TEXTURE_2D_ARRAY, lv, 0, 0, static_cast<GLint>(i), sz, sz, 1, GL_RGBA, GL_UNSIGNED_BYTE, c[static_cast<size_t>(lv)].data());
  }
  // Blends pixels within one mipmap level but does not blend between levels.
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);

  // A black cube until a probe has drawn, and a white 2D texture for unbound reflections.
  gl::GenTextures(1, &m.blackCube);
  gl::BindTexture(GL_TEXTURE_CUBE_MAP, m.blackCube);
  const std::uint8_t black[4] = {0, 0, 0, 255};
  // All six faces are needed even for a single colour: a cube map with a face missing is
  // incomplete. Opaque black adds no reflected light.
  for (int f = 0; f < 6; ++f) gl::TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
  gl::TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::GenTextures(1, &m.whiteTex);
  gl::BindTexture(GL_TEXTURE_2D, m.whiteTex);
  // The pixel is mid-grey, 128 of 255, although the variable it goes into speaks of white. Its
  // single level suits the filter set below, which uses no mipmaps.
  const std::uint8_t grey[4] = {128, 128, 128, 255};
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

  m.skyBuf.create();
  gl::BindVertexArray(m.skyBuf.vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, m.skyBuf.vbo);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SkyVertex), reinterpret_cast<void*>(offsetof(SkyVertex, x)));
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SkyVertex), reinterpret_cast<void*>(offsetof(SkyVertex, r)));
  // The five lit buffers share one vertex format. Each has its own vertex array, so a pass
  // switches buffers with a single bind.
  for (Buffer* b : {&m.staticBuf, &m.dynamicBuf, &m.reflectBuf, &m.transBuf, &m.mirrorBuf}) {
    b->create();
    gl::BindVertexArray(b->vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, b->vbo);
    litLayout();
  }
  m.effectBuf.create();
  gl::BindVertexArray(m.effectBuf.vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, m.effectBuf.vbo);
  effectLayout();
  gl::GenVertexArrays(1, &m.emptyVao);
  // Unbound so that a later index buffer bind cannot change the last array's state by accident.
  gl::BindVertexArray(0);

  const std::string scene3d = ms();
  if (!ui_->init(error)) return false;
  engine_.log().debug("render: set-up " + ms() + " ms (3D programs by " + programsMs + " ms, textures and buffers by " + scene3d + " ms, then UI)");
  // Published last: components that test RenderBackend::current see a renderer only once all of
  // the set-up has succeeded.
  RenderBackend::current = this;
  return true;
}

// ---------------------------------------------------------------- 3. drawing

void Renderer::advance() { ui_->advance(engine_.time().unscaledDeltaTime); }

// Builds the sky dome again when the skybox changed.
static void updateSkyDome(Renderer::Impl& m, const SkyParams& sky) {
  const std::uint64_t h = skyHash(sky);
  // The count is tested too, so that the first dome is built even if the sky's hash happens to
  // equal the initial 0.
  if (h == m.skyHash && m.skyBuf.count) return;
  m.skyHash = h;
  const SkyDome dome = buildSkyDome(sky);
  m.skyBuf.upload(dome.vertices, dome.indices, GL_STATIC_DRAW);
}

// Draws the uploaded lists as one view sees them, into the framebuffer the caller has bound. The
// order matters: solids fill the depth buffer, the sky takes the pixels left over, and blended
// things come last because they need the finished colours behind them. Without clearColor only the
// depth is cleared, so the view is drawn over the picture already there.
static void drawView(Renderer::Impl& m, RenderFrontEnd& fe, const ViewSetup& v, int w, int h, bool clearColor, RenderStats& stats) {
  const FrameDrawList& f = fe.frame();
  const FrameLighting& L = f.light;
  gl::Viewport(0, 0, w, h);
  // GL's clear obeys the write masks. With depth writes still off from an earlier pass, the clear
  // below would leave the old depth in place.
  gl::DepthMask(GL_TRUE);
  gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (clearColor) {
    gl::ClearColor(L.fogColor.x, L.fogColor.y, L.fogColor.z, 1.f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    gl::Clear(GL_DEPTH_BUFFER_BIT);
  }
  const Mat4 vp = v.projection * v.view;
  // A view with a mirror in it (det < 0: ours flips Z) turns the winding around.
  const bool flipped = glm::determinant(glm::mat3(v.view)) < 0.f;
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LEQUAL);
  gl::Enable(GL_CULL_FACE);
  gl::CullFace(GL_BACK);
  // Without this swap a mirrored view would cull the faces turned to the viewer and show the backs
  // of objects.
  gl::FrontFace(flipped ? GL_CW : GL_CCW);
  gl::Disable(GL_BLEND);

  // --- solid geometry, nearest static pieces first
  gl::DepthMask(GL_TRUE);
  // Where two solid surfaces have exactly the same depth, the one drawn first keeps the pixel.
  gl::DepthFunc(GL_LESS);
  // The same per-pass uniforms for each lit program used in the pass (set once per pass,
  // never between draws).
  const Vec3 sun = v.pixelLights ? L.sunColor : Vec3(0.f);
  // A view without pixel lights gets no lamps and a black sun, so it can use the cheaper programs
  // and shows ambient light only.
  const int points = v.pixelLights ? L.pointCount : 0;
  // Makes a lit program current and gives it this view's values. Uniforms belong to a program, so
  // each one used must be filled again for each view. The smaller variants return early because
  // they have no lamp or reflection uniforms.
  auto useLit = [&](int k) {
    const Renderer::Impl::LitUniforms& u = m.lu[k];
    gl::UseProgram(m.litProgs[k]);
    gl::UniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
    // Depth along the view: minus the view-space z (GL views look down -z).
    gl::Uniform4f(u.depthRow, -v.view[0][2], -v.view[1][2], -v.view[2][2], -v.view[3][2]);
    gl::Uniform3f(u.sunDir, L.sunDir.x, L.sunDir.y, L.sunDir.z);
    gl::Uniform3f(u.sunColor, sun.x, sun.y, sun.z);
    gl::Uniform3f(u.ambSky, L.ambSky.x, L.ambSky.y, L.ambSky.z);
    gl::Uniform3f(u.ambGround, L.ambGround.x, L.ambGround.y, L.ambGround.z);
    gl::Uniform1f(u.whiteLayer, m.whiteLayer);
    gl::Uniform3f(u.eye, v.eye.x, v.eye.y, v.eye.z);
    gl::Uniform3f(u.fogColor, L.fogColor.x, L.fogColor.y, L.fogColor.z);
    // Passes the start and the inverse of the fog's length, so that the shader can multiply. Fog
    // from 50 to 250 gives 50 and 0.005. The floor of 0.001 avoids a division by zero when start
    // and end are equal.
    gl::Uniform2f(u.fog, L.fogRange.x, 1.f / std::max(0.001f, L.fogRange.y - L.fogRange.x));
    if (k == Renderer::Impl::kLitPlain || k == Renderer::Impl::kLitUntextured) return;
    gl::Uniform1i(u.pointCount, points);
    if (points > 0) {
      gl::Uniform4fv(u.pointPos, points, L.pointPos);
      gl::Uniform3fv(u.pointColor, points, L.pointColor);
    }
    if (k != Renderer::Impl::kLitFull) return;
    gl::Uniform2f(u.viewport, static_cast<float>(w), static_cast<float>(h));
    gl::Uniform1f(u.probeIntensity, m.probeIntensity);
    gl::Uniform1i(u.mirror, 0);
  };
  useLit(points > 0 ? Renderer::Impl::kLitPoints : Renderer::Impl::kLitPlain);
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D_ARRAY, m.texArray);
  gl::ActiveTexture(GL_TEXTURE1);
  // Inside a texture pass the black cube stands in. A probe face must not sample the cube it is
  // being drawn into, which GL leaves undefined, and mirror pictures go without probe reflections
  // for the same reason of depth.
  gl::BindTexture(GL_TEXTURE_CUBE_MAP, (m.probeCube && m.passDepth == 0) ? m.probeCube : m.blackCube);
  gl::ActiveTexture(GL_TEXTURE2);
  gl::BindTexture(GL_TEXTURE_2D, m.whiteTex);
  // Draws the static pieces the view can see, nearest first, so that the depth test rejects
  // most hidden pixels before they are shaded (cheaper on llvmpipe than a depth-only pass,
  // which would transform every vertex twice on the calling thread). Without point lights,
  // the pieces without a texture take the program that reads none.
  if (m.staticBuf.count) {
    gl::BindVertexArray(m.staticBuf.vao);
    // The argument selects the pieces: -1 takes them all, 0 those without a texture, 1 those with
    // one.
    auto drawStatic = [&](int textured) {
      fe.orderStaticPieces(v, m.staticRanges, textured);
      for (const IndexRange& r : m.staticRanges) {
        drawRange(r, stats);
        stats.triangles += static_cast<int>(r.count / 3);
      }
    };
    // With lamps one program draws everything in a single near-to-far order. Without them there
    // are two groups, each sorted on its own.
    if (points > 0) {
      drawStatic(-1);
    } else {
      useLit(Renderer::Impl::kLitUntextured);
      drawStatic(0);
      // The plain program goes last because the moving geometry below is drawn with whatever is
      // current, and it may carry textures.
      useLit(Renderer::Impl::kLitPlain);
      drawStatic(1);
    }
  }
  if (m.dynamicBuf.count) {
    gl::BindVertexArray(m.dynamicBuf.vao);
    drawRange({0, static_cast<std::uint32_t>(m.dynamicBuf.count)}, stats);
    stats.triangles += m.dynamicBuf.count / 3;
  }
  // Reflective paint and mirrors: the full program, on their few pixels.
  if (m.reflectBuf.count || m.mirrorBuf.count || m.transBuf.count) useLit(Renderer::Impl::kLitFull);
  if (m.reflectBuf.count) {
    gl::BindVertexArray(m.reflectBuf.vao);
    drawRange({0, static_cast<std::uint32_t>(m.reflectBuf.count)}, stats);
    stats.triangles += m.reflectBuf.count / 3;
  }
  if (m.mirrorBuf.count) {
    gl::BindVertexArray(m.mirrorBuf.vao);
    for (const MirrorRange& mr : f.mirrorRanges) {
      // Starts from the fallback. A mirror shows its reflection only if this view allows mirrors,
      // a texture is bound to the material and still alive, it has GL storage, and something has
      // been drawn into it at least once.
      GLuint tex = m.whiteTex;
      bool bound = false;
      if (v.drawMirrors) {
        auto it = m.materialTextures.find({mr.material->name, "_ReflectionTex"});
        if (it != m.materialTextures.end())
          if (auto rt = it->second.lock())
            if (auto found = m.rts.find(rt->id()); found != m.rts.end() && rt->renderCount > 0) {
              tex = found->second.tex;
              bound = true;
            }
      }
      // Lands on unit 2, the one the reflection sampler reads, because that unit was made active
      // last above. Activating another unit in between would break the mirrors.
      gl::BindTexture(GL_TEXTURE_2D, tex);
      gl::Uniform1i(m.lu[Renderer::Impl::kLitFull].mirror, bound ? 1 : 0);
      drawRange(mr.range, stats);
    }
    // See-through geometry uses this same program later and must not be shaded as a mirror.
    gl::Uniform1i(m.lu[Renderer::Impl::kLitFull].mirror, 0);
  }
  // Cleared depth is 1.0, which is also the far plane's depth; GL_LESS would reject every sky
  // pixel.
  gl::DepthFunc(GL_LEQUAL);  // the sky lies on the far plane

  // --- sky, behind everything drawn so far (only uncovered pixels are shaded)
  gl::DepthMask(GL_FALSE);
  // The viewer is inside the dome, so both sides are drawn whatever the winding, in mirrored views
  // as well.
  gl::Disable(GL_CULL_FACE);
  gl::UseProgram(m.skyProg);
  // Keeping only the 3x3 part drops the camera's position: the sky turns with the view but never
  // comes nearer.
  const Mat4 viewRot = v.projection * Mat4(glm::mat3(v.view));
  gl::UniformMatrix4fv(m.skyViewRot, 1, GL_FALSE, glm::value_ptr(viewRot));
  gl::BindVertexArray(m.skyBuf.vao);
  drawRange({0, static_cast<std::uint32_t>(m.skyBuf.count)}, stats);
  gl::Enable(GL_CULL_FACE);

  // --- blob shadows, then see-through geometry, then particles
  gl::Enable(GL_BLEND);
  // Alpha gets its own factors so that an opaque target stays opaque. Alpha 0.5 over 1 gives 0.5 +
  // 1 * 0.5 = 1; with the colour factors it would be 0.25 + 0.5 = 0.75.
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::UseProgram(m.effectProg);
  gl::UniformMatrix4fv(m.eu.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
  gl::Uniform3f(m.eu.eye, v.eye.x, v.eye.y, v.eye.z);
  gl::Uniform3f(m.eu.fogColor, L.fogColor.x, L.fogColor.y, L.fogColor.z);
  // Unlike the lit programs, this one is given the plain start and end distances.
  gl::Uniform2f(m.eu.fog, L.fogRange.x, L.fogRange.y);
  gl::Uniform1i(m.eu.additive, 0);
  gl::BindVertexArray(m.effectBuf.vao);
  gl::Disable(GL_CULL_FACE);
  if (f.shadowFx.count) {
    // The negative offset pulls the shadows slightly towards the viewer, so they win the depth
    // test against the ground they lie on instead of flickering with it.
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    gl::PolygonOffset(-1.f, -4.f);
    drawRange(f.shadowFx, stats);
    gl::Disable(GL_POLYGON_OFFSET_FILL);
  }
  // Depth writes are still off here, so the triangles blend in the order the front end listed
  // them. The full program already has this view's uniforms, because the useLit call above also
  // runs when only this buffer has content. The effect program and its vertex array are put back
  // afterwards for the particles.
  if (m.transBuf.count) {
    gl::Enable(GL_CULL_FACE);
    gl::UseProgram(m.litProgs[Renderer::Impl::kLitFull]);
    gl::BindVertexArray(m.transBuf.vao);
    drawRange({0, static_cast<std::uint32_t>(m.transBuf.count)}, stats);
    gl::Disable(GL_CULL_FACE);
    gl::UseProgram(m.effectProg);
    gl::BindVertexArray(m.effectBuf.vao);
  }
  if (v.drawEffects && f.alphaFx.count) drawRange(f.alphaFx, stats);
  if (v.drawEffects && f.additiveFx.count) {
    // Adds the particle's light to what is there, so the order among these particles makes no
    // difference to the colour. The shader's switch goes back to 0 when the next view is drawn.
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE);
    gl::Uniform1i(m.eu.additive, 1);
    drawRange(f.additiveFx, stats);
  }
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
  gl::BindVertexArray(0);
}

// Bounds and triangle counts of the static pieces in the last built frame; three indices make one
// triangle.
std::vector<StaticPiece> Renderer::staticPieces() const {
  std::vector<StaticPiece> out;
  out.reserve(front_->frame().staticPieces.size());
  for (const auto& c : front_->frame().staticPieces) out.push_back({c.lo, c.hi, static_cast<int>(c.count / 3)});
  return out;
}

const FrameDrawList& Renderer::drawList() const { return front_->frame(); }

void Renderer::drawFrame(int width, int height) { draw(width, height, false); }

bool Renderer::drawFrameIfChanged(int width, int height) { return draw(width, height, true); }

// One frame: build the lists on the CPU, leave if nothing would look different, upload, then draw
// probes, camera views, video and UI in that order. Probes precede the cameras so that this
// frame's paint already mirrors the new cube. Returns whether anything was drawn.
bool Renderer::draw(int width, int height, bool onlyIfChanged) {
  const auto t0 = std::chrono::steady_clock::now();
  Impl& m = *impl_;
  // Kept so that a skipped frame can go on reporting the counts of the picture still on screen.
  const RenderStats last = stats_;
  stats_ = RenderStats{};
  m.viewW = width;
  m.viewH = height;

  // --- the front end: the scene into draw lists (CPU only)
  front_->build(engine_, width, height);
  const FrameDrawList& f = front_->frame();
  stats_.staticRebuilds = front_->staticRebuilds();
  ui_->prepare(width, height);
  stats_.prepareMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // A frame that would draw what is on screen already is left out (a probe asked to render
  // draws in any case: its picture is not in the lists).
  const std::uint64_t signature = frameSignature(f, ui_->drawList(), engine_, width, height);
  const bool probePending = !f.probeViews.empty();
  // Changed static geometry also forces a draw: it is uploaded further down, and leaving now would
  // miss that upload.
  if (onlyIfChanged && signature == lastDrawn_ && !f.staticChanged && !probePending) {
    ui_->skip();
    const double prepareMs = stats_.prepareMs;
    // Counts come from the last drawn frame, but the times are those of this call, which did spend
    // time preparing.
    stats_ = last;
    stats_.prepareMs = prepareMs;
    stats_.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return false;
  }
  lastDrawn_ = signature;

  // --- upload
  updateSkyDome(m, f.light.sky);
  // Static geometry stays on the GPU until it changes. The other lists are uploaded for each drawn
  // frame, and an empty one sets its count to zero.
  if (f.staticChanged) m.staticBuf.upload(f.staticBatch, GL_STATIC_DRAW);
  m.dynamicBuf.upload(f.moving, GL_STREAM_DRAW);
  m.reflectBuf.upload(f.reflective, GL_STREAM_DRAW);
  m.mirrorBuf.upload(f.mirrors, GL_STREAM_DRAW);
  m.transBuf.upload(f.transparent, GL_STREAM_DRAW);
  m.effectBuf.upload(f.effects, GL_STREAM_DRAW);

  // --- reflection probes asked to render: their cube faces, from the front end
  for (const ProbeViews& pv : f.probeViews) {
    ReflectionProbe* probe = pv.probe;
    // The request is taken up here; a RenderProbe() call made later in the frame sets the flag
    // again for a following one.
    probe->pending = false;
    const int size = pv.size;
    // One cube serves all probes, so when several ask in a frame the last one drawn is what
    // materials mirror. Storage is made anew only when the size differs from the previous probe's.
    if (!m.probeCube || m.probeSize != size) {
      if (!m.probeCube) {
        gl::GenTextures(1, &m.probeCube);
        gl::GenFramebuffers(1, &m.probeFbo);
        gl::GenRenderbuffers(1, &m.probeDepth);
      }
      m.probeSize = size;
      gl::BindTexture(GL_TEXTURE_CUBE_MAP, m.probeCube);
      for (int face = 0; face < 6; ++face)
        gl::TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      gl::TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      gl::TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      gl::TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl::TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      gl::BindRenderbuffer(GL_RENDERBUFFER, m.probeDepth);
      gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, m.probeFbo);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m.probeDepth);
    ++m.passDepth;
    for (int face = 0; face < 6; ++face) {
      // The faces take turns as colour target and share one depth buffer, which drawView clears
      // for each of them.
      gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, m.probeCube, 0);
      drawView(m, *front_, pv.faces[static_cast<size_t>(face)], size, size, true, stats_);
    }
    --m.passDepth;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Brightness goes with the cube it was drawn for, so both change together.
    m.probeIntensity = pv.intensity;
    ++probe->renders;
  }

  // --- the cameras, each after the hooks that render their own passes for it, into the window
  // or, with a view scale below 1, into a smaller picture scaled up to it afterwards
  int vw = width, vh = height;
  GLuint target = 0;
  // With no camera there is only a clear to do, so the smaller picture is not needed.
  if (viewScale_ < 1.f && !f.views.empty()) {
    // A window 1280 wide at scale 0.75 draws 960 pixels. The lower limit of 1 covers tiny windows:
    // 1 * 0.25 would round to 0.
    vw = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * viewScale_)));
    vh = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * viewScale_)));
    if (!m.scaledFbo) {
      gl::GenFramebuffers(1, &m.scaledFbo);
      gl::GenRenderbuffers(1, &m.scaledColor);
      gl::GenRenderbuffers(1, &m.scaledDepth);
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, m.scaledFbo);
    if (m.scaledW != vw || m.scaledH != vh) {
      m.scaledW = vw;
      m.scaledH = vh;
      gl::BindRenderbuffer(GL_RENDERBUFFER, m.scaledColor);
      gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, vw, vh);
      gl::BindRenderbuffer(GL_RENDERBUFFER, m.scaledDepth);
      gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, vw, vh);
      gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.scaledColor);
      gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m.scaledDepth);
    }
    // If the driver refuses this framebuffer, target stays 0 and the view is drawn straight into
    // the window at full size.
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
      target = m.scaledFbo;
    } else {
      vw = width;
      vh = height;
    }
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, target);
  // Without a camera nothing else clears the window, so it gets the sky's horizon colour as a
  // background for video and UI.
  if (f.views.empty()) {
    gl::Viewport(0, 0, width, height);
    gl::ClearColor(f.light.sky.horizon.x, f.light.sky.horizon.y, f.light.sky.horizon.z, 1.f);
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  bool first = true;
  for (const DrawView& dv : f.views) {
    const auto hooks = RenderObjectHook::all();  // copy: a hook may create or destroy others
    for (RenderObjectHook* hook : hooks) {
      auto* comp = dynamic_cast<Component*>(hook);
      if (!comp || !comp->isActiveAndEnabled()) continue;
      if (std::find(RenderObjectHook::all().begin(), RenderObjectHook::all().end(), hook) == RenderObjectHook::all().end()) continue;
      // A hook may call renderToTexture here. The lists are uploaded by now, so its pass draws
      // this frame's scene.
      hook->onWillRenderObject(*dv.camera, dv.view);
    }
    // Bound again for each camera, because a render-texture pass leaves framebuffer 0 bound.
    gl::BindFramebuffer(GL_FRAMEBUFFER, target);
    m.viewW = vw;
    m.viewH = vh;
    // Only the first camera clears the colours; later ones draw over its picture with fresh depth.
    drawView(m, *front_, dv.view, vw, vh, first, stats_);
    first = false;
  }
  if (target) {
    // The scissor test also clips blits, so one left on would cut the enlarged picture.
    gl::Disable(GL_SCISSOR_TEST);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, target);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl::BlitFramebuffer(0, 0, vw, vh, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    m.viewW = width;
    m.viewH = height;
  }

  // --- video over the 3D image, then the UI
  drawVideoOverlays(engine_, width, height, ui_.get());
  ui_->draw(width, height);
  // UI draw calls join the total; the triangle count stays that of the 3D geometry.
  stats_.drawCalls += ui_->drawCalls();
  stats_.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return true;
}

// Draws the lists last uploaded by draw(), so it belongs inside a frame, after the upload. GL
// storage is made on first use. The framebuffer is left at 0, so a caller with its own target must
// bind that again.
void Renderer::renderToTexture(const ViewSetup& view, RenderTexture& target) {
  Impl& m = *impl_;
  // Passes may nest up to three deep; a further one returns without drawing or counting.
  if (m.passDepth > 2) return;  // never recurse without end
  Impl::RT& rt = m.rts[target.id()];
  if (!rt.tex || rt.w != target.width() || rt.h != target.height()) {
    if (!rt.tex) {
      gl::GenTextures(1, &rt.tex);
      gl::GenFramebuffers(1, &rt.fbo);
      gl::GenRenderbuffers(1, &rt.depth);
    }
    rt.w = std::clamp(target.width(), 1, 4096);
    rt.h = std::clamp(target.height(), 1, 4096);
    gl::BindTexture(GL_TEXTURE_2D, rt.tex);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.w, rt.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::BindRenderbuffer(GL_RENDERBUFFER, rt.depth);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, rt.w, rt.h);
    gl::BindFramebuffer(GL_FRAMEBUFFER, rt.fbo);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt.tex, 0);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rt.depth);
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, rt.fbo);
  // The outer pass's size is saved, because this call can come from a hook in the middle of a
  // frame.
  const int pw = m.viewW, ph = m.viewH;
  m.viewW = rt.w;
  m.viewH = rt.h;
  ++m.passDepth;
  drawView(m, *front_, view, rt.w, rt.h, true, stats_);
  --m.passDepth;
  m.viewW = pw;
  m.viewH = ph;
  // Marks the texture as holding a picture, which is what drawView checks before a mirror shows
  // it.
  ++target.renderCount;
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Keeps the scale between a quarter and full size: 0.1 becomes 0.25, 2 becomes 1, and NaN or
// infinity also become 1. It takes effect with the next drawn frame.
void Renderer::setViewScale(float scale) {
  const float s = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.f) : 1.f;
  if (s != viewScale_) lastDrawn_ = 0;  // the same lists make another picture now
  viewScale_ = s;
}

// Replaces an earlier binding of the same pair. Only a weak reference is kept, so the caller must
// hold the texture for as long as it is to be seen. drawView looks up the property
// "_ReflectionTex".
void Renderer::setMaterialTexture(const std::string& material, const std::string& property, std::shared_ptr<RenderTexture> tex) {
  impl_->materialTextures[{material, property}] = tex;
}

int Renderer::viewWidth() const { return impl_->viewW; }
int Renderer::viewHeight() const { return impl_->viewH; }

// A texture that was never drawn into has no entry, and its id is simply ignored. If GL is not
// loaded, only the bookkeeping is dropped.
void Renderer::releaseRenderTexture(std::uint64_t id) {
  auto it = impl_->rts.find(id);
  if (it == impl_->rts.end()) return;
  if (gl::loaded()) {
    gl::DeleteTextures(1, &it->second.tex);
    gl::DeleteFramebuffers(1, &it->second.fbo);
    gl::DeleteRenderbuffers(1, &it->second.depth);
  }
  impl_->rts.erase(it);
}

// Reads the window's framebuffer as RGBA bytes, top row first. It waits for the GPU to finish the
// drawing before it, so it is slow for use in every frame.
std::vector<std::uint8_t> Renderer::readPixels(int width, int height) const {
  std::vector<std::uint8_t> px(static_cast<size_t>(width) * height * 4);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL's rows run bottom to top.
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<std::uint8_t> row(stride);
  // Swaps rows from the outside in. With a height of 5, rows 0 and 4 and then 1 and 3 change
  // places, and the middle row stays where it is.
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* a = &px[static_cast<size_t>(y) * stride];
    std::uint8_t* b = &px[static_cast<size_t>(height - 1 - y) * stride];
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
  return px;
}

}  // namespace patrol
