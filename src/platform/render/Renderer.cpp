// The 3D renderer. Contents:
//   1. GL helpers (programs, buffers)
//   2. set-up: programs, the texture array, the probe cube
//   3. gathering the scene (one walk of the object tree per frame)
//   4. building vertex buffers (static batch, moving, transparent, mirrors, effects)
//   5. drawing a view; the frame; render textures and probes
#include "platform/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <set>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RenderPose.h"
#include "platform/render/Gl.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ReflectionProbe.h"
#include "platform/render/RoadMesh.h"
#include "platform/render/Scene3D.h"
#include "platform/render/Shaders.h"
#include "platform/render/SkyMesh.h"
#include "platform/render/VideoOverlay.h"
#include "platform/render/UiRenderer.h"

namespace patrol {

namespace {

// ---------------------------------------------------------------- 1. GL helpers

struct LitVertex {
  float x, y, z;
  std::int8_t nx, ny, nz, nw;
  std::uint8_t r, g, b, a;
  float u, v;
  std::uint8_t layer, unlit, reflect, pad;
};
static_assert(sizeof(LitVertex) == 32);

struct EffectVertex {
  float x, y, z;
  float u, v;
  std::uint8_t r, g, b, a;
  float shape;
};

std::string shaderHeader() {
  return gl::isEs() ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DArray;\nprecision highp samplerCube;\n"
                    : "#version 330 core\n";
}

GLuint compile(GLenum type, const char* src, std::string& err, const std::string& defines = {}) {
  const std::string full = shaderHeader() + defines + src;
  const char* p = full.c_str();
  GLuint s = gl::CreateShader(type);
  gl::ShaderSource(s, 1, &p, nullptr);
  gl::CompileShader(s);
  GLint ok = 0;
  gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
    err = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    gl::DeleteShader(s);
    return 0;
  }
  return s;
}

GLuint program(const char* vs, const char* fs, std::string& err, const std::string& defines = {}) {
  GLuint v = compile(GL_VERTEX_SHADER, vs, err, defines);
  if (!v) return 0;
  GLuint f = compile(GL_FRAGMENT_SHADER, fs, err, defines);
  if (!f) return 0;
  GLuint p = gl::CreateProgram();
  gl::AttachShader(p, v);
  gl::AttachShader(p, f);
  gl::LinkProgram(p);
  gl::DeleteShader(v);
  gl::DeleteShader(f);
  GLint ok = 0;
  gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl::GetProgramInfoLog(p, sizeof log, nullptr, log);
    err = std::string("program: ") + log;
    gl::DeleteProgram(p);
    return 0;
  }
  return p;
}

// A vertex buffer with an index buffer, grown as needed and refilled (orphaned) per use.
struct Buffer {
  GLuint vao = 0, vbo = 0, ibo = 0;
  size_t vcap = 0, icap = 0;
  GLsizei count = 0;
  void create() {
    gl::GenVertexArrays(1, &vao);
    gl::GenBuffers(1, &vbo);
    gl::GenBuffers(1, &ibo);
  }
  void destroy() {
    if (vao) gl::DeleteVertexArrays(1, &vao);
    if (vbo) gl::DeleteBuffers(1, &vbo);
    if (ibo) gl::DeleteBuffers(1, &ibo);
    vao = vbo = ibo = 0;
  }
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
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    if (ibytes > icap || usage == GL_STATIC_DRAW) {
      icap = std::max<size_t>(ibytes, 4096);
      gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(icap), nullptr, usage);
    }
    if (ibytes) gl::BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), idx.data());
    count = static_cast<GLsizei>(idx.size());
  }
};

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

std::uint8_t unorm(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
std::int8_t snorm(float v) { return static_cast<std::int8_t>(std::lround(std::clamp(v, -1.f, 1.f) * 127.f)); }

void hashMix(std::uint64_t& h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
}

// The six planes of a view (from its view-projection matrix), for skipping what it cannot see.
struct Frustum {
  Vec4 planes[6];
  bool valid = false;
  Frustum() = default;
  explicit Frustum(const Mat4& vp) : valid(true) {
    auto row = [&](int i) { return Vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]); };
    planes[0] = row(3) + row(0);
    planes[1] = row(3) - row(0);
    planes[2] = row(3) + row(1);
    planes[3] = row(3) - row(1);
    planes[4] = row(3) + row(2);
    planes[5] = row(3) - row(2);
  }
  // False only when the box is wholly outside one plane.
  bool sees(const Vec3& lo, const Vec3& hi) const {
    if (!valid) return true;
    for (const Vec4& p : planes) {
      const Vec3 far(p.x > 0.f ? hi.x : lo.x, p.y > 0.f ? hi.y : lo.y, p.z > 0.f ? hi.z : lo.z);
      if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0.f) return false;
    }
    return true;
  }
};

Mat4 trs(const Vec3& p, const Quat& q, const Vec3& s) {
  return glm::translate(Mat4(1.f), p) * glm::mat4_cast(q) * glm::scale(Mat4(1.f), s);
}

constexpr int kTextureSize = 256;
constexpr int kNoLayer = 255;

}  // namespace

// ---------------------------------------------------------------- state

struct Renderer::Impl {
  // What one drawn mesh needs, gathered each frame.
  struct Item {
    const MeshData* mesh = nullptr;
    // Names the geometry (its mesh version, MeshSource.h, twice, plus 1 for a road's paint):
    // the key of the bounds cache and of the static batch. Never an address: a mesh of the
    // next scene can be allocated where one of the last scene was.
    std::uint64_t meshKey = 0;
    Mat4 world{1.f};
    Vec4 color{1.f};
    int layer = kNoLayer;
    float tile = 4.f;
    bool unlit = false;
    float reflect = 0.f;
    bool transparent = false, isStatic = false;
    std::string mirrorMaterial;  // non-empty: drawn with its _ReflectionTex
    float sortDepth = 0.f;
    Vec3 lo{0.f}, hi{0.f};  // world bounds
  };
  // A piece of the static batch: the static items of one 64 m square of the ground, so views
  // skip the pieces they cannot see (llvmpipe transforms vertices on the calling thread).
  struct Chunk {
    Vec3 lo, hi;
    GLsizei first, count;
    bool textured = true;  // its items read the texture array (else they are drawn without)
  };
  std::vector<Chunk> chunks;
  std::unordered_map<std::uint64_t, std::pair<Vec3, Vec3>> meshBounds;  // mesh-space bounds by mesh key
  struct Placed {
    GameObject* obj;
    Mat4 world;
  };
  struct RT {
    GLuint tex = 0, fbo = 0, depth = 0;
    int w = 0, h = 0;
  };
  struct MirrorRange {
    GLsizei first, count;
    std::string material;
  };

