#pragma once
// The 3D front end: turns the scene into plain draw lists on the CPU, with no GL, so what is
// drawn can be checked without a window. The GL back end (Renderer.cpp) only uploads these
// lists and draws them.
//
// One frame of the front end, in order (RenderFrontEnd::build):
//   1. gather: one walk of the object tree (active objects, enabled components) into draw
//      items (meshes and roads), cameras, lights, particle systems, blob shadows, probes;
//      poses are the interpolated render poses
//   2. bounds: the world box of every item (mesh boxes cached by mesh key)
//   3. views: the screen cameras, lowest depth first; the main camera's eye
//   4. lighting: sky, fog, ambient, the sun and the eight point lights nearest the eye
//   5. level of detail and view tests end at the fog's end: the fog is by view depth, so
//      what lies wholly past it would be drawn plain fog colour; each view's test leaves such
//      moving things and static pieces out (what reaches into the fog, a hill or the ground,
//      is still drawn whole, so the horizon keeps its shapes)
//   6. level of detail: each item's mesh chosen by its distance from the main eye, levels
//      switched by the fog switched at its start and at 60% of its range; a static item's
//      levels all go into the static batch, and each view picks a piece's level by its own
//      distance (orderStaticPieces), so driving along never rebuilds the batch
//   7. culling: each item's pass and whether it is left out (and why)
//   8. order: the items of each pass in drawing order (opaque near to far, see-through far
//      to near)
//   9. batches: world-space vertices of each pass, the static batch rebuilt only when the
//      static set changes, effect quads (blob shadows, particles facing the eye)
// The lists live as long as the front end and are refilled each frame (their capacity is
// kept, so a steady scene allocates nothing per frame).
#include <array>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Materials.h"
#include "platform/render/RenderApi.h"

namespace patrol {

class Camera;
class Engine;
class GameObject;
class Log;
class ParticleSystem;
class ReflectionProbe;
struct MeshData;
struct TypeInfo;

// The vertex of lit geometry, in world space (the back end's lit programs read it as is).
struct LitVertex {
  float x, y, z;
  std::int8_t nx, ny, nz, nw;
  std::uint8_t r, g, b, a;
  float u, v;
  std::uint8_t layer, unlit, reflect, pad;
};
static_assert(sizeof(LitVertex) == 32);

// The effect programs' particle shapes (the shader's `shape` attribute).
enum class EffectShape : std::uint8_t { Shadow = 0, Streak = 1, Flake = 2, Spark = 3, Paper = 4 };

struct EffectVertex {
  float x, y, z;
  float u, v;
  std::uint8_t r, g, b, a;
  float shape;  // an EffectShape as the shader reads it
};

// The texture layer of surfaces without a texture.
constexpr int kNoTextureLayer = 255;
// At most this many meshes per item, nearest first.
constexpr int kMaxLods = 4;

// Where a drawn mesh goes in the frame. Passes draw in this order: the static batch and the
// moving solid geometry, then reflective paint and mirrors (the full program), then the sky,
// blob shadows, see-through geometry and particles.
enum class DrawPass : std::uint8_t { Static, Moving, Reflective, Mirror, Transparent };
constexpr int kDrawPassCount = 5;

// Why an item is not drawn this frame (Visible: it is).
enum class Culled : std::uint8_t {
  Visible,
  OutsideView,  // a moving item outside the main camera's view while no other view may see it
  TooFar,       // a moving item beyond the farthest distance of its last level of detail
};

// One mesh of an item, drawn while the eye is within `maxDistance` metres of the item's box.
struct MeshLod {
  const MeshData* mesh = nullptr;
  // Names the geometry (its mesh version, MeshSource.h, twice, plus 1 for a road's paint):
  // the key of the bounds cache and of the static batch. Never an address: a mesh of the
  // next scene can be allocated where one of the last scene was.
  std::uint64_t key = 0;
  float maxDistance = std::numeric_limits<float>::infinity();
};

// One drawn mesh: what, where, with which look, in which pass, culled or not.
struct DrawItem {
  const GameObject* object = nullptr;
  std::array<MeshLod, kMaxLods> lods{};
  int lodCount = 1;
  bool lodsByFog = false;  // the levels' distances follow the fog (MeshRenderer::setFogLods)
  int lod = 0;             // chosen this frame for the main eye (a static item's views choose their own)
  Mat4 world{1.f};
  Vec4 color{1.f};
  int layer = kNoTextureLayer;  // texture array layer
  float tile = 4.f;             // metres of surface per texture repeat
  bool unlit = false;
  float reflect = 0.f;
  bool transparent = false, isStatic = false;
  const MaterialDef* mirror = nullptr;  // a mirror material: drawn with its _ReflectionTex
  Vec3 lo{0.f}, hi{0.f};                // world bounds (of the first mesh)
  DrawPass pass = DrawPass::Moving;
  Culled culled = Culled::Visible;
  float sortDepth = 0.f;  // metres from the eye (the key of the pass's order)

