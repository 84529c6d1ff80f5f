// The physics world's static colliders: boxes, huge boxes and meshes as triangle meshes in
// world space, made when first stepped and again when moved or edited.
#include "platform/physics/PhysicsWorld_Impl.h"

#include <thread>
#include <vector>

namespace patrol {

using namespace physics_world;

namespace {

// World scale of an object (lengths of its matrix columns).
Vec3 worldScale(const GameObject& o) {
  // A mirrored axis comes out as a positive length here, so the result gives sizes only and can't
  // rebuild the matrix.
  const Mat4 m = o.localToWorld();
  return Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
}

// Splits a triangle until no edge is longer than maxEdge metres.
void addSplit(btTriangleMesh& mesh, const Vec3& a, const Vec3& b, const Vec3& c, float maxEdge, int depth = 0) {
  const float ab = glm::length(b - a), bc = glm::length(c - b), ca = glm::length(a - c);
  const float longest = std::max(ab, std::max(bc, ca));
  // Halving the longest edge each time turns a 40 m edge into 20 m and then 10 m under a 16 m
  // limit. The depth limit caps one input triangle at 4096 pieces, so a truly enormous one can
  // keep edges above maxEdge.
  if (longest <= maxEdge || depth >= 12) {
    // The cross product's length is twice the area, so slivers and collapsed triangles are dropped
    // here. The false tells Bullet not to search for equal vertices to share.
    if (glm::length(glm::cross(b - a, c - a)) > 1e-8f) mesh.addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z), btVector3(c.x, c.y, c.z), false);
    return;
  }
  if (longest == ab) {
    const Vec3 m = (a + b) * 0.5f;
    // Both halves keep the winding of the parent. An edge is cut only at its own midpoint, so two
    // triangles sharing a long edge cut it at the same points and no gap opens between them.
    addSplit(mesh, a, m, c, maxEdge, depth + 1);
    addSplit(mesh, m, b, c, maxEdge, depth + 1);
  } else if (longest == bc) {
    const Vec3 m = (b + c) * 0.5f;
    addSplit(mesh, a, b, m, maxEdge, depth + 1);
    addSplit(mesh, a, m, c, maxEdge, depth + 1);
  } else {
    const Vec3 m = (c + a) * 0.5f;
    addSplit(mesh, a, b, m, maxEdge, depth + 1);
    addSplit(mesh, m, b, c, maxEdge, depth + 1);
  }
}

}  // namespace

const MeshSource* PhysicsWorld::Impl::ColliderEntry::meshSource() {
  // The Ref tells whether the component still exists, which the raw pointer can't. Finding nothing
  // is not remembered, so an object without a source is searched again on each call.
  if (source && sourceRef) return source;
  source = nullptr;
  sourceRef.reset();
  for (auto& comp : c->gameObject()->components())
    if (auto* m = dynamic_cast<const MeshSource*>(comp.get()); m && comp->isAlive()) {
      source = m;
      sourceRef.reset(comp.get());
      break;
    }
  return source;
}

void PhysicsWorld::Impl::buildStatic(ColliderEntry& c) {
  if (makeStaticShape(c, nullptr)) addStatic(c);
}

