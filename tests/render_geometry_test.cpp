// Meshes the renderer draws and physics collides with: the built-in primitives are closed and
// face outwards inside the unit cube; a road ribbon follows its points, has the asked width,
// offers drivable triangles in local space and rebuilds when its fields change.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/engine/Engine.h"
#include "platform/render/Mesh.h"
#include "platform/engine/MeshSource.h"
#include "platform/render/RoadMesh.h"
#include "platform/render/Scene3D.h"

using namespace patrol;

TEST(Primitives, EveryBuiltInMeshFitsTheUnitCubeAndFacesOutwards) {
  for (const std::string& name : builtinMeshNames()) {
    auto m = builtinMesh(name);
    ASSERT_TRUE(m) << name;
    ASSERT_GT(m->triangleCount(), 0u) << name;
    Vec3 lo(1e9f), hi(-1e9f), centre(0.f);
    for (auto& p : m->positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
      centre += p;
    }
    centre /= static_cast<float>(m->positions.size());
    EXPECT_GE(lo.x, -0.5001f) << name;
    EXPECT_LE(hi.y, 0.5001f) << name;
    EXPECT_NEAR(std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}), 1.f, 1e-3f) << name;
    if (name == "plane" || name == "quad" || name == "ring") continue;  // open or not star-shaped
    // Closed convex-ish solids: every face looks away from the middle.
    int inward = 0;
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
      const Vec3 a = m->positions[m->indices[i]], b = m->positions[m->indices[i + 1]], c = m->positions[m->indices[i + 2]];
      const Vec3 n = glm::cross(b - a, c - a);
      if (glm::dot(n, (a + b + c) / 3.f - centre) < 0.f) ++inward;
    }
    EXPECT_EQ(inward, 0) << name;
  }
  EXPECT_EQ(builtinMesh("no such mesh"), nullptr);
}

TEST(Road, FollowsItsPointsWithTheAskedWidthInLocalSpace) {
  Engine engine;
  GameObject* o = engine.createObject("Road");
  o->setLocalPosition(Vec3(100, 5, 100));  // the object's place is not in the mesh
  auto* road = o->addComponent<RoadMesh>();
  road->points = {Vec3(0, 0, 0), Vec3(0, 0, 100)};
  road->width = 8;
  road->kerbWidth = 0.5f;
  EXPECT_NEAR(road->length(), 100.f, 0.5f);
  const RoadFrame mid = road->frameAt(50.f);
  EXPECT_NEAR(mid.position.z, 50.f, 0.01f);
  EXPECT_NEAR(mid.forward.z, 1.f, 1e-4f);
  EXPECT_NEAR(mid.right.x, 1.f, 1e-4f);  // +X is right when running along +Z
  EXPECT_NEAR(road->frameAt(-5.f).position.z, 0.f, 0.01f);  // clamped at the ends
  const std::vector<Vec3>& tris = road->triangles();
  ASSERT_FALSE(tris.empty());
  ASSERT_EQ(tris.size() % 3, 0u);
  float minX = 1e9f, maxX = -1e9f, topY = -1e9f;
  for (auto& p : tris) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    topY = std::max(topY, p.y);
  }
  EXPECT_NEAR(minX, -4.5f, 1e-3f);  // half the width plus the kerb
  EXPECT_NEAR(maxX, 4.5f, 1e-3f);
  EXPECT_NEAR(topY, road->kerbHeight, 1e-4f);
  // The drivable surface faces up.
  int up = 0;
  for (size_t i = 0; i < tris.size(); i += 3)
    if (glm::cross(tris[i + 1] - tris[i], tris[i + 2] - tris[i]).y > 0.f) ++up;
  EXPECT_GT(up, 0);
  MeshSource* src = o->getComponent<MeshSource>();
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(&src->triangles(), &tris);
}