  const MeshData& mesh() const { return *lods[static_cast<size_t>(lod)].mesh; }
  std::uint64_t meshKey() const { return lods[static_cast<size_t>(lod)].key; }
};

// An object of the scene with its world matrix this frame (cameras, lights, effects).
struct PlacedObject {
  GameObject* obj;
  Mat4 world;
};

// A screen camera and what it draws.
struct DrawView {
  Camera* camera = nullptr;
  ViewSetup view;
  int depth = 0;
};

// A reflection probe asked to render (ReflectionProbe::pending): the six faces of its cube seen
// from where it stands, in the order +x, -x, +y, -y, +z, -z, each 90 degrees square, without
// effects or mirrors. The back end draws them into the cube, clears pending and counts renders.
struct ProbeViews {
  ReflectionProbe* probe = nullptr;
  int size = 64;  // face size in pixels: the probe's resolution, 16 to 512
  float intensity = 1.f;
  std::array<ViewSetup, 6> faces;
};

struct FrameLighting {
  SkyParams sky;
  Vec3 sunDir{0.f, -1.f, 0.f}, sunColor{0.f};
  Vec3 ambSky{0.5f}, ambGround{0.3f};
  Vec3 fogColor{0.7f};
  Vec2 fogRange{60.f, 400.f};
  int pointCount = 0;
  float pointPos[32] = {}, pointColor[24] = {};  // xyz + range; rgb
};

// Vertices and triangle indices of one pass.
template <class V>
struct Batch {
  std::vector<V> verts;
  std::vector<std::uint32_t> idx;
  void clear() {
    verts.clear();
    idx.clear();
  }
};

// A run of indices of a batch.
struct IndexRange {
  std::uint32_t first = 0, count = 0;
};

// A piece of the static batch: the static items of one 64 m square of the ground with a
// texture (or those without) and the same levels of detail, so views skip the pieces they
// cannot see (llvmpipe transforms vertices on the calling thread), draw each at the level for
// its distance and the untextured ones with a program that reads none. The batch
// holds each level of every piece: first every piece's nearest level, then every piece's
// second, and so on, so pieces next to each other at one level stay one run.
struct StaticBatchPiece {
  Vec3 lo, hi;
  std::uint32_t first, count;  // indices of the nearest level
  bool textured = true;  // its items read the texture array (else they can be drawn without)
  int levels = 1;
  std::array<IndexRange, kMaxLods> level{};  // indices of each level
  // Drawn at level k while the eye is within maxDistance[k] metres of the box; not at all
  // past the last.
  std::array<float, kMaxLods> maxDistance{};
  // The level a view at `distance` metres draws, or -1 for none.
  int levelAt(float distance) const {
    int k = 0;
    while (k < levels - 1 && distance > maxDistance[static_cast<size_t>(k)]) ++k;
    return distance > maxDistance[static_cast<size_t>(k)] ? -1 : k;
  }
};

struct MirrorRange {
  IndexRange range;
  const MaterialDef* material = nullptr;
};

// Everything the back end needs to draw one frame.
struct FrameDrawList {
  std::vector<DrawItem> items;  // scene order
  std::array<std::vector<std::uint32_t>, kDrawPassCount> order;  // item indices by pass, drawing order (culled ones left out)
  std::vector<DrawView> views;  // lowest depth first
  std::vector<PlacedObject> cameras, lights, particles, shadows, probes;
  std::vector<ProbeViews> probeViews;  // the probes asked to render this frame, scene order
  FrameLighting light;
  Vec3 eye{0.f};  // the main camera's, for lighting, sorting and particles
  Vec3 camRight{1, 0, 0}, camUp{0, 1, 0};

