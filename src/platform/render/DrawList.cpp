// The 3D front end (DrawList.h): the scene into draw lists, on the CPU. Contents:
//   1. helpers (packing, frustum, poses)
//   2. gather, bounds, views, lighting
//   3. level of detail, culling, order
//   4. batches: static, moving, reflective, mirrors, see-through, effects
#include "platform/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RenderPose.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ReflectionProbe.h"
#include "platform/render/RoadMesh.h"
#include "platform/render/Scene3D.h"

namespace patrol {

// ---------------------------------------------------------------- 1. helpers

namespace {

// A stable sort that allocates nothing once its buffer has grown (std::stable_sort takes a
// fresh buffer from the heap on every call): insertion-sorted runs of 16, then merges, through
// one kept buffer per element type. The order is std::stable_sort's: ties keep their order.
template <class T>
std::vector<T>& sortBuffer() {
  static std::vector<T> buffer;  // main thread: the front ends run there
  return buffer;
}

// Runs of 16 are sorted in place, then merged back and forth between v and the buffer. With 40
// elements the runs are 16, 16 and 8; the merge at width 16 lands in the buffer and the one at
// width 32 lands back in v, so no final copy is needed. With 20 elements the single merge ends in
// the buffer and is copied back.
template <class T, class Less>
void stableSort(std::vector<T>& v, Less less) {
  const size_t n = v.size();
  if (n < 2) return;
  constexpr size_t kRun = 16;
  for (size_t i = 0; i < n; i += kRun) {
    const size_t end = std::min(n, i + kRun);
    for (size_t j = i + 1; j < end; ++j)
      for (size_t k = j; k > i && less(v[k], v[k - 1]); --k) std::swap(v[k], v[k - 1]);
  }
  if (n <= kRun) return;
  std::vector<T>& other = sortBuffer<T>();
  other.resize(n);
  std::vector<T>* from = &v;
  std::vector<T>* to = &other;
  for (size_t width = kRun; width < n; width *= 2) {
    for (size_t i = 0; i < n; i += 2 * width) {
      // Both ends are clamped to n, so a leftover run without a partner is merged with an empty
      // one. That still copies it across, and every pass has to move all elements because the two
      // buffers then swap roles.
      const size_t mid = std::min(n, i + width), end = std::min(n, i + 2 * width);
      std::merge(from->begin() + static_cast<std::ptrdiff_t>(i), from->begin() + static_cast<std::ptrdiff_t>(mid),
                 from->begin() + static_cast<std::ptrdiff_t>(mid), from->begin() + static_cast<std::ptrdiff_t>(end),
                 to->begin() + static_cast<std::ptrdiff_t>(i), less);
    }
    std::swap(from, to);
  }
  if (from != &v) std::copy(from->begin(), from->end(), v.begin());
}

// Adding a half rounds to the nearest step instead of down: 0.5 becomes 128.
std::uint8_t unorm(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
// The range is -127 to 127, so zero is exact and opposite normals stay exact opposites.
std::int8_t snorm(float v) { return static_cast<std::int8_t>(std::lround(std::clamp(v, -1.f, 1.f) * 127.f)); }

// XOR, then multiply, byte by byte in the manner of FNV-1a. The result depends on the order of the
// calls and on exact bits: 0.0 and -0.0 hash differently.
void hashMix(std::uint64_t& h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
}

// The six planes of a view (from its view-projection matrix), for skipping what it cannot see.
struct Frustum {
  // Six planes from the matrix, plus one for the fog when `count` is 7.
  Vec4 planes[7];
  int count = 6;
  bool valid = false;
  Frustum() = default;
  explicit Frustum(const Mat4& vp) : valid(true) {
    // glm stores columns, so a row is gathered across the four of them. A point is inside when -w
    // <= x <= w, and likewise for y and z; each half of that is one sum or difference of rows. The
    // planes are not normalised, so only the sign of a result means something, not its size.
    auto row = [&](int i) { return Vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]); };
    planes[0] = row(3) + row(0);
    planes[1] = row(3) - row(0);
    planes[2] = row(3) + row(1);
    planes[3] = row(3) - row(1);
    planes[4] = row(3) + row(2);
    planes[5] = row(3) - row(2);
  }
  // A view's frustum with its far plane at the fog's end (by view depth, as the fog is), where
  // that is nearer: what lies wholly past it would be drawn plain fog colour.
  Frustum(const ViewSetup& v, Vec2 fogRange) : Frustum(v.projection * v.view) {
    // An empty fog range, or one that ends behind the eye, adds no plane.
    if (!(fogRange.y > fogRange.x && fogRange.y > 0.f)) return;
    // view depth = minus the view-space z: depthRow . (p, 1); inside while fogEnd - depth >= 0
    const Vec4 depthRow(-v.view[0][2], -v.view[1][2], -v.view[2][2], -v.view[3][2]);
    // The plane's value is the fog's end minus the depth: with fog ending at 200, a point at depth
    // 250 gives -50 and is outside.
    planes[6] = Vec4(-depthRow.x, -depthRow.y, -depthRow.z, fogRange.y - depthRow.w);
    count = 7;
  }
  // False only when the box is wholly outside one plane.
  bool sees(const Vec3& lo, const Vec3& hi) const {
    if (!valid) return true;
    for (int i = 0; i < count; ++i) {
      const Vec4& p = planes[i];
      // The corner farthest along the plane's normal: if even that one is behind the plane, the
      // whole box is. A box outside near a frustum edge can still pass, which costs a draw but
      // never loses anything visible.
      const Vec3 far(p.x > 0.f ? hi.x : lo.x, p.y > 0.f ? hi.y : lo.y, p.z > 0.f ? hi.z : lo.z);
      if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0.f) return false;
    }
    return true;
  }
};