TEST(Road, RebuildsWhenItsFieldsChangeAndSurvivesOddPoints) {
  Engine engine;
  auto* road = engine.createObject("Road")->addComponent<RoadMesh>();
  road->points = {Vec3(0, 0, 0), Vec3(0, 0, 40), Vec3(30, 3, 80)};
  const auto v1 = road->meshVersion();
  const float len1 = road->length();
  EXPECT_GT(len1, 80.f);
  EXPECT_EQ(road->meshVersion(), v1);  // asking again builds nothing
  road->points.push_back(Vec3(60, 0, 120));
  EXPECT_GT(road->meshVersion(), v1);
  EXPECT_GT(road->length(), len1 + 40.f);
  // Heights follow the points.
  EXPECT_NEAR(road->frameAt(road->length()).position.y, 0.f, 0.05f);

  struct Case {
    std::vector<Vec3> points;
    bool closed;
    const char* what;
  };
  const Case odd[] = {
      {{}, false, "no points"},
      {{Vec3(1, 2, 3)}, false, "one point"},
      {{Vec3(0), Vec3(0), Vec3(0)}, false, "all in one place"},
      {{Vec3(0), Vec3(0, 50, 0)}, false, "straight up"},
      {{Vec3(0), Vec3(50, 0, 0), Vec3(50, 0, 50), Vec3(0, 0, 50)}, true, "a closed loop"},
  };
  for (const Case& c : odd) {
    road->points = c.points;
    road->closed = c.closed;
    (void)road->triangles();
    const float len = road->length();
    EXPECT_TRUE(std::isfinite(len)) << c.what;
    for (auto& p : road->mesh().positions) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.what;
  }
  EXPECT_NEAR(road->length(), 200.f, 15.f);  // round the four corners, through each
  EXPECT_NEAR(road->frameAt(road->length() + 10.f).distance, 10.f, 0.5f);  // wraps
}

TEST(MeshRendererSource, OffersItsPrimitiveAndACodeBuiltMesh) {
  Engine engine;
  GameObject* o = engine.createObject("Ramp");
  auto* mr = o->addComponent<MeshRenderer>();
  mr->mesh = "ramp";
  MeshSource* src = o->getComponent<MeshSource>();
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(src->triangles().size(), builtinMesh("ramp")->indices.size());
  const auto v = src->meshVersion();
  auto custom = std::make_shared<MeshData>();
  custom->flatTriangle(Vec3(0), Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0));
  mr->setMesh(custom);
  EXPECT_GT(src->meshVersion(), v);
  EXPECT_EQ(src->triangles().size(), 3u);
}

// Caches of geometry (the renderer's bounds and static batch, the physics world's meshes) key
// on mesh versions, so a version names one geometry for the life of the process: a road or a
// code-built mesh of a reloaded scene, even one allocated where a freed one was, never shares
// a version with anything built before it, and renderers of one primitive share its version.
TEST(MeshVersions, AreNeverHandedOutTwiceAcrossObjectsAndScenes) {
  std::set<std::uint64_t> seen;
  for (int load = 0; load < 4; ++load) {
    Engine engine;
    GameObject* o = engine.createObject("Road");
    auto* road = o->addComponent<RoadMesh>();
    road->points = {Vec3(0, 0, 0), Vec3(0, 0, 40 + 10.f * load)};
    EXPECT_TRUE(seen.insert(road->meshVersion()).second) << "load " << load;
    auto* mr = engine.createObject("Sign")->addComponent<MeshRenderer>();
    mr->setMesh(std::make_shared<MeshData>(*builtinMesh("quad")));
    EXPECT_TRUE(seen.insert(mr->meshVersion()).second) << "load " << load;
  }
  Engine engine;
  auto* a = engine.createObject("A")->addComponent<MeshRenderer>();
  auto* b = engine.createObject("B")->addComponent<MeshRenderer>();
  a->mesh = b->mesh = "cone";
  EXPECT_EQ(a->meshVersion(), b->meshVersion());
  EXPECT_EQ(seen.count(a->meshVersion()), 0u);
  b->mesh = "sphere";
  EXPECT_NE(a->meshVersion(), b->meshVersion());
  EXPECT_EQ(b->triangles().size(), builtinMesh("sphere")->indices.size());  // follows the new primitive
}
