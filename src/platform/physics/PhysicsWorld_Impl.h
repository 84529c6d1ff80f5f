#pragma once
// Inside the physics world on Bullet: the state behind PhysicsWorld and the helpers its units
// share. Only the world's own units include this:
//   PhysicsWorld.cpp           the system: install, registration, queries, the fixed step
//   PhysicsWorld_Bodies.cpp    ownership, compound shapes, Bullet bodies, sync in and out, impacts
//   PhysicsWorld_Statics.cpp   static colliders: boxes and triangle meshes
//   PhysicsWorld_Triggers.cpp  trigger zones: world boxes, the broad phase, overlaps, dispatch
#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/MeshSource.h"

namespace patrol {
namespace physics_world {

inline btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 vec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// Bit-for-bit equality (a pose moved by hand to the same numbers is not a move).
inline std::uint32_t bitsOf(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
inline bool sameBits(const Vec3& a, const Vec3& b) { return bitsOf(a.x) == bitsOf(b.x) && bitsOf(a.y) == bitsOf(b.y) && bitsOf(a.z) == bitsOf(b.z); }
inline bool sameBits(const Quat& a, const Quat& b) { return bitsOf(a.w) == bitsOf(b.w) && sameBits(Vec3(a.x, a.y, a.z), Vec3(b.x, b.y, b.z)); }
inline bool samePose(const Vec3& a, const Quat& qa, const Vec3& b, const Quat& qb) { return sameBits(a, b) && sameBits(qa, qb); }

// An oriented box in world space.
struct Obb {
  Vec3 c{0.f};
  Vec3 axis[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
  Vec3 half{0.5f};
  float radius = 0.f;  // of the sphere round it, for a quick miss
};

// Wheel rays that ignore their own chassis and anything that does not collide.
//
// A wheel's ray is short and moves a little each step, but Bullet walks the whole triangle
// tree of every static mesh it crosses (the course's road and barriers) from the root for
// each one. The rays keep, for each such mesh, the tree's leaves near the last rays (a box a
// few metres round them, in the tree's own quantised units, leaves in the tree's order); a ray
// inside a kept box tests only those leaves, with the same box and ray tests the walk applies
// to a leaf and the library's own triangle test, in the same order, so the hit is the one
// the full walk finds, to the bit. The kept leaves go whenever a static collider is added or
// dropped (`staticsVersion`).
class VehicleRays : public btVehicleRaycaster {
 public:
  VehicleRays(btDynamicsWorld* w, btRigidBody* chassis, const std::uint64_t* staticsVersion)
      : world_(w), chassis_(chassis), staticsVersion_(staticsVersion) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

  struct Leaf {
    unsigned short qmin[3], qmax[3];
    int part, triangle;
    btVector3 v[3];
  };
  struct Near {
    const btCollisionObject* object = nullptr;
    unsigned short qmin[3] = {0, 0, 0}, qmax[3] = {0, 0, 0};  // the box the leaves were gathered in
    std::vector<Leaf> leaves;
    std::uint64_t used = 0;
  };
  // The narrow phase of one static triangle mesh for ray `from`-`to`, into `cb`; false when
  // the mesh is not one this path handles (Bullet's own test is used then).
  bool meshRay(const btCollisionObject& o, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb);

 private:
  static btRigidBody& fixedGround() {
    static btRigidBody ground(0.f, nullptr, nullptr);
    return ground;
  }
  // The kept leaves of `o` round the ray's quantised box; null when they cannot be gathered.
  Near* nearLeaves(const btCollisionObject& o, const btQuantizedBvh& bvh, const btStridingMeshInterface& mesh,
                   const btVector3& aabbMin, const btVector3& aabbMax, const unsigned short* qmin, const unsigned short* qmax);
  btDynamicsWorld* world_;
  btRigidBody* chassis_;
  const std::uint64_t* staticsVersion_;
  std::uint64_t seenVersion_ = 0;
  std::uint64_t clock_ = 0;
  std::vector<Near> near_;
};

// ---------------------------------------------------------------- the trigger broad phase
//
// Trigger zones sit in the cells of a level grid (x and z, kCell metres square) that their
// bounding boxes cover; a solid collider is tested only against the zones of the cells its
// own bounding box covers, so a course of hundreds of zones costs a body a handful of box
// tests a step. Bounding boxes are widened by a margin, so two boxes the exact test would
// call touching always share a cell. A zone larger than kMaxCells cells is tested against
// every solid instead.

constexpr float kCell = 32.f;
constexpr float kCellMargin = 0.05f;  // metres
constexpr int kMaxCells = 64;

struct CellRange {
  int x0 = 0, z0 = 0, x1 = -1, z1 = -1;  // inclusive; empty when x1 < x0
  bool wide = false;                     // too many cells: in the "everywhere" list
};

inline std::uint64_t cellKey(int x, int z) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
}

template <class T>
struct Grid {
  std::unordered_map<std::uint64_t, std::vector<T*>> cells;
  std::vector<T*> everywhere;

  void insert(T* t, const CellRange& r) {
    if (r.wide) {
      everywhere.push_back(t);
      return;
    }
    for (int x = r.x0; x <= r.x1; ++x)
      for (int z = r.z0; z <= r.z1; ++z) cells[cellKey(x, z)].push_back(t);
  }
  void erase(T* t, const CellRange& r) {
    if (r.wide) {
      std::erase(everywhere, t);
      return;
    }
    for (int x = r.x0; x <= r.x1; ++x)
      for (int z = r.z0; z <= r.z1; ++z)
        if (auto it = cells.find(cellKey(x, z)); it != cells.end()) {
          std::erase(it->second, t);
          if (it->second.empty()) cells.erase(it);
        }
  }
  // Calls fn for every entry in the cells of r and in the "everywhere" list (an entry in
  // several of those cells more than once: the caller keeps one).
  template <class Fn>
  void query(const CellRange& r, Fn&& fn) const {
    for (T* t : everywhere) fn(t);
    if (r.wide) {
      for (const auto& [key, list] : cells)
        for (T* t : list) fn(t);
      return;
    }
    for (int x = r.x0; x <= r.x1; ++x)
      for (int z = r.z0; z <= r.z1; ++z)
        if (auto it = cells.find(cellKey(x, z)); it != cells.end())
          for (T* t : it->second) fn(t);
  }
  void clear() {
    cells.clear();
    everywhere.clear();
  }
};

}  // namespace physics_world

// ---------------------------------------------------------------- the state

struct PhysicsWorld::Impl {
  struct BodyEntry {
    Rigidbody* rb = nullptr;
    BodyHandle handle;
    std::unique_ptr<btCompoundShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> childShapes;
    std::unique_ptr<btEmptyShape> empty;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<physics_world::VehicleRays> rays;
    std::unique_ptr<btRaycastVehicle> vehicle;
    bool shapeDirty = true;
    bool kinematic = false;  // as applied to the Bullet body
    Vec3 writtenPos{0.f};    // object pose after the last sync, to notice hand moves
    Quat writtenRot{1.f, 0.f, 0.f, 0.f};
  };
  struct ColliderEntry {
    WorldCollider* c = nullptr;
    BoxCollider* box = nullptr;  // c as a box, when it is one
    ColliderHandle handle;
    std::uint64_t seq = 0;  // registration order
    BodyHandle owner;       // nearest registered body above; empty: static
    bool ownerKnown = false;
    // Static colliders only.
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionObject> object;
    btTransform staticTransform;  // where the shape stands (identity for world-space triangles)
    Vec3 pos{0.f};
    Quat rot{1.f, 0.f, 0.f, 0.f};
    std::uint64_t poseFrom = 0;  // the object's world version when pos and rot were taken
    std::uint64_t version = 0;   // of the mesh source the triangles came from
    // The world box of the last overlap test, kept while the object and the box stay put.
    std::uint64_t obbFrom = 0;  // the object's world version
    Vec3 obbCenter{0.f}, obbSize{0.f};
    physics_world::Obb obb;
    bool obbKnown = false;
    std::uint64_t obbSerial = 0;  // rises whenever obb changes
    // Triggers only: where the trigger sits in the broad phase.
    std::uint64_t gridSerial = 0;  // obbSerial when it was placed; 0: not placed
    physics_world::CellRange cells;
    std::uint64_t stamp = 0;  // last query that found it (one test per pair)
    bool listedTrigger = false;  // its role in the lists below
    const physics_world::Obb& worldBox();
    // Mesh colliders: the first live MeshSource on the object (found once, again if it goes).
    Ref<Component> sourceRef;
    const MeshSource* source = nullptr;
    const MeshSource* meshSource();
  };
  // A trigger overlap of the last step: trigger and solid by registration order, for the
  // order of entries, and by handle.
  struct Pair {
    std::uint64_t triggerSeq, otherSeq;
    ColliderHandle trigger, other;
    bool operator<(const Pair& o) const { return triggerSeq != o.triggerSeq ? triggerSeq < o.triggerSeq : otherSeq < o.otherSeq; }
    bool operator==(const Pair& o) const { return triggerSeq == o.triggerSeq && otherSeq == o.otherSeq; }
  };
  // A recorded entry: the two colliders and the bodies they belonged to when it was found.
  struct Entry {
    ColliderHandle trigger, other;
    BodyHandle triggerBody, otherBody;
  };

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;