Mat4 trs(const Vec3& p, const Quat& q, const Vec3& s) {
  return glm::translate(Mat4(1.f), p) * glm::mat4_cast(q) * glm::scale(Mat4(1.f), s);
}

// An object's world matrix from its parent's: its local pose, or the interpolated pose of an
// enabled component that gives one. `drawn(ti)` names component types that never do (so the
// walk skips asking them).
template <class Skip>
Mat4 poseUnder(const GameObject& o, const Mat4& parent, float alpha, Skip skip) {
  Mat4 world = parent * trs(o.localPosition(), o.localRotation(), o.localScale());
  for (auto& cp : o.components()) {
    Component* c = cp.get();
    if (!c->isAlive() || skip(c->typeInfo())) continue;
    if (auto* rp = dynamic_cast<const RenderPose*>(c); rp && c->enabled()) {
      Vec3 p;
      Quat q;
      // The interpolated pose is taken as a world pose: the parent's matrix drops out and only the
      // object's own local scale is kept. If several components answer, the last one wins.
      if (rp->renderPose(alpha, p, q)) world = trs(p, q, o.localScale());
    }
  }
  return world;
}

// Nearest distance from a point to a box (0 inside).
float distanceToBox(const Vec3& p, const Vec3& lo, const Vec3& hi) { return glm::length(glm::clamp(p, lo, hi) - p); }

// Texture coordinates in metres of surface, projected along the face's main axis, so a
// texture keeps its size whatever the object's scale.
Vec2 surfaceUv(const Vec3& p, const Vec3& n, const Vec3& scale, float tile) {
  // Position and normal are both local; the scale turns the position into metres. On a top face
  // with scale (8, 1, 4) and tile 2, the local point (0.5, 0.5, 0.2) becomes (4, 0.5, 0.8) and
  // maps to uv (2, 0.4). Ties between axes go to y first, then x.
  const Vec3 q = p * scale;
  const Vec3 a = glm::abs(n);
  Vec2 uv = (a.y >= a.x && a.y >= a.z) ? Vec2(q.x, q.z) : (a.x >= a.z ? Vec2(q.z, q.y) : Vec2(q.x, q.y));
  return uv / tile;
}

// An item's mesh (its level `level`, else the one chosen) in world space, appended to a batch.
void appendItem(const DrawItem& it, Batch<LitVertex>& b, int level = -1) {
  const MeshData& m = level < 0 ? it.mesh() : *it.lods[static_cast<size_t>(level)].mesh;
  // The inverse transpose keeps normals perpendicular to their surface under uneven scale, where
  // the plain matrix would tilt them.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.world)));
  const Vec3 scale(glm::length(Vec3(it.world[0])), glm::length(Vec3(it.world[1])), glm::length(Vec3(it.world[2])));
  // A mirroring matrix turns triangles inside out, so the last two indices of each are swapped
  // below to keep the front faces in front.
  const bool flip = glm::determinant(glm::mat3(it.world)) < 0.f;
  // The mesh's indices count from its own first vertex; `base` shifts them to where those vertices
  // land in the shared batch.
  const auto base = static_cast<std::uint32_t>(b.verts.size());
  const std::uint8_t unlit = it.unlit ? 255 : 0, refl = unorm(it.reflect), layer = static_cast<std::uint8_t>(it.layer);
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const Vec3 p = Vec3(it.world * Vec4(m.positions[i], 1.f));
    Vec3 n = nm * m.normals[i];
    const float len = glm::length(n);
    n = len > 0.f ? n / len : Vec3(0, 1, 0);
    const Vec4 c = (i < m.colors.size() ? m.colors[i] : Vec4(1.f)) * it.color;
    Vec2 uv(0.f);
    if (it.layer != kNoTextureLayer) uv = surfaceUv(m.positions[i], m.normals[i], scale, it.tile);
    b.verts.push_back(LitVertex{p.x, p.y, p.z, snorm(n.x), snorm(n.y), snorm(n.z), 0, unorm(c.x), unorm(c.y), unorm(c.z), unorm(c.w), uv.x, uv.y,
                                layer, unlit, refl, 0});
  }
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    b.idx.push_back(base + m.indices[i]);
    b.idx.push_back(base + m.indices[flip ? i + 2 : i + 1]);
    b.idx.push_back(base + m.indices[flip ? i + 1 : i + 2]);
  }
}