  // Lit programs: plain, with street lamps, with lamps and reflections, plain without a
  // texture (Shaders.cpp).
  enum { kLitPlain = 0, kLitPoints = 1, kLitFull = 2, kLitUntextured = 3 };
  GLuint litProgs[4] = {}, effectProg = 0, skyProg = 0;
  GLint skyViewRot = -1;
  Buffer skyBuf;
  std::uint64_t skyHash = 0;  // of the sky in skyBuf
  struct LitUniforms {
    GLint viewProj, sunDir, sunColor, ambSky, ambGround, textures, probe, reflTex, mirror, viewport, eye, fogColor, fog, pointCount, pointPos,
        pointColor, probeIntensity, whiteLayer, depthRow;
  } lu[4]{};
  float whiteLayer = 0.f;
  struct {
    GLint viewProj, eye, fogColor, fog, additive;
  } eu{};
  GLuint texArray = 0, blackCube = 0, probeCube = 0, probeFbo = 0, probeDepth = 0, whiteTex = 0, emptyVao = 0;
  int probeSize = 0;
  float probeIntensity = 0.f;
  Buffer staticBuf, dynamicBuf, reflectBuf, transBuf, mirrorBuf, effectBuf;
  std::vector<LitVertex> verts;
  std::vector<EffectVertex> fx;
  std::vector<std::uint32_t> idx;
  std::uint64_t staticHash = 0;

  // Gathered this frame.
  std::vector<Item> items;
  std::vector<Placed> cameras, lights, particles, shadows, probes;
  std::vector<MirrorRange> mirrors;
  GLsizei shadowIndexCount = 0, alphaFxFirst = 0, alphaFxCount = 0, addFxFirst = 0, addFxCount = 0;
  std::set<std::string> reported;  // problems already logged once

  // Lighting of this frame.
  SkyParams sky;
  Vec3 sunDir{0.f, -1.f, 0.f}, sunColor{0.f};
  Vec3 ambSky{0.5f}, ambGround{0.3f};
  Vec3 fogColor{0.7f};
  Vec2 fogRange{60.f, 400.f};
  int pointCount = 0;
  float pointPos[32] = {}, pointColor[24] = {};

  std::unordered_map<std::uint64_t, RT> rts;
  std::map<std::pair<std::string, std::string>, std::weak_ptr<RenderTexture>> materialTextures;
  int passDepth = 0;  // >0 while drawing into a texture
  int viewW = 0, viewH = 0;
  GLuint targetFbo = 0;

  const TypeInfo *tiMesh = nullptr, *tiRoad = nullptr, *tiCamera = nullptr, *tiLight = nullptr, *tiParticles = nullptr, *tiShadow = nullptr,
                 *tiProbe = nullptr;
};

// ---------------------------------------------------------------- 2. set-up

Renderer::Renderer(Engine& engine, std::string contentDir)
    : impl_(std::make_unique<Impl>()), engine_(engine), contentDir_(std::move(contentDir)), ui_(std::make_unique<UiRenderer>(engine)) {}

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
  if (m.emptyVao) gl::DeleteVertexArrays(1, &m.emptyVao);
  for (auto& [id, rt] : m.rts) {
    gl::DeleteTextures(1, &rt.tex);
    gl::DeleteFramebuffers(1, &rt.fbo);
    gl::DeleteRenderbuffers(1, &rt.depth);
  }
  ui_.reset();
}