// True means the mesh or shape and staticTransform are ready for addStatic. With `trees` given, a
// triangle mesh still has no shape then: buildTrees must run first. False covers both nothing to
// do and a logged failure.
bool PhysicsWorld::Impl::makeStaticShape(ColliderEntry& c, std::vector<ColliderEntry*>* trees) {
  if (c.object || c.c->isTrigger || c.owner) return false;
  GameObject* o = c.c->gameObject();
  c.pos = o->position();
  c.rot = o->rotation();
  c.poseFrom = o->worldVersion();
  btTransform t;
  t.setIdentity();
  auto* box = dynamic_cast<BoxCollider*>(c.c);
  // Negative sizes count as positive, and a flat box keeps 5 mm on each side of its centre: size
  // (10, 0, 10) at scale 1 gives half extents (5, 0.005, 5).
  const Vec3 half = box ? glm::max(glm::abs(box->size * worldScale(*o)) * 0.5f, Vec3(0.005f)) : Vec3(0.f);
  if (box && std::max(half.x, std::max(half.y, half.z)) > 100.f) {
    // A huge box (a floor) as a box shape makes wheel rays miss in single precision: its
    // faces become triangles of at most 16 m instead.
    const Mat4 m = o->localToWorld();
    c.mesh = std::make_unique<btTriangleMesh>(true, false);
    // Bits 0, 1 and 2 of the corner number pick the +x, +y and +z side, so corner 5 is (+x, -y,
    // +z). The vertices come out in world space, which is why t stays the identity.
    auto corner = [&](int i) {
      const Vec3 u((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
      return Vec3(m * Vec4(box->center + u * box->size, 1.f));
    };
    // The local +y, -y, +z, -z, +x and -x faces, each listed round its edge so that the two
    // triangles below meet on the diagonal from the first to the third corner.
    const int faces[6][4] = {{2, 3, 7, 6}, {0, 4, 5, 1}, {4, 6, 7, 5}, {0, 1, 3, 2}, {1, 5, 7, 3}, {0, 2, 6, 4}};
    for (const auto& f : faces) {
      addSplit(*c.mesh, corner(f[0]), corner(f[1]), corner(f[2]), 16.f);
      addSplit(*c.mesh, corner(f[0]), corner(f[2]), corner(f[3]), 16.f);
    }
    if (trees)
      trees->push_back(&c);
    else
      c.shape = std::make_unique<btBvhTriangleMeshShape>(c.mesh.get(), true);
  } else if (box) {
    c.shape = std::make_unique<btBoxShape>(bt(half));
    t.setRotation(bt(c.rot));
    t.setOrigin(bt(Vec3(o->localToWorld() * Vec4(box->center, 1.f))));
  } else {
    const MeshSource* src = c.meshSource();
    const std::vector<Vec3>* tris = src ? &src->triangles() : nullptr;
    if (!tris || tris->size() < 3) {
      Engine::get().log().error("MeshCollider on '" + o->path() + "': no triangles (needs a RoadMesh or a MeshRenderer on the same object)");
      return false;
    }
    c.version = src->meshVersion();
    // World-space vertices: static ground never moves.
    const Mat4 m = o->localToWorld();
    // 32-bit indices, since splitting can push a mesh past what 16 bits can count, and three
    // floats per vertex.
    c.mesh = std::make_unique<btTriangleMesh>(true, false);
    for (size_t i = 0; i + 2 < tris->size(); i += 3)
      addSplit(*c.mesh, Vec3(m * Vec4((*tris)[i], 1.f)), Vec3(m * Vec4((*tris)[i + 1], 1.f)), Vec3(m * Vec4((*tris)[i + 2], 1.f)), 16.f);
    if (c.mesh->getNumTriangles() == 0) {
      Engine::get().log().error("MeshCollider on '" + o->path() + "': every triangle is degenerate");
      c.mesh.reset();
      return false;
    }
    if (trees)
      trees->push_back(&c);
    else
      c.shape = std::make_unique<btBvhTriangleMeshShape>(c.mesh.get(), true);
  }
  c.staticTransform = t;
  return true;
}

void PhysicsWorld::Impl::buildTrees(const std::vector<ColliderEntry*>& meshes) {
  auto build = [](ColliderEntry* c) { c->shape = std::make_unique<btBvhTriangleMeshShape>(c->mesh.get(), true); };
  std::vector<std::thread> workers;
  // Each worker writes only its own entry's shape, so an entry must not be listed twice. The first
  // mesh is left for the calling thread, which builds it while the workers run.
  for (size_t i = 1; i < meshes.size(); ++i) {
    if (meshes[i]->mesh->getNumTriangles() < 4000)
      build(meshes[i]);  // a small tree costs less than a thread
    else
      workers.emplace_back(build, meshes[i]);
  }
  if (!meshes.empty()) build(meshes[0]);
  for (std::thread& w : workers) w.join();
}

void PhysicsWorld::Impl::addStatic(ColliderEntry& c) {
  const btTransform& t = c.staticTransform;
  ++staticsVersion;
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.shape.get());
  c.object->setWorldTransform(t);
  c.object->setFriction(0.9f);
  c.object->setUserIndex2(0);  // no body: an empty handle
  c.object->setActivationState(ISLAND_SLEEPING);  // never moves: see makeWorld
  // Statics collide with every group but their own, so Bullet makes no pairs between two pieces of
  // ground.
  world->addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter,
                            btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

void PhysicsWorld::Impl::dropStatic(ColliderEntry& c) {
  // The object leaves the world before it is freed, and then shape and mesh go in that order,
  // because each one points into the next.
  if (c.object && world) world->removeCollisionObject(c.object.get());
  if (c.object) ++staticsVersion;
  c.object.reset();
  c.shape.reset();
  c.mesh.reset();
}

}  // namespace patrol