// `ax` and `ay` are half extents from the centre, so a quad 2 m wide takes an `ax` 1 m long. Each
// call adds four vertices and six indices, which the effect ranges further down rely on being
// contiguous.
void quad(Batch<EffectVertex>& fx, const Vec3& c, const Vec3& ax, const Vec3& ay, const Vec4& col, EffectShape shape) {
  const auto base = static_cast<std::uint32_t>(fx.verts.size());
  const std::uint8_t r = unorm(col.x), g = unorm(col.y), b = unorm(col.z), a = unorm(col.w);
  const float s = static_cast<float>(shape);
  fx.verts.push_back({c.x - ax.x - ay.x, c.y - ax.y - ay.y, c.z - ax.z - ay.z, 0, 0, r, g, b, a, s});
  fx.verts.push_back({c.x + ax.x - ay.x, c.y + ax.y - ay.y, c.z + ax.z - ay.z, 1, 0, r, g, b, a, s});
  fx.verts.push_back({c.x + ax.x + ay.x, c.y + ax.y + ay.y, c.z + ax.z + ay.z, 1, 1, r, g, b, a, s});
  fx.verts.push_back({c.x - ax.x + ay.x, c.y - ax.y + ay.y, c.z - ax.z + ay.z, 0, 1, r, g, b, a, s});
  fx.idx.insert(fx.idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

EffectShape effectShape(ParticleSystem::Shape s) {
  switch (s) {
    case ParticleSystem::Shape::Streak: return EffectShape::Streak;
    case ParticleSystem::Shape::Flake: return EffectShape::Flake;
    case ParticleSystem::Shape::Spark: return EffectShape::Spark;
    case ParticleSystem::Shape::Paper: return EffectShape::Paper;
  }
  return EffectShape::Paper;
}

// A view override moves the camera without its object, so the eye is then read from the
// translation of the inverted view matrix.
Vec3 eyeOf(const Camera& c, const Mat4& world) { return c.hasViewOverride ? Vec3(glm::inverse(c.viewOverride)[3]) : Vec3(world[3]); }

}  // namespace

// Climbs to the root and applies poseUnder on the way down, as the gather walk does, so both give
// the same pose. Every call walks the whole chain of parents again.
Mat4 renderWorld(const GameObject& obj, float alpha) {
  const Mat4 parent = obj.parent() ? renderWorld(*obj.parent(), alpha) : Mat4(1.f);
  return poseUnder(obj, parent, alpha, [](const TypeInfo*) { return false; });
}

Vec3 mainCameraEye(float alpha) {
  Camera* c = Camera::mainQuick();
  // Without a usable main camera the origin is returned, which is also the eye chooseViews falls
  // back to.
  if (!c || !c->enabled() || c->targetTexture || !c->gameObject() || !c->gameObject()->activeInHierarchy()) return Vec3(0.f);
  return eyeOf(*c, renderWorld(*c->gameObject(), alpha));
}

RenderFrontEnd::RenderFrontEnd(const MaterialLibrary& materials, Log& log) : materials_(materials), log_(log) {
  Registry& reg = Registry::get();
  types_.mesh = reg.find("MeshRenderer");
  types_.road = reg.find("RoadMesh");
  types_.camera = reg.find("Camera");
  types_.light = reg.find("Light");
  types_.particles = reg.find("ParticleSystem");
  types_.shadow = reg.find("BlobShadow");
  types_.probe = reg.find("ReflectionProbe");
}

// The order matters. Views need the gathered cameras and set the eye; lighting sorts lamps by
// distance from that eye and settles the fog range; level choice and culling use both eye and fog.
// Culling assigns the pass that sorting groups by, and the static batch is cut from the `cells_`
// list that sorting leaves behind.
void RenderFrontEnd::build(Engine& engine, int width, int height) {
  alpha_ = engine.time().interpolation;
  gather(engine);
  computeBounds();
  chooseViews(width, height);
  buildLighting();
  chooseLods();
  cull();
  sortPasses();
  buildBatches();
}

// ---------------------------------------------------------------- 2. gather, bounds, views, lighting

struct GatherWalk {
  RenderFrontEnd& fe;
  FrameDrawList& f;

  // The walk runs for every frame, so a message is logged only the first time its key is seen. The
  // "m:" and "t:" prefixes keep a material and a texture of the same name from silencing each
  // other.
  void report(const std::string& key, const std::string& message) {
    if (fe.reported_.insert(key).second) fe.log_.error(message);
  }

  // The material multiplies the colour and adds its flags, while a texture named on the component
  // wins over the material's own. An unknown name is logged and the item is still drawn, without
  // that part of its look.
  void resolveLook(GameObject* o, const MaterialRef& material, const TextureRef& texture, Vec4 color, DrawItem& it) {
    it.color = color;
    const std::string* tex = &texture.name;
    if (!material.empty()) {
      const MaterialDef* md = fe.materials_.material(material.name);
      if (!md) {
        report("m:" + material.name, "object '" + o->path() + "': MeshRenderer.material: unknown material '" + material.name + "'");
      } else {
        it.color *= md->color;
        it.unlit = it.unlit || md->shader == "unlit";
        it.reflect = md->reflectivity;
        it.transparent = md->transparent;
        if (md->shader == "mirror") it.mirror = md;
        if (tex->empty()) tex = &md->mainTexture;
      }
    }
    if (!tex->empty()) {
      const int layer = fe.materials_.textureIndex(*tex);
      if (layer < 0) {
        report("t:" + *tex, "object '" + o->path() + "': mainTexture: unknown texture '" + *tex + "'");
      } else {
        it.layer = layer;
        it.tile = fe.materials_.texture(*tex)->tile;
      }
    }
    // Judged after the material's tint: an opaque component colour times a material alpha of 0.5
    // is see-through, even if the material doesn't say so.
    if (it.color.w < 0.999f) it.transparent = true;
  }

  void visit(GameObject* o, const Mat4& parent) {
    // Returning here leaves out the whole subtree, since children are only reached through their
    // parent.
    if (!o->isAlive() || !o->activeSelf()) return;
    const auto& t = fe.types_;
    const Mat4 world = poseUnder(*o, parent, fe.alpha_, [&t](const TypeInfo* ti) {
      return ti == t.mesh || ti == t.road || ti == t.camera || ti == t.light || ti == t.particles || ti == t.shadow || ti == t.probe;
    });
    for (auto& cp : o->components()) {
      Component* c = cp.get();
      if (!c->isAlive() || !c->enabled()) continue;
      const TypeInfo* ti = c->typeInfo();
      if (ti == t.mesh) {
        auto* mr = static_cast<MeshRenderer*>(c);
        DrawItem& it = f.items.emplace_back();
        it.object = o;
        // Doubling the version leaves the odd numbers free for road paint: a road mesh at version
        // 7 has key 14 and its paint 15. The bounds cache looks meshes up by this key alone, so
        // two different meshes must never share one.
        it.lods[0] = MeshLod{mr->meshData().get(), mr->meshVersion() * 2};
        for (const MeshRenderer::Lod& l : mr->lods()) {
          // A level's start distance is the limit of the level before it. With levels from 40 and
          // 120, level 0 ends at 40 and level 1 at 120; the last one is limited only by a draw
          // distance above zero, set below.
          it.lods[static_cast<size_t>(it.lodCount - 1)].maxDistance = l.from;
          it.lods[static_cast<size_t>(it.lodCount++)] = MeshLod{l.mesh.get(), l.version * 2};
        }
        if (mr->drawDistance() > 0.f) it.lods[static_cast<size_t>(it.lodCount - 1)].maxDistance = mr->drawDistance();
        it.lodsByFog = mr->lodsByFog();
        it.world = world;
        it.unlit = mr->unlit;
        it.isStatic = mr->isStatic;
        resolveLook(o, mr->material, mr->mainTexture, mr->color, it);
      } else if (ti == t.road) {
        auto* road = static_cast<RoadMesh*>(c);
        if (road->mesh().indices.empty()) continue;
        DrawItem& it = f.items.emplace_back();
        it.object = o;
        it.lods[0] = MeshLod{&road->mesh(), road->meshVersion() * 2};
        it.world = world;
        it.isStatic = road->isStatic;
        resolveLook(o, MaterialRef{}, road->mainTexture, Vec4(1.f), it);
        if (!road->paintMesh().indices.empty()) {
          // A full copy, made before push_back can move the items and leave `it` dangling. The
          // paint keeps the road's pose and static flag but drops its texture layer.
          DrawItem paint = it;
          paint.lods[0] = MeshLod{&road->paintMesh(), it.lods[0].key + 1};
          paint.layer = kNoTextureLayer;
          f.items.push_back(paint);
        }
      } else if (ti == t.camera) {
        f.cameras.push_back({o, world});
      } else if (ti == t.light) {
        f.lights.push_back({o, world});
      } else if (ti == t.particles) {
        f.particles.push_back({o, world});
      } else if (ti == t.shadow) {
        f.shadows.push_back({o, world});
      } else if (ti == t.probe) {
        f.probes.push_back({o, world});
      }
    }
    for (size_t i = 0; i < o->children().size(); ++i) visit(o->children()[i].get(), world);
  }
};

void RenderFrontEnd::gather(Engine& engine) {
  FrameDrawList& f = frame_;
  f.items.clear();
  f.cameras.clear();
  f.lights.clear();
  f.particles.clear();
  f.shadows.clear();
  f.probes.clear();
  alpha_ = engine.time().interpolation;
  GatherWalk g{*this, f};
  if (Scene* sc = engine.activeScene())
    for (size_t i = 0; i < sc->roots().size(); ++i) g.visit(sc->roots()[i].get(), Mat4(1.f));
  // Survivors are walked after the scene's own roots. This order settles later ties: cameras of
  // equal depth, or which directional light comes first.
  for (size_t i = 0; i < engine.survivors().size(); ++i) g.visit(engine.survivors()[i].get(), Mat4(1.f));
}

void RenderFrontEnd::computeBounds() {
  for (DrawItem& it : frame_.items) {
    const MeshLod& first = it.lods[0];
    // Bounds come from level 0 alone and serve every level, so a coarser mesh that sticks out of
    // the finest one could be culled too early.
    auto bit = meshBounds_.find(first.key);
    if (bit == meshBounds_.end()) {
      Vec3 lo(1e30f), hi(-1e30f);
      for (const Vec3& p : first.mesh->positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
      if (first.mesh->positions.empty()) lo = hi = Vec3(0.f);
      // A changed mesh arrives under a new key and its old entry is never looked up again, so the
      // cache is emptied once it passes 4096 entries. This has to come before the emplace, or
      // `bit` would be left invalid.
      if (meshBounds_.size() > 4096) meshBounds_.clear();
      bit = meshBounds_.emplace(first.key, std::make_pair(lo, hi)).first;
    }
    const Vec3 lo = bit->second.first, hi = bit->second.second;
    it.lo = Vec3(1e30f);
    it.hi = Vec3(-1e30f);
    // All eight corners are transformed, because a rotation can make any of them the extreme one.
    // The result encloses the mesh but may be loose: a unit cube turned 45 degrees about y spans
    // about 1.41 m in x and z.
    for (int c = 0; c < 8; ++c) {
      const Vec3 corner((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
      const Vec3 w = Vec3(it.world * Vec4(corner, 1.f));
      it.lo = glm::min(it.lo, w);
      it.hi = glm::max(it.hi, w);
    }
  }
}

void RenderFrontEnd::chooseViews(int width, int height) {
  FrameDrawList& f = frame_;
  // A height of zero gives a square aspect instead of a division by zero.
  const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.f;
  f.views.clear();
  Camera* mainCam = Camera::main();
  for (auto& pc : f.cameras) {
    Camera* c = pc.obj->getComponent<Camera>();
    if (!c || !c->enabled() || c->targetTexture) continue;
    ViewSetup v;
    const Vec3 pos(pc.world[3]);
    // The columns are normalised first because quat_cast expects a pure rotation; scale on the
    // camera or its parents would distort the result.
    const Quat rot = glm::normalize(glm::quat_cast(glm::mat3(glm::normalize(Vec3(pc.world[0])), glm::normalize(Vec3(pc.world[1])),
                                                             glm::normalize(Vec3(pc.world[2])))));
    v.view = c->hasViewOverride ? c->viewOverride : Camera::viewFromPose(pos, rot);
    v.projection = c->projectionMatrix(aspect);
    v.eye = eyeOf(*c, pc.world);
    f.views.push_back({c, v, c->depth});
  }
  // Cameras of equal depth keep the order of the walk. The front of this list is the view that
  // cull tests moving items against.
  stableSort(f.views, [](const DrawView& a, const DrawView& b) { return a.depth < b.depth; });
  // The cube faces of each probe asked to render.
  f.probeViews.clear();
  // One direction and one up vector per face, in the cube map order +x, -x, +y, -y, +z, -z.
  static const Vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  static const Vec3 ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
  for (auto& pp : f.probes) {
    auto* probe = pp.obj->getComponent<ReflectionProbe>();
    if (!probe || !probe->pending) continue;
    ProbeViews& pv = f.probeViews.emplace_back();
    pv.probe = probe;
    pv.size = std::clamp(probe->resolution, 16, 512);
    pv.intensity = probe->intensity;
    const Vec3 at(pp.world[3]);
    for (int face = 0; face < 6; ++face) {
      ViewSetup& v = pv.faces[static_cast<size_t>(face)];
      v.view = glm::lookAt(at, at + dirs[face], ups[face]);
      // Six square views of 90 degrees meet edge to edge and cover every direction once.
      v.projection = glm::perspective(glm::radians(90.f), 1.f, 0.1f, 500.f);
      v.eye = at;
      v.drawEffects = false;
      v.drawMirrors = false;
    }
  }
  // These defaults stand when the main camera has no view of its own, for instance when it draws
  // to a texture. Distances are then measured from the origin.
  f.eye = Vec3(0.f);
  f.camRight = Vec3(1, 0, 0);
  f.camUp = Vec3(0, 1, 0);
  for (auto& v : f.views)
    if (v.camera == mainCam) {
      f.eye = v.view.eye;
      // The first two columns of the inverted view matrix are the camera's right and up in world
      // space, which particles use to face it.
      const Mat4 iv = glm::inverse(v.view.view);
      f.camRight = Vec3(iv[0]);
      f.camUp = Vec3(iv[1]);
    }
}

void RenderFrontEnd::buildLighting() {
  FrameLighting& m = frame_.light;
  // Sky, fog and ambient: the skybox material wins where it names them.
  m.sky = SkyParams{};
  // Everything is first derived from the fog and ambient settings, so a missing or wrong skybox
  // material still gives a complete sky.
  m.sky.horizon = RenderSettings::fog;
  m.sky.top = RenderSettings::fog * Vec4(0.55f, 0.7f, 1.f, 1.f);
  m.sky.bottom = RenderSettings::fog * 0.8f;
  m.fogColor = Vec3(RenderSettings::fog);
  m.fogRange = Vec2(RenderSettings::fogNear, RenderSettings::fogFar);
  m.ambSky = Vec3(RenderSettings::ambient);
  m.ambGround = Vec3(RenderSettings::ambient) * 0.6f;
  const std::string& skyName = RenderSettings::skybox.name;
  if (!skyName.empty()) {
    const MaterialDef* md = materials_.material(skyName);
    if (!md || md->shader != "skybox") {
      if (reported_.insert("s:" + skyName).second) log_.error("RenderSettings.skybox: '" + skyName + "' is not a skybox material of materials.json");
    } else {
      // The whole sky is replaced, but fog and ambient change only where the material names them;
      // a negative fog start or end keeps the value from the settings.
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
  points_.clear();
  bool haveSun = false;
  for (auto& pl : frame_.lights) {
    const Light* l = pl.obj->getComponent<Light>();
    if (!l) continue;
    // A negative intensity counts as zero, so a light can't subtract from the scene.
    const Vec3 c = Vec3(l->color) * std::max(0.f, l->intensity);
    if (l->lightType == "point") {
      if (c.x + c.y + c.z <= 0.001f) continue;  // a lamp switched off costs nothing
      const Vec3 p(pl.world[3]);
      points_.push_back({glm::length(p - frame_.eye), p, c, std::max(0.1f, l->range)});
    } else if (!haveSun) {
      haveSun = true;
      // The light shines along its object's +z axis; w = 0 keeps the object's position out of the
      // direction.
      m.sunDir = glm::normalize(Vec3(pl.world * Vec4(0, 0, 1, 0)));
      // Tinted by the sky, so the skybox has to be settled before this loop.
      m.sunColor = c * Vec3(m.sky.light);
    }
  }
  std::sort(points_.begin(), points_.end(), [](const PointLight& a, const PointLight& b) { return a.d < b.d; });
  // The eight nearest lamps are kept. Slots past pointCount are not cleared and may hold an
  // earlier frame's values, so readers have to stop at the count.
  m.pointCount = static_cast<int>(std::min<size_t>(8, points_.size()));
  for (int i = 0; i < m.pointCount; ++i) {
    const PointLight& p = points_[static_cast<size_t>(i)];
    m.pointPos[i * 4 + 0] = p.p.x;
    m.pointPos[i * 4 + 1] = p.p.y;
    m.pointPos[i * 4 + 2] = p.p.z;
    m.pointPos[i * 4 + 3] = p.range;
    m.pointColor[i * 3 + 0] = p.c.x;
    m.pointColor[i * 3 + 1] = p.c.y;
    m.pointColor[i * 3 + 2] = p.c.z;
  }
}

// ---------------------------------------------------------------- 3. level of detail, culling, order

void RenderFrontEnd::chooseLods() {
  const Vec2 fog = frame_.light.fogRange;
  // Sixty percent of the way into the fog: a range of 50 to 150 gives 110.
  const float fogMiddle = fog.x + 0.6f * std::max(0.f, fog.y - fog.x);
  for (DrawItem& it : frame_.items) {
    it.lod = 0;
    it.culled = Culled::Visible;
    if (it.lodsByFog) {
      // Written afresh each frame from the current fog. The limits are part of the static batch's
      // hash, so a change of fog also rebuilds that batch when such an item is in it.
      it.lods[0].maxDistance = fog.x;
      it.lods[1].maxDistance = fogMiddle;
    }
    // A single level with no limit can't change or drop out, so its distance is never measured.
    if (it.lodCount <= 1 && std::isinf(it.lods[0].maxDistance)) continue;
    // Measured to the nearest point of the box, so a long object counts as near while the eye is
    // beside or inside it. With limits 40 and 120, a distance of 75 picks level 1; exactly 40
    // still picks level 0.
    const float d = distanceToBox(frame_.eye, it.lo, it.hi);
    while (it.lod < it.lodCount - 1 && d > it.lods[static_cast<size_t>(it.lod)].maxDistance) ++it.lod;
    // Static items stay in the batch at every level; each view leaves out what is too far for it.
    if (d > it.lods[static_cast<size_t>(it.lod)].maxDistance && !it.isStatic) it.culled = Culled::TooFar;
  }
}

void RenderFrontEnd::cull() {
  FrameDrawList& f = frame_;
  // Moving things outside the first camera's view are left out, unless another view (a
  // mirror, a probe, a second camera) may see them this frame.
  bool otherViews = f.views.size() != 1;
  for (auto& it : f.items) otherViews = otherViews || it.mirror;
  otherViews = otherViews || !f.probeViews.empty();
  const Frustum firstView = f.views.empty() ? Frustum{} : Frustum(f.views.front().view, f.light.fogRange);
  for (DrawItem& it : f.items) {
    // The first match wins, so a static item that is a mirror, see-through or reflective leaves
    // the static batch and is appended anew every frame.
    it.pass = it.mirror ? DrawPass::Mirror
              : it.transparent ? DrawPass::Transparent
              : it.reflect > 0.f ? DrawPass::Reflective
              : it.isStatic ? DrawPass::Static
                            : DrawPass::Moving;
    if (it.culled != Culled::Visible) continue;
    // Only the moving pass is tested here. Static pieces are tested later, view by view, in
    // orderStaticPieces.
    if (it.pass == DrawPass::Moving && !otherViews && !f.views.empty() && !firstView.sees(it.lo, it.hi)) it.culled = Culled::OutsideView;
  }
}

void RenderFrontEnd::sortPasses() {
  FrameDrawList& f = frame_;
  for (auto& o : f.order) o.clear();
  for (std::uint32_t i = 0; i < f.items.size(); ++i) {
    DrawItem& it = f.items[i];
    if (it.culled != Culled::Visible) continue;
    // Solid things by their nearest point (near ones hide far ones before those are shaded);
    // see-through ones by their origin.
    it.sortDepth = it.pass == DrawPass::Transparent ? glm::length(Vec3(it.world[3]) - f.eye) : distanceToBox(f.eye, it.lo, it.hi);
    // The lists hold positions in f.items, so items must not be added or reordered after this
    // point.
    f.order[static_cast<size_t>(it.pass)].push_back(i);
  }
  auto byDepth = [&](bool nearFirst) {
    return [&f, nearFirst](std::uint32_t a, std::uint32_t b) {
      return nearFirst ? f.items[a].sortDepth < f.items[b].sortDepth : f.items[a].sortDepth > f.items[b].sortDepth;
    };
  };
  auto& moving = f.order[static_cast<size_t>(DrawPass::Moving)];
  stableSort(moving, byDepth(true));
  auto& reflective = f.order[static_cast<size_t>(DrawPass::Reflective)];
  stableSort(reflective, byDepth(true));
  auto& trans = f.order[static_cast<size_t>(DrawPass::Transparent)];
  // Far to near, as blending needs what lies behind to be drawn already.
  stableSort(trans, byDepth(false));
  // Static items in the order of the static batch: those with a texture apart from those
  // without, each by 64 m square, then by their set of levels (views then draw the squares
  // nearest first, see orderStaticPieces).
  auto& statics = f.order[static_cast<size_t>(DrawPass::Static)];
  cells_.clear();
  levelSets_.clear();
  for (std::uint32_t i : statics) {
    const DrawItem& it = f.items[i];
    const Vec3 c = (it.lo + it.hi) * 0.5f;
    // The level count and then the limits, with unused slots left at zero so that equal sets
    // compare equal. A set's number is its place in levelSets_, in order of first appearance.
    std::array<float, kMaxLods + 1> set{};
    set[0] = static_cast<float>(it.lodCount);
    for (int k = 0; k < it.lodCount; ++k) set[static_cast<size_t>(k + 1)] = it.lods[static_cast<size_t>(k)].maxDistance;
    auto found = std::find(levelSets_.begin(), levelSets_.end(), set);
    if (found == levelSets_.end()) found = levelSets_.insert(levelSets_.end(), set);
    // floor rather than a plain cast, which would merge the squares on both sides of zero: a
    // centre at x = -10 falls in square -1, one at 10 in square 0 and one at 70 in square 1.
    cells_.push_back({it.layer != kNoTextureLayer ? 1 : 0, static_cast<int>(std::floor(c.x / 64.f)), static_cast<int>(std::floor(c.z / 64.f)),
                      static_cast<int>(found - levelSets_.begin()), i});
  }
  stableSort(cells_, [](const CellItem& a, const CellItem& b) {
    return std::tie(a.textured, a.x, a.z, a.levels) < std::tie(b.textured, b.x, b.z, b.levels);
  });
  // The pass list is rewritten in the sorted order, so `statics` and `cells_` agree entry by
  // entry.
  for (size_t k = 0; k < cells_.size(); ++k) statics[k] = cells_[k].item;
}

// ---------------------------------------------------------------- 4. batches

void RenderFrontEnd::buildBatches() {
  FrameDrawList& f = frame_;
  // --- the static batch: rebuilt only when the set of static items or their looks change
  std::uint64_t h = 1469598103934665603ull;
  size_t statics = 0;
  for (const DrawItem& it : f.items)
    if (it.pass == DrawPass::Static && it.culled == Culled::Visible) {
      // Distance never marks a static item as culled, and neither does the first camera's view, so
      // moving the camera alone doesn't change the hash.
      ++statics;
      for (int k = 0; k < it.lodCount; ++k) {
        const MeshLod& l = it.lods[static_cast<size_t>(k)];
        // The mesh's key stands in for its geometry, so an edited mesh is noticed only through a
        // new version number.
        hashMix(h, &l.key, sizeof l.key);
        hashMix(h, &l.maxDistance, sizeof l.maxDistance);
      }
      hashMix(h, glm::value_ptr(it.world), sizeof(Mat4));
      hashMix(h, glm::value_ptr(it.color), sizeof(Vec4));
      const int look[3] = {it.layer, it.unlit ? 1 : 0, static_cast<int>(it.reflect * 255.f)};
      hashMix(h, look, sizeof look);
    }
  hashMix(h, &statics, sizeof statics);
  f.staticChanged = h != staticHash_;
  // When nothing changed, the batch, its pieces and their index ranges all stay as an earlier
  // frame built them.
  if (f.staticChanged) {
    staticHash_ = h;
    ++staticRebuilds_;
    f.staticBatch.clear();
    f.staticPieces.clear();
    pieceSpans_.clear();
    // The pieces: runs of cells_ of one square and one set of levels.
    int levels = 0;
    // The sort put equal squares next to each other, so each piece is one unbroken run from i up
    // to but not including j.
    for (size_t i = 0; i < cells_.size();) {
      size_t j = i;
      while (j < cells_.size() && cells_[j].textured == cells_[i].textured && cells_[j].x == cells_[i].x && cells_[j].z == cells_[i].z &&
             cells_[j].levels == cells_[i].levels)
        ++j;
      // All items of a run share one set of levels, so the first can speak for the count and
      // limits of the whole piece.
      const DrawItem& first = f.items[cells_[i].item];
      StaticBatchPiece piece{Vec3(1e30f), Vec3(-1e30f), 0, 0};
      piece.textured = cells_[i].textured == 1;
      piece.levels = first.lodCount;
      for (int k = 0; k < first.lodCount; ++k) piece.maxDistance[static_cast<size_t>(k)] = first.lods[static_cast<size_t>(k)].maxDistance;
      for (size_t c = i; c < j; ++c) {
        piece.lo = glm::min(piece.lo, f.items[cells_[c].item].lo);
        piece.hi = glm::max(piece.hi, f.items[cells_[c].item].hi);
      }
      levels = std::max(levels, piece.levels);
      f.staticPieces.push_back(piece);
      pieceSpans_.push_back({i, j});
      i = j;
    }
    // Level by level, every piece that has it.
    for (int k = 0; k < levels; ++k)
      for (size_t p = 0; p < f.staticPieces.size(); ++p) {
        StaticBatchPiece& piece = f.staticPieces[p];
        if (k >= piece.levels) continue;
        IndexRange& r = piece.level[static_cast<size_t>(k)];
        r.first = static_cast<std::uint32_t>(f.staticBatch.idx.size());
        // Indices are laid out with level 0 of all pieces first, then level 1 of those that have
        // it, and so on. Neighbouring pieces seen at the same level are therefore adjacent in the
        // index buffer, which lets orderStaticPieces join them into one range.
        for (size_t c = pieceSpans_[p].first; c < pieceSpans_[p].second; ++c) appendItem(f.items[cells_[c].item], f.staticBatch, k);
        r.count = static_cast<std::uint32_t>(f.staticBatch.idx.size()) - r.first;
      }
    for (StaticBatchPiece& piece : f.staticPieces) {
      piece.first = piece.level[0].first;
      piece.count = piece.level[0].count;
    }
  }

  // --- moving solid geometry, reflective paint, mirrors, see-through geometry
  auto fill = [&](DrawPass p, Batch<LitVertex>& b) {
    b.clear();
    // Appended in the order sortPasses left, so drawing the batch from front to back of its
    // indices keeps the depth order.
    for (std::uint32_t i : f.inPass(p)) appendItem(f.items[i], b);
  };
  fill(DrawPass::Moving, f.moving);
  fill(DrawPass::Reflective, f.reflective);
  fill(DrawPass::Transparent, f.transparent);
  f.mirrors.clear();
  f.mirrorRanges.clear();
  for (std::uint32_t i : f.inPass(DrawPass::Mirror)) {
    const auto first = static_cast<std::uint32_t>(f.mirrors.idx.size());
    appendItem(f.items[i], f.mirrors);
    // Each mirror keeps a range of its own, along with its material, so it can be drawn
    // separately.
    f.mirrorRanges.push_back({{first, static_cast<std::uint32_t>(f.mirrors.idx.size()) - first}, f.items[i].mirror});
  }

  // --- effects: blob shadows (world quads), then particles facing the main camera
  Batch<EffectVertex>& fx = f.effects;
  fx.clear();
  for (auto& ps : f.shadows) {
    const BlobShadow* b = ps.obj->getComponent<BlobShadow>();
    if (!b) continue;
    // Lifted 3 cm above the given height so that the quad doesn't flicker against the ground it
    // lies on.
    const Vec3 c = Vec3(ps.world[3]) + Vec3(0, b->height + 0.03f, 0);
    Vec3 fwd = Vec3(ps.world[2]);
    // Only the heading counts: the shadow stays level when the object pitches or rolls. If its
    // forward axis points almost straight up or down, +z is used instead.
    fwd.y = 0.f;
    fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : Vec3(0, 0, 1);
    // Forward turned a quarter circle in the ground plane: (0, 0, 1) gives (1, 0, 0).
    const Vec3 right(fwd.z, 0.f, -fwd.x);
    quad(fx, c, right * (b->size.x * 0.5f), fwd * (b->size.y * 0.5f), Vec4(0.f, 0.f, 0.f, std::clamp(b->opacity, 0.f, 1.f)), EffectShape::Shadow);
  }
  f.shadowFx = {0, static_cast<std::uint32_t>(fx.idx.size())};
  const Vec3 eye = f.eye, camRight = f.camRight, camUp = f.camUp;
  auto emitQuads = [&](const ParticleSystem& p) {
    const EffectShape shape = effectShape(p.shape());
    for (const Particle& q : p.particles()) {
      // Full strength until the last quarter of the life, then down to zero: with a life of 4 s
      // and an age of 3.5 s the factor is 0.5. The minimum keeps a life of zero from dividing by
      // zero.
      const float fade = std::clamp((q.life - q.age) / std::max(0.001f, q.life * 0.25f), 0.f, 1.f);
      Vec4 col = q.color;
      col.w *= fade;
      if (shape == EffectShape::Streak) {
        const Vec3 along = glm::normalize(q.velocity) * 0.45f;
        // Perpendicular to both the motion and the line of sight, so the 0.9 m streak turns its
        // broad side to the eye. When it flies straight at the eye the cross product vanishes, and
        // the camera's right is used.
        Vec3 across = glm::cross(along, q.position - eye);
        across = glm::length(across) > 1e-5f ? glm::normalize(across) * q.size : camRight * q.size;
        quad(fx, q.position, across, along, col, shape);
      } else if (shape == EffectShape::Paper) {
        // The cosine swings between 1 and -1 and scales the quad's height, so the paper seems to
        // tumble without leaving the camera plane. Its colour dims to 75 percent when edge-on.
        const float flip = std::cos(q.age * q.spin + q.phase);
        const Vec3 ax = (camRight * std::cos(q.phase) + camUp * std::sin(q.phase)) * q.size;
        const Vec3 ay = (camUp * std::cos(q.phase) - camRight * std::sin(q.phase)) * (q.size * 0.6f * flip);
        col.x *= 0.75f + 0.25f * std::abs(flip);
        col.y *= 0.75f + 0.25f * std::abs(flip);
        col.z *= 0.75f + 0.25f * std::abs(flip);
        quad(fx, q.position, ax, ay, col, shape);
      } else {
        quad(fx, q.position, camRight * q.size, camUp * q.size, col, shape);
      }
    }
  };
  // Blended systems first, additive ones second, so each kind fills a single index range and can
  // be drawn under one blend state.
  for (int additive = 0; additive < 2; ++additive) {
    const auto first = static_cast<std::uint32_t>(fx.idx.size());
    for (auto& pp : f.particles)
      if (auto* p = pp.obj->getComponent<ParticleSystem>(); p && p->additive() == (additive == 1)) emitQuads(*p);
    (additive ? f.additiveFx : f.alphaFx) = {first, static_cast<std::uint32_t>(fx.idx.size()) - first};
  }
}

// Lists the static batch's index ranges for one view, nearest first. A negative `textured` takes
// all pieces, 1 only those with a texture, and 0 only those without.
void RenderFrontEnd::orderStaticPieces(const ViewSetup& view, std::vector<IndexRange>& out, int textured) {
  out.clear();
  const Frustum fr(view, frame_.light.fogRange);
  const Vec3 eye = view.eye;
  seen_.clear();
  for (std::uint32_t i = 0; i < frame_.staticPieces.size(); ++i) {
    const StaticBatchPiece& c = frame_.staticPieces[i];
    if ((textured < 0 || c.textured == (textured == 1)) && fr.sees(c.lo, c.hi)) seen_.push_back({distanceToBox(eye, c.lo, c.hi), i});
  }
  stableSort(seen_, [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [d, i] : seen_) {
    const StaticBatchPiece& c = frame_.staticPieces[i];
    // The level is chosen from this view's own eye, so a mirror or second camera may draw a piece
    // at another level than the main view. A negative result means the piece is too far away to
    // draw.
    const int k = c.levelAt(d);
    if (k < 0) continue;
    const IndexRange& r = c.level[static_cast<size_t>(k)];
    if (r.count == 0) continue;
    // Only a range that starts right where the last one ends is joined, which leaves the order
    // unchanged: indices 0 to 299 followed by 120 more from 300 become one range of 420.
    if (!out.empty() && out.back().first + out.back().count == r.first)
      out.back().count += r.count;
    else
      out.push_back(r);
  }
}

}  // namespace patrol