bool Renderer::init(std::string& error) {
  Impl& m = *impl_;
  const auto t0 = std::chrono::steady_clock::now();
  auto ms = [&] { return std::to_string(static_cast<int>(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count())); };
  materials_.load(contentDir_ + "/materials.json", engine_.log());
  Registry& reg = Registry::get();
  m.tiMesh = reg.find("MeshRenderer");
  m.tiRoad = reg.find("RoadMesh");
  m.tiCamera = reg.find("Camera");
  m.tiLight = reg.find("Light");
  m.tiParticles = reg.find("ParticleSystem");
  m.tiShadow = reg.find("BlobShadow");
  m.tiProbe = reg.find("ReflectionProbe");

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
  const GLsizei layers = static_cast<GLsizei>(defs.size() + 1);
  int levels = 0;
  for (int sz = kTextureSize; sz >= 1; sz /= 2, ++levels)
    gl::TexImage3D(GL_TEXTURE_2D_ARRAY, levels, GL_RGBA8, sz, sz, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The patterns and their mipmaps are made side by side on worker threads (pure functions
  // of their definitions); GL sees them on this thread only.
  using Chain = std::vector<std::vector<std::uint8_t>>;
  auto chain = [](std::vector<std::uint8_t> px) {
    Chain c{std::move(px)};
    for (int sz = kTextureSize; sz > 1; sz /= 2) c.push_back(halveImage(c.back(), sz));
    return c;
  };
  std::vector<std::future<Chain>> made;
  for (const TextureDef& d : defs) made.push_back(std::async(std::launch::async, [&d, chain] { return chain(generateTexture(d, kTextureSize)); }));
  made.push_back(std::async(std::launch::async, [chain] {
    // One more layer, plain white, for surfaces without a texture (no branch in the shader).
    return chain(std::vector<std::uint8_t>(static_cast<size_t>(kTextureSize) * kTextureSize * 4, 255));
  }));
  m.whiteLayer = static_cast<float>(defs.size());
  for (size_t i = 0; i < made.size(); ++i) {
    const Chain c = made[i].get();
    for (int lv = 0, sz = kTextureSize; lv < static_cast<int>(c.size()); ++lv, sz /= 2)
      gl::TexSubImage3D(GL_TEXTURE_2D_ARRAY, lv, 0, 0, static_cast<GLint>(i), sz, sz, 1, GL_RGBA, GL_UNSIGNED_BYTE, c[static_cast<size_t>(lv)].data());
  }
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);

  // A black cube until a probe has drawn, and a white 2D texture for unbound reflections.
  gl::GenTextures(1, &m.blackCube);
  gl::BindTexture(GL_TEXTURE_CUBE_MAP, m.blackCube);
  const std::uint8_t black[4] = {0, 0, 0, 255};
  for (int f = 0; f < 6; ++f) gl::TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
  gl::TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::GenTextures(1, &m.whiteTex);
  gl::BindTexture(GL_TEXTURE_2D, m.whiteTex);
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
  gl::BindVertexArray(0);

  const std::string scene3d = ms();
  if (!ui_->init(error)) return false;
  engine_.log().debug("render: set-up " + ms() + " ms (3D programs by " + programsMs + " ms, textures and buffers by " + scene3d + " ms, then UI)");
  RenderBackend::current = this;
  return true;
}

// ---------------------------------------------------------------- 3. gathering

namespace {

// Texture coordinates in metres of surface, projected along the face's main axis, so a
// texture keeps its size whatever the object's scale.
Vec2 surfaceUv(const Vec3& p, const Vec3& n, const Vec3& scale, float tile) {
  const Vec3 q = p * scale;
  const Vec3 a = glm::abs(n);
  Vec2 uv = (a.y >= a.x && a.y >= a.z) ? Vec2(q.x, q.z) : (a.x >= a.z ? Vec2(q.z, q.y) : Vec2(q.x, q.y));
  return uv / tile;
}

void appendItem(const Renderer::Impl::Item& it, std::vector<LitVertex>& verts, std::vector<std::uint32_t>& idx) {
  const MeshData& m = *it.mesh;
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.world)));
  const Vec3 scale(glm::length(Vec3(it.world[0])), glm::length(Vec3(it.world[1])), glm::length(Vec3(it.world[2])));
  const bool flip = glm::determinant(glm::mat3(it.world)) < 0.f;
  const auto base = static_cast<std::uint32_t>(verts.size());
  const std::uint8_t unlit = it.unlit ? 255 : 0, refl = unorm(it.reflect), layer = static_cast<std::uint8_t>(it.layer);
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const Vec3 p = Vec3(it.world * Vec4(m.positions[i], 1.f));
    Vec3 n = nm * m.normals[i];
    const float len = glm::length(n);
    n = len > 0.f ? n / len : Vec3(0, 1, 0);
    const Vec4 c = (i < m.colors.size() ? m.colors[i] : Vec4(1.f)) * it.color;
    Vec2 uv(0.f);
    if (it.layer != kNoLayer) uv = surfaceUv(m.positions[i], m.normals[i], scale, it.tile);
    verts.push_back(LitVertex{p.x, p.y, p.z, snorm(n.x), snorm(n.y), snorm(n.z), 0, unorm(c.x), unorm(c.y), unorm(c.z), unorm(c.w), uv.x, uv.y,
                              layer, unlit, refl, 0});
  }
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    idx.push_back(base + m.indices[i]);
    idx.push_back(base + m.indices[flip ? i + 2 : i + 1]);
    idx.push_back(base + m.indices[flip ? i + 1 : i + 2]);
  }
}

}  // namespace

void Renderer::advance() {
  ui_->advance(engine_.time().unscaledDeltaTime);
  Impl& m = *impl_;
  (void)m;
}

namespace {

struct GatherContext {
  Renderer::Impl& m;
  const MaterialLibrary& mats;
  Log& log;
  float alpha;
};

void reportOnce(GatherContext& g, const std::string& key, const std::string& message) {
  if (g.m.reported.insert(key).second) g.log.error(message);
}

void resolveLook(GatherContext& g, GameObject* o, const MaterialRef& material, const TextureRef& texture, Vec4 color, Renderer::Impl::Item& it) {
  it.color = color;
  std::string tex = texture.name;
  if (!material.empty()) {
    const MaterialDef* md = g.mats.material(material.name);
    if (!md) {
      reportOnce(g, "m:" + material.name, "object '" + o->path() + "': MeshRenderer.material: unknown material '" + material.name + "'");
    } else {
      it.color *= md->color;
      it.unlit = it.unlit || md->shader == "unlit";
      it.reflect = md->reflectivity;
      it.transparent = md->transparent;
      if (md->shader == "mirror") it.mirrorMaterial = md->name;
      if (tex.empty()) tex = md->mainTexture;
    }
  }
  if (!tex.empty()) {
    const int layer = g.mats.textureIndex(tex);
    if (layer < 0) {
      reportOnce(g, "t:" + tex, "object '" + o->path() + "': mainTexture: unknown texture '" + tex + "'");
    } else {
      it.layer = layer;
      it.tile = g.mats.texture(tex)->tile;
    }
  }
  if (it.color.w < 0.999f) it.transparent = true;
}

void visit(GatherContext& g, GameObject* o, const Mat4& parent) {
  if (!o->isAlive() || !o->activeSelf()) return;
  Mat4 world = parent * trs(o->localPosition(), o->localRotation(), o->localScale());
  Renderer::Impl& m = g.m;
  for (auto& cp : o->components()) {
    Component* c = cp.get();
    if (!c->isAlive()) continue;
    const TypeInfo* ti = c->typeInfo();
    if (ti == m.tiMesh || ti == m.tiRoad || ti == m.tiCamera || ti == m.tiLight || ti == m.tiParticles || ti == m.tiShadow || ti == m.tiProbe) continue;
    if (auto* rp = dynamic_cast<const RenderPose*>(c); rp && c->enabled()) {
      Vec3 p;
      Quat q;
      if (rp->renderPose(g.alpha, p, q)) world = trs(p, q, o->localScale());
    }
  }
  for (auto& cp : o->components()) {
    Component* c = cp.get();
    if (!c->isAlive() || !c->enabled()) continue;
    const TypeInfo* ti = c->typeInfo();
    if (ti == m.tiMesh) {
      auto* mr = static_cast<MeshRenderer*>(c);
      Renderer::Impl::Item it;
      auto md = mr->meshData();
      it.mesh = md.get();
      it.meshKey = mr->meshVersion() * 2;
      it.world = world;
      it.unlit = mr->unlit;
      it.isStatic = mr->isStatic;
      resolveLook(g, o, mr->material, mr->mainTexture, mr->color, it);
      m.items.push_back(std::move(it));
    } else if (ti == m.tiRoad) {
      auto* road = static_cast<RoadMesh*>(c);
      if (road->mesh().indices.empty()) continue;
      Renderer::Impl::Item it;
      it.mesh = &road->mesh();
      it.meshKey = road->meshVersion() * 2;
      it.world = world;
      it.isStatic = road->isStatic;
      resolveLook(g, o, MaterialRef{}, road->mainTexture, Vec4(1.f), it);
      Renderer::Impl::Item paint = it;
      paint.mesh = &road->paintMesh();
      paint.meshKey += 1;
      paint.layer = kNoLayer;
      m.items.push_back(std::move(it));
      if (!paint.mesh->indices.empty()) m.items.push_back(std::move(paint));
    } else if (ti == m.tiCamera) {
      m.cameras.push_back({o, world});
    } else if (ti == m.tiLight) {
      m.lights.push_back({o, world});
    } else if (ti == m.tiParticles) {
      m.particles.push_back({o, world});
    } else if (ti == m.tiShadow) {
      m.shadows.push_back({o, world});
    } else if (ti == m.tiProbe) {
      m.probes.push_back({o, world});
    }
  }
  for (size_t i = 0; i < o->children().size(); ++i) visit(g, o->children()[i].get(), world);
}

}  // namespace

