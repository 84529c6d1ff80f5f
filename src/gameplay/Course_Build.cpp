// The geometry a course builds the first time it becomes active. Everything is derived
// from the course's own data, so the scene file stays small:
//   Road1..N     the asphalt ribbon of each road piece (RoadMesh) with a triangle collider
//   Barriers     concrete barriers along both edges (one mesh); none along an open edge over
//                water, none over a jump's gap
//   BarrierSolid their triangle collider, of the same blocks without the bevels (not drawn:
//                where two bevelled blocks meet, a car scraping along caught the joint)
//   Solids       box colliders for barricades and parked cars (their crash zones are the
//                authored trigger objects)
//   Scenery, Stripes, Checker, Water, Glow, Pools
//                merged meshes for everything else the player sees: street furniture, blocks,
//                trees, arches, the obstacles' looks, water, lamps. Skipped headless, where
//                nothing is drawn.
// Scenery is placed with a generator seeded by the mode and level, never the game's random
// source, so building a course changes nothing in the game's own random draws.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "gameplay/Course.h"
#include "gameplay/CourseLook.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/render/Mesh.h"
#include "platform/render/RoadMesh.h"
#include "platform/render/Scene3D.h"

namespace patrol {

namespace {

constexpr float kKerb = 0.8f;          // RoadMesh kerb width, metres
constexpr float kBarrierWidth = 0.5f;  // concrete barrier, metres
constexpr float kBarrierHeight = 0.9f;

using courseLook::Dice;
using courseLook::MeshBuilder;
using courseLook::Palette;
using courseLook::yawQuat;

// One static mesh object, or for a builder cut into cells an object holding one child per cell
// ("Scenery 3,-2": the square's indices along X and Z).
GameObject* meshObject(GameObject* parent, const char* name, MeshBuilder& mb, const char* texture, bool unlit, bool collider,
                       const Vec4& color = Vec4(1.f)) {
  if (mb.empty()) return nullptr;
  GameObject* o = Engine::get().createObject(name, parent);
  auto show = [&](GameObject* at, std::shared_ptr<MeshData> mesh, const MeshBuilder::Square* square = nullptr) {
    auto* r = at->addComponent<MeshRenderer>();
    r->isStatic = true;
    r->castShadow = false;
    r->unlit = unlit;
    r->color = color;
    if (texture) r->mainTexture.name = texture;
    r->setMesh(std::move(mesh));
    if (square) r->setFogLods(square->lods[1], square->lods[2]);
    if (collider) at->addComponent<MeshCollider>();
  };
  if (mb.cell <= 0.f) {
    show(o, mb.data);
    return o;
  }
  for (auto& [square, sq] : mb.cells)
    show(Engine::get().createObject(std::string(name) + " " + std::to_string(square.first) + "," + std::to_string(square.second), o), sq.lods[0],
         mb.lods ? &sq : nullptr);
  return o;
}

GameObject* solidBox(GameObject* parent, const std::string& name, const Vec3& centre, float yaw, const Vec3& size) {
  GameObject* o = Engine::get().createObject(name, parent);
  o->setPosition(centre);
  o->setRotation(yawQuat(yaw));
  auto* b = o->addComponent<BoxCollider>();
  b->size = size;
  return o;
}

}  // namespace

// ------------------------------------------------------------------ the build

void Course::build() {
  if (built_) return;
  built_ = true;
  GameObject* self = gameObject();
  const bool drawn = !Engine::get().headless;
  const Palette pal = courseLook::paletteFor(theme);
  const float half = width * 0.5f;
  const float barrierLat = half + kKerb + kBarrierWidth * 0.5f;
  Dice dice(static_cast<std::uint32_t>(mode * 100 + level));

  // Where the open-edge drops are: no barrier on that side there.
  auto dropAt = [&](float s, int side) {
    for (const CourseFeature& f : features)
      if (f.kind == "drop" && f.side == side && s >= f.s0 - 1.f && s <= f.s1 + 1.f) return true;
    return false;
  };

  // --- road pieces: a ribbon each, a control point every 6 m (the ribbon smooths between them)
  std::vector<Vec2> pieces = sections.items;
  if (pieces.empty()) pieces.push_back(Vec2(0.f, length()));
  for (size_t k = 0; k < pieces.size(); ++k) {
    const float a = std::max(0.f, pieces[k].x), b = std::min(length(), pieces[k].y);
    if (b - a < 1.f) continue;
    GameObject* o = Engine::get().createObject("Road" + std::to_string(k + 1), self);
    auto* road = o->addComponent<RoadMesh>();
    std::vector<Vec3> pts;
    const int n = std::max(1, static_cast<int>(std::ceil((b - a) / 6.f)));
    for (int i = 0; i <= n; ++i) pts.push_back(centreAt(a + (b - a) * static_cast<float>(i) / static_cast<float>(n)));
    road->points = std::move(pts);
    road->width = width;
    road->lanes = width >= 13.f ? 3 : 2;
    road->kerbWidth = kKerb;
    road->segmentLength = 2.f;
    o->addComponent<MeshCollider>();
  }

  // --- barriers: runs of near-straight 2 m steps merged into long blocks
  MeshBuilder barrierSolid, stripes, checker, water;
  // What stands along the whole course is cut into squares of ground (see MeshBuilder).
  // Each square also in two simpler levels, which the renderer switches to inside the fog.
  MeshBuilder barriers(courseLook::kSceneryCell, true), scenery(courseLook::kSceneryCell, true), glow(courseLook::kSceneryCell, true),
      pools(courseLook::kSceneryCell, true);
  for (const Vec2& piece : pieces) {
    const float a = std::max(0.f, piece.x), b = std::min(length(), piece.y);
    for (int side : {-1, 1}) {
      float runStart = -1.f;
      Vec3 startDir(0.f);
      auto flush = [&](float endS) {
        if (runStart < 0.f || endS - runStart < 0.5f) return;
        const Vec3 p0 = worldAt(runStart, side * barrierLat), p1 = worldAt(endS, side * barrierLat);
        const Vec3 d = glm::normalize(p1 - p0);
        if (drawn) barriers.beam(p0 - d * 0.15f, p1 + d * 0.15f, kBarrierWidth, kBarrierHeight, pal.barrier, "bevelbox");
        barrierSolid.beam(p0 - d * 0.15f, p1 + d * 0.15f, kBarrierWidth, kBarrierHeight, pal.barrier, "box");
        // a red and white band along the top every 4 m
        const float len = glm::length(p1 - p0);
        for (float u = 0.f; u < len; u += 4.f) {
          const Vec3 q0 = p0 + d * u, q1 = p0 + d * std::min(len, u + 2.f);
          if (drawn) scenery.beam(q0 + Vec3(0, kBarrierHeight - 0.05f, 0), q1 + Vec3(0, kBarrierHeight - 0.05f, 0),
                                  kBarrierWidth + 0.04f, 0.12f, Vec4(0.85f, 0.1f, 0.08f, 1));
        }
      };
      for (float s = a; s <= b + 1e-3f; s += 2.f) {
        const float sc = std::min(s, b);
        if (dropAt(sc, side)) {
          flush(sc);
          runStart = -1.f;
          continue;
        }
        if (runStart < 0.f) {
          runStart = sc;
          startDir = glm::normalize(worldAt(std::min(b, sc + 2.f), 0) - worldAt(sc, 0));
          continue;
        }
        const Vec3 dir = glm::normalize(worldAt(std::min(b, sc + 2.f), 0) - worldAt(sc, 0));
        if (glm::dot(dir, startDir) < 0.99985f || sc - runStart >= 16.f) {
          flush(sc);
          runStart = sc;
          startDir = dir;
        }
      }
      flush(b);
    }
  }
  if (drawn) meshObject(self, "Barriers", barriers, nullptr, false, false);
  if (GameObject* solid = meshObject(self, "BarrierSolid", barrierSolid, nullptr, false, true))
    solid->getComponent<MeshRenderer>()->setEnabled(false);

  // --- solid obstacles (colliders always; their looks only when drawn)
  int solidCount = 0;
  for (const CourseFeature& f : features) {
    const float yaw = yawAt(f.s);
    if (f.kind == "barricade") {
      solidBox(self, "Solid" + std::to_string(++solidCount), worldAt(f.s, f.lat, 0.55f), yaw, Vec3(f.w, 1.1f, 0.8f));
      if (drawn) courseLook::barricade(stripes, glow, scenery, worldAt(f.s, f.lat), yaw, f.w);
    } else if (f.kind == "parked") {
      solidBox(self, "Solid" + std::to_string(++solidCount), worldAt(f.s, f.lat, 0.75f), yaw, Vec3(2.0f, 1.5f, 4.5f));
      if (drawn) courseLook::car(scenery, glow, worldAt(f.s, f.lat), yawQuat(yaw), static_cast<int>(f.s) % 7);
    }
  }
  if (!drawn) return;

  // --- everything else only shows
  for (const CourseFeature& f : features) {
    const float yaw = yawAt(f.s);
    if (f.kind == "checkpoint") {
      courseLook::checkpointArch(scenery, glow, worldAt(f.s, 0), yaw, width + 2 * kKerb + 1.6f);
    } else if (f.kind == "finish") {
      courseLook::finishArch(scenery, checker, glow, worldAt(f.s, 0), yaw, width + 2 * kKerb + 1.6f);
    } else if (f.kind == "drop") {
      for (float s = f.s0; s <= f.s1; s += 4.f) {
        const Vec3 p = worldAt(s, f.side * (half + kKerb + 0.3f));
        stripes.add("cylinder", p + Vec3(0, 0.6f, 0), Quat(1, 0, 0, 0), Vec3(0.22f, 1.2f, 0.22f), Vec4(1));
      }
      const float mid = (f.s0 + f.s1) * 0.5f;
      const Vec3 c = worldAt(mid, f.side * (half + kKerb + 16.f));
      water.add("plane", Vec3(c.x, -0.22f, c.z), yawQuat(yawAt(mid)), Vec3(30.f, 1, f.s1 - f.s0 + 8.f), Vec4(1));
      // a low wall of rock holding the water from the grass
      courseLook::shore(scenery, *this, f.s0 - 4.f, f.s1 + 4.f, f.side, half + kKerb + 31.f);
    } else if (f.kind == "jump") {
      const float mid = (f.s0 + f.s1) * 0.5f;
      const Vec3 c = worldAt(mid, 0);
      const float base = centreAt(f.s0 - 60.f).y;
      water.add("plane", Vec3(c.x, base - 0.22f, c.z), yawQuat(yawAt(mid)), Vec3(width + 30.f, 1, f.s1 - f.s0 + 2.f), Vec4(1));
      // hazard stripes on the lip and on the face of the landing deck
      const float yaw = yawAt(f.s0);
      const Vec3 lip = worldAt(f.s0 - 0.6f, 0, 0.03f);
      stripes.add("box", lip, yawQuat(yaw), Vec3(width, 0.04f, 1.2f), Vec4(1));
      const Vec3 face = worldAt(f.s1, 0);
      const float top = face.y;
      stripes.add("box", Vec3(face.x, (top + base) * 0.5f - 0.3f, face.z), yawQuat(yaw),
                  Vec3(width + 2 * kKerb + 1.f, top - base + 0.6f, 0.3f), Vec4(1));
      courseLook::sign(scenery, glow, worldAt(f.s0 - 70.f, half + kKerb + 2.2f), yawAt(f.s0 - 70.f), Vec4(1.f, 0.8f, 0.1f, 1), 0);
    }
  }
  courseLook::embankments(scenery, *this, pieces, half + kKerb + 1.f);
  courseLook::furniture(scenery, glow, pools, *this, pal, dice, half + kKerb);

  meshObject(self, "Scenery", scenery, nullptr, false, false);
  meshObject(self, "Stripes", stripes, "stripes", false, false);
  meshObject(self, "Checker", checker, "checker", false, false);
  if (GameObject* w = meshObject(self, "Water", water, nullptr, false, false))
    w->getComponent<MeshRenderer>()->color = Vec4(0.2f, 0.42f, 0.7f, 1.f);
  meshObject(self, "Glow", glow, nullptr, true, false);
  meshObject(self, "Pools", pools, nullptr, true, false, Vec4(1.f, 0.88f, 0.55f, 0.12f));
}

}  // namespace patrol