  SlotTable<BodyEntry, BodyTag> bodyTable;
  SlotTable<ColliderEntry, ColliderTag> colliderTable;
  std::vector<BodyEntry*> bodies;          // registration order (determinism)
  std::vector<ColliderEntry*> colliders;   // registration order
  std::uint64_t nextSeq = 1;
  bool ownershipDirty = true;
  bool rolesDirty = true;                  // triggers and solids below need listing again
  std::vector<ColliderEntry*> triggers;    // in registration order
  std::vector<ColliderEntry*> solids;      // non-trigger colliders of bodies, in order
  physics_world::Grid<ColliderEntry> grid;
  std::uint64_t queryStamp = 0;
  std::vector<Pair> overlaps;  // trigger overlaps after the last step, sorted
  std::vector<Entry> entries;  // recorded, not yet dispatched
  std::int64_t steps = 0;
  double bulletSeconds = 0;
  std::uint64_t staticsVersion = 1;  // rises whenever a static collision object comes or goes

  void makeWorld();
  void dropWorld();
  BodyEntry* find(const Rigidbody& rb) const { return bodyTable.get(rb.handle_); }
  ColliderEntry* find(const WorldCollider& c) const { return colliderTable.get(c.handle_); }
  BodyEntry* find(BodyHandle h) const { return bodyTable.get(h); }
  void markShapeDirty(BodyHandle h) {
    if (BodyEntry* b = bodyTable.get(h)) b->shapeDirty = true;
  }
  void resolveOwners();
  void listRoles();
  void buildShape(BodyEntry& e);
  void ensureBody(BodyEntry& e);
  void dropBody(BodyEntry& e);
  void buildStatic(ColliderEntry& c);
  // buildStatic in two halves: the shape (a triangle mesh's tree left to `trees` when given),
  // then the collision object in the world.
  bool makeStaticShape(ColliderEntry& c, std::vector<ColliderEntry*>* trees);
  void addStatic(ColliderEntry& c);
  static void buildTrees(const std::vector<ColliderEntry*>& meshes);
  void dropStatic(ColliderEntry& c);
  void syncIn(BodyEntry& e);
  void syncOut(BodyEntry& e);
  void recordImpacts();
  void placeTrigger(ColliderEntry& t);
  void findOverlaps();
};

}  // namespace patrol