// ---------------------------------------------------------------- 4. buffers

namespace {

void buildLighting(Renderer::Impl& m, const MaterialLibrary& mats, Log& log, const Vec3& eye) {
  // Sky, fog and ambient: the skybox material wins where it names them.
  m.sky = SkyParams{};
  m.sky.horizon = RenderSettings::fog;
  m.sky.top = RenderSettings::fog * Vec4(0.55f, 0.7f, 1.f, 1.f);
  m.sky.bottom = RenderSettings::fog * 0.8f;
  m.fogColor = Vec3(RenderSettings::fog);
  m.fogRange = Vec2(RenderSettings::fogNear, RenderSettings::fogFar);
  m.ambSky = Vec3(RenderSettings::ambient);
  m.ambGround = Vec3(RenderSettings::ambient) * 0.6f;
  const std::string& skyName = RenderSettings::skybox.name;
  if (!skyName.empty()) {
    const MaterialDef* md = mats.material(skyName);
    if (!md || md->shader != "skybox") {
      if (m.reported.insert("s:" + skyName).second) log.error("RenderSettings.skybox: '" + skyName + "' is not a skybox material of materials.json");
    } else {
      m.sky = md->sky;
      if (m.sky.hasFog) m.fogColor = Vec3(m.sky.fog);
      if (m.sky.fogStart >= 0.f) m.fogRange.x = m.sky.fogStart;
      if (m.sky.fogEnd >= 0.f) m.fogRange.y = m.sky.fogEnd;
      if (m.sky.hasAmbient) {
        m.ambSky = Vec3(m.sky.ambientSky);
        m.ambGround = Vec3(m.sky.ambientGround);
      }
    }
  }
  // The sun: the first active directional light; point lights nearest the eye.
  m.sunColor = Vec3(0.f);
  m.sunDir = Vec3(0, -1, 0);
  struct Point {
    float d;
    Vec3 p, c;
    float range;
  };
  std::vector<Point> points;
  bool haveSun = false;
  for (auto& pl : m.lights) {
    const Light* l = pl.obj->getComponent<Light>();
    if (!l) continue;
    const Vec3 c = Vec3(l->color) * std::max(0.f, l->intensity);
    if (l->lightType == "point") {
      if (c.x + c.y + c.z <= 0.001f) continue;  // a lamp switched off costs nothing
      const Vec3 p(pl.world[3]);
      points.push_back({glm::length(p - eye), p, c, std::max(0.1f, l->range)});
    } else if (!haveSun) {
      haveSun = true;
      m.sunDir = glm::normalize(Vec3(pl.world * Vec4(0, 0, 1, 0)));
      m.sunColor = c * Vec3(m.sky.light);
    }
  }
  std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.d < b.d; });
  m.pointCount = static_cast<int>(std::min<size_t>(8, points.size()));
  for (int i = 0; i < m.pointCount; ++i) {
    const Point& p = points[static_cast<size_t>(i)];
    m.pointPos[i * 4 + 0] = p.p.x;
    m.pointPos[i * 4 + 1] = p.p.y;
    m.pointPos[i * 4 + 2] = p.p.z;
    m.pointPos[i * 4 + 3] = p.range;
    m.pointColor[i * 3 + 0] = p.c.x;
    m.pointColor[i * 3 + 1] = p.c.y;
    m.pointColor[i * 3 + 2] = p.c.z;
  }
}

void quad(std::vector<EffectVertex>& fx, std::vector<std::uint32_t>& idx, const Vec3& c, const Vec3& ax, const Vec3& ay, const Vec4& col, float shape) {
  const auto base = static_cast<std::uint32_t>(fx.size());
  const std::uint8_t r = unorm(col.x), g = unorm(col.y), b = unorm(col.z), a = unorm(col.w);
  fx.push_back({c.x - ax.x - ay.x, c.y - ax.y - ay.y, c.z - ax.z - ay.z, 0, 0, r, g, b, a, shape});
  fx.push_back({c.x + ax.x - ay.x, c.y + ax.y - ay.y, c.z + ax.z - ay.z, 1, 0, r, g, b, a, shape});
  fx.push_back({c.x + ax.x + ay.x, c.y + ax.y + ay.y, c.z + ax.z + ay.z, 1, 1, r, g, b, a, shape});
  fx.push_back({c.x - ax.x + ay.x, c.y - ax.y + ay.y, c.z - ax.z + ay.z, 0, 1, r, g, b, a, shape});
  idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace

// ---------------------------------------------------------------- 5. drawing

namespace {

struct FrameCamera {
  Camera* cam;
  ViewSetup view;
  int depth;
};

}  // namespace

// Builds the sky dome again when the skybox changed.
static void updateSkyDome(Renderer::Impl& m) {
  const std::uint64_t h = skyHash(m.sky);
  if (h == m.skyHash && m.skyBuf.count) return;
  m.skyHash = h;
  const SkyDome dome = buildSkyDome(m.sky);
  m.skyBuf.upload(dome.vertices, dome.indices, GL_STATIC_DRAW);
}

// Draws the static pieces a view can see, nearest first, so that the depth test rejects
// most hidden pixels before they are shaded (cheaper on llvmpipe than a depth-only pass,
// which would transform every vertex twice on the calling thread). `textured` picks the
// pieces with (1) or without (0) a texture, or all of them (-1).
static void drawStatic(Renderer::Impl& m, const Frustum& f, const Vec3& eye, RenderStats& stats, int textured) {
  if (!m.staticBuf.count) return;
  std::vector<std::pair<float, const Renderer::Impl::Chunk*>> seen;
  for (const auto& c : m.chunks)
    if ((textured < 0 || c.textured == (textured == 1)) && f.sees(c.lo, c.hi)) {
      const Vec3 nearest = glm::clamp(eye, c.lo, c.hi);
      seen.push_back({glm::length(nearest - eye), &c});
    }
  std::stable_sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  gl::BindVertexArray(m.staticBuf.vao);
  GLsizei first = 0, n = 0;
  auto flush = [&] {
    if (!n) return;
    gl::DrawElements(GL_TRIANGLES, n, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(first) * sizeof(std::uint32_t)));
    ++stats.drawCalls;
    stats.triangles += n / 3;
    n = 0;
  };
  for (const auto& [d, c] : seen) {
    if (n && first + n != c->first) flush();
    if (!n) first = c->first;
    n += c->count;
  }
  flush();
}