  // The static batch (kept while the static set is unchanged), and whether it changed this frame.
  Batch<LitVertex> staticBatch;
  std::vector<StaticBatchPiece> staticPieces;
  bool staticChanged = false;
  Batch<LitVertex> moving, reflective, mirrors, transparent;
  std::vector<MirrorRange> mirrorRanges;
  // Effects: blob shadows, then particles with alpha blending, then additive ones.
  Batch<EffectVertex> effects;
  IndexRange shadowFx, alphaFx, additiveFx;

  const std::vector<std::uint32_t>& inPass(DrawPass p) const { return order[static_cast<size_t>(p)]; }
};

class RenderFrontEnd {
 public:
  RenderFrontEnd(const MaterialLibrary& materials, Log& log);

  // Builds the frame's lists from the engine's scene and survivors for a screen of
  // width x height pixels.
  void build(Engine& engine, int width, int height);
  const FrameDrawList& frame() const { return frame_; }
  // Times the static batch was rebuilt (a steady scene: once).
  int staticRebuilds() const { return staticRebuilds_; }

  // The static pieces a view can see (within its frustum and, by its view depth, not wholly
  // past the fog's end), nearest first, each at the level for its distance from the view's
  // eye, merged into as few index runs as their order allows; fills `out`. `textured` picks
  // the pieces with (1) or without (0) a texture, or all of them (-1).
  void orderStaticPieces(const ViewSetup& view, std::vector<IndexRange>& out, int textured = -1);

  // The steps of build(), in order (public for tests that check one step).
  void gather(Engine& engine);
  void computeBounds();
  void chooseViews(int width, int height);
  void buildLighting();
  void chooseLods();
  void cull();
  void sortPasses();
  void buildBatches();

 private:
  const MaterialLibrary& materials_;
  Log& log_;
  FrameDrawList frame_;
  std::unordered_map<std::uint64_t, std::pair<Vec3, Vec3>> meshBounds_;  // mesh-space bounds by mesh key
  std::uint64_t staticHash_ = 0;
  int staticRebuilds_ = 0;
  std::set<std::string> reported_;  // problems already logged once
  struct Types {
    const TypeInfo *mesh = nullptr, *road = nullptr, *camera = nullptr, *light = nullptr, *particles = nullptr, *shadow = nullptr, *probe = nullptr;
  } types_;
  float alpha_ = 0.f;
  // Scratch kept between frames: static items by texture, square and levels (see sortPasses), the
  // distinct sets of levels, the static pieces' spans of cells_.
  struct CellItem {
    int textured, x, z, levels;
    std::uint32_t item;
  };
  std::vector<CellItem> cells_;
  std::vector<std::array<float, kMaxLods + 1>> levelSets_;
  std::vector<std::pair<size_t, size_t>> pieceSpans_;
  std::vector<std::pair<float, std::uint32_t>> seen_;
  struct PointLight {
    float d;
    Vec3 p, c;
    float range;
  };
  std::vector<PointLight> points_;

  friend struct GatherWalk;
};

// The world matrix an object is drawn with this frame: its parents' and its own local poses,
// with the interpolated pose of a component that gives one (RenderPose.h) at `alpha`.
Mat4 renderWorld(const GameObject& obj, float alpha);
// Where the main camera draws from this frame (the origin when no screen camera is the main one).
Vec3 mainCameraEye(float alpha);

}  // namespace patrol