static void drawView(Renderer::Impl& m, const ViewSetup& v, int w, int h, bool clearColor, RenderStats& stats) {
  gl::Viewport(0, 0, w, h);
  gl::DepthMask(GL_TRUE);
  gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (clearColor) {
    gl::ClearColor(m.fogColor.x, m.fogColor.y, m.fogColor.z, 1.f);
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
  gl::FrontFace(flipped ? GL_CW : GL_CCW);
  gl::Disable(GL_BLEND);

  // --- solid geometry, nearest static pieces first
  const Frustum frustum(vp);
  gl::DepthMask(GL_TRUE);
  gl::DepthFunc(GL_LESS);
  // The same per-pass uniforms for each lit program used in the pass (set once per pass,
  // never between draws).
  const Vec3 sun = v.pixelLights ? m.sunColor : Vec3(0.f);
  const int points = v.pixelLights ? m.pointCount : 0;
  auto useLit = [&](int k) {
    const Renderer::Impl::LitUniforms& u = m.lu[k];
    gl::UseProgram(m.litProgs[k]);
    gl::UniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
    // Depth along the view: minus the view-space z (GL views look down -z).
    gl::Uniform4f(u.depthRow, -v.view[0][2], -v.view[1][2], -v.view[2][2], -v.view[3][2]);
    gl::Uniform3f(u.sunDir, m.sunDir.x, m.sunDir.y, m.sunDir.z);
    gl::Uniform3f(u.sunColor, sun.x, sun.y, sun.z);
    gl::Uniform3f(u.ambSky, m.ambSky.x, m.ambSky.y, m.ambSky.z);
    gl::Uniform3f(u.ambGround, m.ambGround.x, m.ambGround.y, m.ambGround.z);
    gl::Uniform1f(u.whiteLayer, m.whiteLayer);
    gl::Uniform3f(u.eye, v.eye.x, v.eye.y, v.eye.z);
    gl::Uniform3f(u.fogColor, m.fogColor.x, m.fogColor.y, m.fogColor.z);
    gl::Uniform2f(u.fog, m.fogRange.x, 1.f / std::max(0.001f, m.fogRange.y - m.fogRange.x));
    if (k == Renderer::Impl::kLitPlain || k == Renderer::Impl::kLitUntextured) return;
    gl::Uniform1i(u.pointCount, points);
    if (points > 0) {
      gl::Uniform4fv(u.pointPos, points, m.pointPos);
      gl::Uniform3fv(u.pointColor, points, m.pointColor);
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
  gl::BindTexture(GL_TEXTURE_CUBE_MAP, (m.probeCube && m.passDepth == 0) ? m.probeCube : m.blackCube);
  gl::ActiveTexture(GL_TEXTURE2);
  gl::BindTexture(GL_TEXTURE_2D, m.whiteTex);
  // Without point lights, the static pieces without a texture take the program that reads none.
  if (points > 0) {
    drawStatic(m, frustum, v.eye, stats, -1);
  } else {
    useLit(Renderer::Impl::kLitUntextured);
    drawStatic(m, frustum, v.eye, stats, 0);
    useLit(Renderer::Impl::kLitPlain);
    drawStatic(m, frustum, v.eye, stats, 1);
  }
  if (m.dynamicBuf.count) {
    gl::BindVertexArray(m.dynamicBuf.vao);
    gl::DrawElements(GL_TRIANGLES, m.dynamicBuf.count, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += m.dynamicBuf.count / 3;
  }
  // Reflective paint and mirrors: the full program, on their few pixels.
  if (m.reflectBuf.count || m.mirrorBuf.count || m.transBuf.count) useLit(Renderer::Impl::kLitFull);
  if (m.reflectBuf.count) {
    gl::BindVertexArray(m.reflectBuf.vao);
    gl::DrawElements(GL_TRIANGLES, m.reflectBuf.count, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += m.reflectBuf.count / 3;
  }
  if (m.mirrorBuf.count) {
    gl::BindVertexArray(m.mirrorBuf.vao);
    for (auto& mr : m.mirrors) {
      GLuint tex = m.whiteTex;
      bool bound = false;
      if (v.drawMirrors) {
        auto it = m.materialTextures.find({mr.material, "_ReflectionTex"});
        if (it != m.materialTextures.end())
          if (auto rt = it->second.lock())
            if (auto f = m.rts.find(rt->id()); f != m.rts.end() && rt->renderCount > 0) {
              tex = f->second.tex;
              bound = true;
            }
      }
      gl::BindTexture(GL_TEXTURE_2D, tex);
      gl::Uniform1i(m.lu[Renderer::Impl::kLitFull].mirror, bound ? 1 : 0);
      gl::DrawElements(GL_TRIANGLES, mr.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(mr.first) * sizeof(std::uint32_t)));
      ++stats.drawCalls;
    }
    gl::Uniform1i(m.lu[Renderer::Impl::kLitFull].mirror, 0);
  }
  gl::DepthFunc(GL_LEQUAL);  // the sky lies on the far plane

  // --- sky, behind everything drawn so far (only uncovered pixels are shaded)
  gl::DepthMask(GL_FALSE);
  gl::Disable(GL_CULL_FACE);
  gl::UseProgram(m.skyProg);
  const Mat4 viewRot = v.projection * Mat4(glm::mat3(v.view));
  gl::UniformMatrix4fv(m.skyViewRot, 1, GL_FALSE, glm::value_ptr(viewRot));
  gl::BindVertexArray(m.skyBuf.vao);
  gl::DrawElements(GL_TRIANGLES, m.skyBuf.count, GL_UNSIGNED_INT, nullptr);
  ++stats.drawCalls;
  gl::Enable(GL_CULL_FACE);

  // --- blob shadows, then see-through geometry, then particles
  gl::Enable(GL_BLEND);
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::UseProgram(m.effectProg);
  gl::UniformMatrix4fv(m.eu.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
  gl::Uniform3f(m.eu.eye, v.eye.x, v.eye.y, v.eye.z);
  gl::Uniform3f(m.eu.fogColor, m.fogColor.x, m.fogColor.y, m.fogColor.z);
  gl::Uniform2f(m.eu.fog, m.fogRange.x, m.fogRange.y);
  gl::Uniform1i(m.eu.additive, 0);
  gl::BindVertexArray(m.effectBuf.vao);
  gl::Disable(GL_CULL_FACE);
  if (m.shadowIndexCount) {
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    gl::PolygonOffset(-1.f, -4.f);
    gl::DrawElements(GL_TRIANGLES, m.shadowIndexCount, GL_UNSIGNED_INT, nullptr);
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    ++stats.drawCalls;
  }
  if (m.transBuf.count) {
    gl::Enable(GL_CULL_FACE);
    gl::UseProgram(m.litProgs[Renderer::Impl::kLitFull]);
    gl::BindVertexArray(m.transBuf.vao);
    gl::DrawElements(GL_TRIANGLES, m.transBuf.count, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    gl::Disable(GL_CULL_FACE);
    gl::UseProgram(m.effectProg);
    gl::BindVertexArray(m.effectBuf.vao);
  }
  if (v.drawEffects && m.alphaFxCount) {
    gl::DrawElements(GL_TRIANGLES, m.alphaFxCount, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(m.alphaFxFirst) * 4));
    ++stats.drawCalls;
  }
  if (v.drawEffects && m.addFxCount) {
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE);
    gl::Uniform1i(m.eu.additive, 1);
    gl::DrawElements(GL_TRIANGLES, m.addFxCount, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(m.addFxFirst) * 4));
    ++stats.drawCalls;
  }
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
  gl::BindVertexArray(0);
}

std::vector<StaticPiece> Renderer::staticPieces() const {
  std::vector<StaticPiece> out;
  out.reserve(impl_->chunks.size());
  for (const auto& c : impl_->chunks) out.push_back({c.lo, c.hi, static_cast<int>(c.count / 3)});
  return out;
}

void Renderer::drawFrame(int width, int height) {
  const auto t0 = std::chrono::steady_clock::now();
  Impl& m = *impl_;
  double uploadMs = 0;  // GL buffer uploads, not counted as our own work
  auto timedUpload = [&](auto&& fn) {
    const auto a = std::chrono::steady_clock::now();
    fn();
    uploadMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
  };
  const int rebuilds = stats_.staticRebuilds;
  stats_ = RenderStats{};
  stats_.staticRebuilds = rebuilds;
  m.viewW = width;
  m.viewH = height;
  m.targetFbo = 0;

  // --- gather
  m.items.clear();
  m.cameras.clear();
  m.lights.clear();
  m.particles.clear();
  m.shadows.clear();
  m.probes.clear();
  GatherContext g{m, materials_, engine_.log(), engine_.time().interpolation};
  if (Scene* sc = engine_.activeScene())
    for (size_t i = 0; i < sc->roots().size(); ++i) visit(g, sc->roots()[i].get(), Mat4(1.f));
  for (size_t i = 0; i < engine_.survivors().size(); ++i) visit(g, engine_.survivors()[i].get(), Mat4(1.f));

  // --- world bounds of everything drawn
  for (auto& it : m.items) {
    auto bit = m.meshBounds.find(it.meshKey);
    if (bit == m.meshBounds.end()) {
      Vec3 lo(1e30f), hi(-1e30f);
      for (const Vec3& p : it.mesh->positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
      if (it.mesh->positions.empty()) lo = hi = Vec3(0.f);
      if (m.meshBounds.size() > 4096) m.meshBounds.clear();
      bit = m.meshBounds.emplace(it.meshKey, std::make_pair(lo, hi)).first;
    }
    const Vec3 lo = bit->second.first, hi = bit->second.second;
    it.lo = Vec3(1e30f);
    it.hi = Vec3(-1e30f);
    for (int c = 0; c < 8; ++c) {
      const Vec3 corner((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
      const Vec3 w = Vec3(it.world * Vec4(corner, 1.f));
      it.lo = glm::min(it.lo, w);
      it.hi = glm::max(it.hi, w);
    }
  }

  // --- the screen cameras, lowest depth first
  const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.f;
  std::vector<FrameCamera> cams;
  Camera* mainCam = Camera::main();
  for (auto& pc : m.cameras) {
    Camera* c = pc.obj->getComponent<Camera>();
    if (!c || !c->enabled() || c->targetTexture) continue;
    ViewSetup v;
    const Vec3 pos(pc.world[3]);
    const Quat rot = glm::normalize(glm::quat_cast(glm::mat3(glm::normalize(Vec3(pc.world[0])), glm::normalize(Vec3(pc.world[1])),
                                                             glm::normalize(Vec3(pc.world[2])))));
    v.view = c->hasViewOverride ? c->viewOverride : Camera::viewFromPose(pos, rot);
    v.projection = c->projectionMatrix(aspect);
    v.eye = c->hasViewOverride ? Vec3(glm::inverse(v.view)[3]) : pos;
    cams.push_back({c, v, c->depth});
  }
  std::stable_sort(cams.begin(), cams.end(), [](const FrameCamera& a, const FrameCamera& b) { return a.depth < b.depth; });
  Vec3 eye(0.f);
  Vec3 camRight(1, 0, 0), camUp(0, 1, 0), camFwd(0, 0, 1);
  for (auto& fc : cams)
    if (fc.cam == mainCam) {
      eye = fc.view.eye;
      const Mat4 iv = glm::inverse(fc.view.view);
      camRight = Vec3(iv[0]);
      camUp = Vec3(iv[1]);
      camFwd = -Vec3(iv[2]);
    }
  buildLighting(m, materials_, engine_.log(), eye);
  updateSkyDome(m);

  // --- static batch: rebuilt only when the set of static items or their looks change
  std::uint64_t h = 1469598103934665603ull;
  size_t statics = 0;
  for (auto& it : m.items)
    if (it.isStatic && !it.transparent && it.mirrorMaterial.empty() && it.reflect <= 0.f) {
      ++statics;
      hashMix(h, &it.meshKey, sizeof it.meshKey);
      hashMix(h, glm::value_ptr(it.world), sizeof(Mat4));
      hashMix(h, glm::value_ptr(it.color), sizeof(Vec4));
      const int look[3] = {it.layer, it.unlit ? 1 : 0, static_cast<int>(it.reflect * 255.f)};
      hashMix(h, look, sizeof look);
    }
  hashMix(h, &statics, sizeof statics);
  if (h != m.staticHash) {
    m.staticHash = h;
    ++stats_.staticRebuilds;
    m.verts.clear();
    m.idx.clear();
    m.chunks.clear();
    // Pieces by 64 m square, in a fixed order so neighbouring pieces often draw as one range;
    // the items of a square with a texture and those without go in pieces of their own.
    std::vector<std::pair<std::tuple<int, int, int>, const Impl::Item*>> cells;
    for (auto& it : m.items)
      if (it.isStatic && !it.transparent && it.mirrorMaterial.empty() && it.reflect <= 0.f) {
        const Vec3 c = (it.lo + it.hi) * 0.5f;
        cells.push_back({{it.layer != kNoLayer ? 1 : 0, static_cast<int>(std::floor(c.x / 64.f)), static_cast<int>(std::floor(c.z / 64.f))}, &it});
      }
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < cells.size();) {
      Impl::Chunk chunk{Vec3(1e30f), Vec3(-1e30f), static_cast<GLsizei>(m.idx.size()), 0, std::get<0>(cells[i].first) == 1};
      size_t j = i;
      for (; j < cells.size() && cells[j].first == cells[i].first; ++j) {
        appendItem(*cells[j].second, m.verts, m.idx);
        chunk.lo = glm::min(chunk.lo, cells[j].second->lo);
        chunk.hi = glm::max(chunk.hi, cells[j].second->hi);
      }
      chunk.count = static_cast<GLsizei>(m.idx.size()) - chunk.first;
      m.chunks.push_back(chunk);
      i = j;
    }
    timedUpload([&] { m.staticBuf.upload(m.verts, m.idx, GL_STATIC_DRAW); });
  }
  // --- moving solid geometry, mirrors, see-through geometry (far to near)
  // Moving things outside the main camera's view are left out, unless another view (a mirror,
  // a probe, a second camera) may see them this frame.
  bool otherViews = cams.size() != 1;
  for (auto& it : m.items) otherViews = otherViews || !it.mirrorMaterial.empty();
  for (auto& pp : m.probes)
    if (auto* pr = pp.obj->getComponent<ReflectionProbe>(); pr && pr->pending) otherViews = true;
  const Frustum mainView = cams.empty() ? Frustum{} : Frustum(cams.front().view.projection * cams.front().view.view);
  m.verts.clear();
  m.idx.clear();
  for (auto& it : m.items)
    if (!it.isStatic && !it.transparent && it.mirrorMaterial.empty() && it.reflect <= 0.f &&
        (otherViews || cams.empty() || mainView.sees(it.lo, it.hi)))
      appendItem(it, m.verts, m.idx);
  timedUpload([&] { m.dynamicBuf.upload(m.verts, m.idx, GL_STREAM_DRAW); });
  m.verts.clear();
  m.idx.clear();
  for (auto& it : m.items)
    if (!it.transparent && it.mirrorMaterial.empty() && it.reflect > 0.f) appendItem(it, m.verts, m.idx);
  timedUpload([&] { m.reflectBuf.upload(m.verts, m.idx, GL_STREAM_DRAW); });
  m.verts.clear();
  m.idx.clear();
  m.mirrors.clear();
  for (auto& it : m.items)
    if (!it.mirrorMaterial.empty()) {
      const auto first = static_cast<GLsizei>(m.idx.size());
      appendItem(it, m.verts, m.idx);
      m.mirrors.push_back({first, static_cast<GLsizei>(m.idx.size()) - first, it.mirrorMaterial});
    }
  timedUpload([&] { m.mirrorBuf.upload(m.verts, m.idx, GL_STREAM_DRAW); });
  std::vector<Impl::Item*> trans;
  for (auto& it : m.items)
    if (it.transparent && it.mirrorMaterial.empty()) {
      it.sortDepth = glm::length(Vec3(it.world[3]) - eye);
      trans.push_back(&it);
    }
  std::stable_sort(trans.begin(), trans.end(), [](const Impl::Item* a, const Impl::Item* b) { return a->sortDepth > b->sortDepth; });
  m.verts.clear();
  m.idx.clear();
  for (auto* it : trans) appendItem(*it, m.verts, m.idx);
  timedUpload([&] { m.transBuf.upload(m.verts, m.idx, GL_STREAM_DRAW); });

  // --- effects: blob shadows (world quads), then particles facing the main camera
  m.fx.clear();
  m.idx.clear();
  for (auto& ps : m.shadows) {
    const BlobShadow* b = ps.obj->getComponent<BlobShadow>();
    if (!b) continue;
    const Vec3 c = Vec3(ps.world[3]) + Vec3(0, b->height + 0.03f, 0);
    Vec3 fwd = Vec3(ps.world[2]);
    fwd.y = 0.f;
    fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : Vec3(0, 0, 1);
    const Vec3 right(fwd.z, 0.f, -fwd.x);
    quad(m.fx, m.idx, c, right * (b->size.x * 0.5f), fwd * (b->size.y * 0.5f), Vec4(0.f, 0.f, 0.f, std::clamp(b->opacity, 0.f, 1.f)), 0.f);
  }
  m.shadowIndexCount = static_cast<GLsizei>(m.idx.size());
  const float dt = engine_.suspended() ? 0.f : engine_.time().deltaTime;
  std::vector<ParticleSystem*> additive;
  auto emitQuads = [&](ParticleSystem* p) {
    const float shape = p->shape() == ParticleSystem::Shape::Streak ? 1.f
                        : p->shape() == ParticleSystem::Shape::Flake ? 2.f
                        : p->shape() == ParticleSystem::Shape::Spark ? 3.f
                                                                       : 4.f;
    for (const Particle& q : p->particles()) {
      const float fade = std::clamp((q.life - q.age) / std::max(0.001f, q.life * 0.25f), 0.f, 1.f);
      Vec4 col = q.color;
      col.w *= fade;
      if (p->shape() == ParticleSystem::Shape::Streak) {
        const Vec3 along = glm::normalize(q.velocity) * 0.45f;
        Vec3 across = glm::cross(along, q.position - eye);
        across = glm::length(across) > 1e-5f ? glm::normalize(across) * q.size : camRight * q.size;
        quad(m.fx, m.idx, q.position, across, along, col, shape);
      } else if (p->shape() == ParticleSystem::Shape::Paper) {
        const float flip = std::cos(q.age * q.spin + q.phase);
        const Vec3 ax = (camRight * std::cos(q.phase) + camUp * std::sin(q.phase)) * q.size;
        const Vec3 ay = (camUp * std::cos(q.phase) - camRight * std::sin(q.phase)) * (q.size * 0.6f * flip);
        col.x *= 0.75f + 0.25f * std::abs(flip);
        col.y *= 0.75f + 0.25f * std::abs(flip);
        col.z *= 0.75f + 0.25f * std::abs(flip);
        quad(m.fx, m.idx, q.position, ax, ay, col, shape);
      } else {
        quad(m.fx, m.idx, q.position, camRight * q.size, camUp * q.size, col, shape);
      }
    }
  };
  for (auto& pp : m.particles) {
    auto* p = pp.obj->getComponent<ParticleSystem>();
    if (!p) continue;
    const Vec3 origin = p->followsCamera() ? eye : Vec3(pp.world[3]);
    const Quat rot = glm::normalize(glm::quat_cast(glm::mat3(pp.world)));
    p->simulate(dt, origin, rot);
    if (p->additive()) additive.push_back(p);
  }
  m.alphaFxFirst = static_cast<GLsizei>(m.idx.size());
  for (auto& pp : m.particles)
    if (auto* p = pp.obj->getComponent<ParticleSystem>(); p && !p->additive()) emitQuads(p);
  m.alphaFxCount = static_cast<GLsizei>(m.idx.size()) - m.alphaFxFirst;
  m.addFxFirst = static_cast<GLsizei>(m.idx.size());
  for (auto* p : additive) emitQuads(p);
  m.addFxCount = static_cast<GLsizei>(m.idx.size()) - m.addFxFirst;
  timedUpload([&] { m.effectBuf.upload(m.fx, m.idx, GL_STREAM_DRAW); });
  (void)camFwd;
  stats_.prepareMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() - uploadMs;

  // --- reflection probes asked to render
  for (auto& pp : m.probes) {
    auto* probe = pp.obj->getComponent<ReflectionProbe>();
    if (!probe || !probe->pending) continue;
    probe->pending = false;
    const int size = std::clamp(probe->resolution, 16, 512);
    if (!m.probeCube || m.probeSize != size) {
      if (!m.probeCube) {
        gl::GenTextures(1, &m.probeCube);
        gl::GenFramebuffers(1, &m.probeFbo);
        gl::GenRenderbuffers(1, &m.probeDepth);
      }
      m.probeSize = size;
      gl::BindTexture(GL_TEXTURE_CUBE_MAP, m.probeCube);
      for (int f = 0; f < 6; ++f) gl::TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      gl::TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      gl::TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      gl::TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl::TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      gl::BindRenderbuffer(GL_RENDERBUFFER, m.probeDepth);
      gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
    }
    const Vec3 at(pp.world[3]);
    static const Vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    static const Vec3 ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
    gl::BindFramebuffer(GL_FRAMEBUFFER, m.probeFbo);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m.probeDepth);
    ++m.passDepth;
    for (int f = 0; f < 6; ++f) {
      gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, m.probeCube, 0);
      ViewSetup v;
      v.view = glm::lookAt(at, at + dirs[f], ups[f]);
      v.projection = glm::perspective(glm::radians(90.f), 1.f, 0.1f, 500.f);
      v.eye = at;
      v.drawEffects = false;
      v.drawMirrors = false;
      drawView(m, v, size, size, true, stats_);
    }
    --m.passDepth;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    m.probeIntensity = probe->intensity;
    ++probe->renders;
  }

  // --- the cameras, each after the hooks that render their own passes for it
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (cams.empty()) {
    gl::Viewport(0, 0, width, height);
    gl::ClearColor(m.sky.horizon.x, m.sky.horizon.y, m.sky.horizon.z, 1.f);
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  bool first = true;
  for (auto& fc : cams) {
    const auto hooks = RenderObjectHook::all();  // copy: a hook may create or destroy others
    for (RenderObjectHook* hook : hooks) {
      auto* comp = dynamic_cast<Component*>(hook);
      if (!comp || !comp->isActiveAndEnabled()) continue;
      if (std::find(RenderObjectHook::all().begin(), RenderObjectHook::all().end(), hook) == RenderObjectHook::all().end()) continue;
      hook->onWillRenderObject(*fc.cam, fc.view);
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    m.viewW = width;
    m.viewH = height;
    drawView(m, fc.view, width, height, first, stats_);
    first = false;
  }

  // --- video over the 3D image, then the UI
  drawVideoOverlays(engine_, width, height, ui_.get());
  ui_->draw(width, height);
  stats_.drawCalls += ui_->drawCalls();
  stats_.prepareMs += ui_->buildMs();
  stats_.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Renderer::renderToTexture(const ViewSetup& view, RenderTexture& target) {
  Impl& m = *impl_;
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
  const int pw = m.viewW, ph = m.viewH;
  m.viewW = rt.w;
  m.viewH = rt.h;
  ++m.passDepth;
  drawView(m, view, rt.w, rt.h, true, stats_);
  --m.passDepth;
  m.viewW = pw;
  m.viewH = ph;
  ++target.renderCount;
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::setMaterialTexture(const std::string& material, const std::string& property, std::shared_ptr<RenderTexture> tex) {
  impl_->materialTextures[{material, property}] = tex;
}

int Renderer::viewWidth() const { return impl_->viewW; }
int Renderer::viewHeight() const { return impl_->viewH; }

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

std::vector<std::uint8_t> Renderer::readPixels(int width, int height) const {
  std::vector<std::uint8_t> px(static_cast<size_t>(width) * height * 4);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL's rows run bottom to top.
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<std::uint8_t> row(stride);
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
