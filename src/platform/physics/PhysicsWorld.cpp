// The physics world on Bullet (single precision, one discrete dynamics world per scene).
//
// Contents:
//   1. conversions and geometry helpers (poses, scales, box overlap)
//   2. the world's state: registered components, Bullet bodies, static colliders
//   3. bringing components into the world (ownership, shapes, bodies, statics)
//   4. the fixed step: sync in, simulate, sync out, impacts, trigger overlaps
//   5. trigger dispatch
#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "platform/engine/GameObject.h"
#include "platform/engine/MeshSource.h"

namespace patrol {

// ---------------------------------------------------------------- 1. helpers
namespace {

PhysicsWorld* g_world = nullptr;

btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 vec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
btQuaternion bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// Bit-for-bit equality (a pose moved by hand to the same numbers is not a move).
std::uint32_t bitsOf(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
bool sameBits(const Vec3& a, const Vec3& b) { return bitsOf(a.x) == bitsOf(b.x) && bitsOf(a.y) == bitsOf(b.y) && bitsOf(a.z) == bitsOf(b.z); }
bool sameBits(const Quat& a, const Quat& b) { return bitsOf(a.w) == bitsOf(b.w) && sameBits(Vec3(a.x, a.y, a.z), Vec3(b.x, b.y, b.z)); }
bool samePose(const Vec3& a, const Quat& qa, const Vec3& b, const Quat& qb) { return sameBits(a, b) && sameBits(qa, qb); }

// World scale of an object (lengths of its matrix columns).
Vec3 worldScale(const GameObject& o) {
  const Mat4 m = o.localToWorld();
  return Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
}

// An oriented box in world space.
struct Obb {
  Vec3 c{0.f};
  Vec3 axis[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
  Vec3 half{0.5f};
  float radius = 0.f;  // of the sphere round it, for a quick miss
};

Obb obbOf(const Mat4& m, const Vec3& center, const Vec3& size) {
  Obb b;
  b.c = Vec3(m * Vec4(center, 1.f));
  for (int i = 0; i < 3; ++i) {
    Vec3 col(m[i]);
    const float len = glm::length(col);
    b.axis[i] = len > 1e-9f ? col / len : Vec3(i == 0, i == 1, i == 2);
    b.half[i] = std::abs(size[i]) * 0.5f * len;
  }
  b.radius = glm::length(b.half);
  return b;
}

// Separating-axis test of two oriented boxes (touching counts as overlap).
bool overlap(const Obb& a, const Obb& b) {
  const Vec3 d = b.c - a.c;
  const float reach = (a.radius + b.radius) * 1.001f + 1e-4f;
  if (glm::dot(d, d) > reach * reach) return false;  // too far apart for the boxes to meet
  float r[3][3], ar[3][3];
  const float t0[3] = {glm::dot(d, a.axis[0]), glm::dot(d, a.axis[1]), glm::dot(d, a.axis[2])};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axis[i], b.axis[j]);
      ar[i][j] = std::abs(r[i][j]) + 1e-6f;
    }
  for (int i = 0; i < 3; ++i) {
    const float rb = b.half[0] * ar[i][0] + b.half[1] * ar[i][1] + b.half[2] * ar[i][2];
    if (std::abs(t0[i]) > a.half[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = a.half[0] * ar[0][j] + a.half[1] * ar[1][j] + a.half[2] * ar[2][j];
    const float t = t0[0] * r[0][j] + t0[1] * r[1][j] + t0[2] * r[2][j];
    if (std::abs(t) > ra + b.half[j]) return false;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = a.half[i1] * ar[i2][j] + a.half[i2] * ar[i1][j];
      const float rb = b.half[j1] * ar[i][j2] + b.half[j2] * ar[i][j1];
      const float t = std::abs(t0[i2] * r[i1][j] - t0[i1] * r[i2][j]);
      if (t > ra + rb) return false;
    }
  return true;
}

// Splits a triangle until no edge is longer than maxEdge metres.
void addSplit(btTriangleMesh& mesh, const Vec3& a, const Vec3& b, const Vec3& c, float maxEdge, int depth = 0) {
  const float ab = glm::length(b - a), bc = glm::length(c - b), ca = glm::length(a - c);
  const float longest = std::max(ab, std::max(bc, ca));
  if (longest <= maxEdge || depth >= 12) {
    if (glm::length(glm::cross(b - a, c - a)) > 1e-8f) mesh.addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z), btVector3(c.x, c.y, c.z), false);
    return;
  }
  if (longest == ab) {
    const Vec3 m = (a + b) * 0.5f;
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

// Wheel rays that ignore their own chassis and anything that does not collide.
class VehicleRays : public btVehicleRaycaster {
 public:
  VehicleRays(btDynamicsWorld* w, btRigidBody* chassis) : world_(w), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
      Callback(const btVector3& a, const btVector3& b, const btCollisionObject* self)
          : ClosestRayResultCallback(a, b), self_(self) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self_ || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
      }
      const btCollisionObject* self_;
    } cb(from, to, chassis_);
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    const btRigidBody* hit = btRigidBody::upcast(cb.m_collisionObject);
    if (hit && !hit->hasContactResponse()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    // The vehicle only needs a non-null ground object; a static mesh has no rigid body of its
    // own, so hand back the world's fixed body stand-in.
    return hit ? const_cast<btRigidBody*>(hit) : &fixedGround();
  }

 private:
  static btRigidBody& fixedGround() {
    static btRigidBody ground(0.f, nullptr, nullptr);
    return ground;
  }
  btDynamicsWorld* world_;
  btRigidBody* chassis_;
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

CellRange cellsOf(const Obb& b) {
  Vec3 ext(0.f);
  for (int i = 0; i < 3; ++i) ext += glm::abs(b.axis[i]) * b.half[i];
  ext += Vec3(kCellMargin) + ext * 0.001f;
  CellRange r;
  const double lx = std::floor((b.c.x - ext.x) / kCell), hx = std::floor((b.c.x + ext.x) / kCell);
  const double lz = std::floor((b.c.z - ext.z) / kCell), hz = std::floor((b.c.z + ext.z) / kCell);
  if (!std::isfinite(lx) || !std::isfinite(hx) || !std::isfinite(lz) || !std::isfinite(hz) ||
      (hx - lx + 1) * (hz - lz + 1) > kMaxCells) {
    r.wide = true;
    return r;
  }
  r.x0 = static_cast<int>(lx);
  r.x1 = static_cast<int>(hx);
  r.z0 = static_cast<int>(lz);
  r.z1 = static_cast<int>(hz);
  return r;
}

std::uint64_t cellKey(int x, int z) {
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

}  // namespace

// ---------------------------------------------------------------- 2. state

struct PhysicsWorld::Impl {
  struct BodyEntry {
    Rigidbody* rb = nullptr;
    BodyHandle handle;
    std::unique_ptr<btCompoundShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> childShapes;
    std::unique_ptr<btEmptyShape> empty;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<VehicleRays> rays;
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
    Vec3 pos{0.f};
    Quat rot{1.f, 0.f, 0.f, 0.f};
    std::uint64_t poseFrom = 0;  // the object's world version when pos and rot were taken
    std::uint64_t version = 0;   // of the mesh source the triangles came from
    // The world box of the last overlap test, kept while the object and the box stay put.
    std::uint64_t obbFrom = 0;  // the object's world version
    Vec3 obbCenter{0.f}, obbSize{0.f};
    Obb obb;
    bool obbKnown = false;
    std::uint64_t obbSerial = 0;  // rises whenever obb changes
    // Triggers only: where the trigger sits in the broad phase.
    std::uint64_t gridSerial = 0;  // obbSerial when it was placed; 0: not placed
    CellRange cells;
    std::uint64_t stamp = 0;  // last query that found it (one test per pair)
    bool listedTrigger = false;  // its role in the lists below
    const Obb& worldBox();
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
  Grid<ColliderEntry> grid;
  std::uint64_t queryStamp = 0;
  std::vector<Pair> overlaps;  // trigger overlaps after the last step, sorted
  std::vector<Entry> entries;  // recorded, not yet dispatched
  std::int64_t steps = 0;
  double bulletSeconds = 0;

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
  void dropStatic(ColliderEntry& c);
  void syncIn(BodyEntry& e);
  void syncOut(BodyEntry& e);
  void recordImpacts();
  void placeTrigger(ColliderEntry& t);
  void findOverlaps();
};

void PhysicsWorld::Impl::makeWorld() {
  if (world) return;
  // Pools for contact manifolds and pair algorithms: the default of 4,096 of each (about 5 MB,
  // cleared on every scene load) is far beyond what a course uses (a few dozen); past the pool
  // Bullet takes them from the heap.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 512;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  config = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  world->setGravity(btVector3(0, -9.81f, 0));
  // Bounds are worked out again each step only for what can move: the static ground, walls
  // and barriers (asleep from the start, below) are built again when they move.
  world->setForceUpdateAllAabbs(false);
}

void PhysicsWorld::Impl::dropWorld() {
  for (BodyEntry* b : bodies) dropBody(*b);
  for (ColliderEntry* c : colliders) dropStatic(*c);
  world.reset();
  solver.reset();
  broadphase.reset();
  dispatcher.reset();
  config.reset();
  overlaps.clear();
  entries.clear();
}

const Obb& PhysicsWorld::Impl::ColliderEntry::worldBox() {
  const GameObject& o = *c->gameObject();
  const std::uint64_t v = o.worldVersion();
  const Vec3 center = box ? box->center : Vec3(0.f), size = box ? box->size : Vec3(1.f);
  if (!obbKnown || v != obbFrom || !sameBits(center, obbCenter) || !sameBits(size, obbSize)) {
    obb = obbOf(o.localToWorld(), center, size);
    obbFrom = v;
    obbCenter = center;
    obbSize = size;
    obbKnown = true;
    ++obbSerial;
  }
  return obb;
}

const MeshSource* PhysicsWorld::Impl::ColliderEntry::meshSource() {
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

// ---------------------------------------------------------------- 3. into the world

// Each collider belongs to the nearest registered Rigidbody on its object or above it (one
// table look-up per object on the way up).
void PhysicsWorld::Impl::resolveOwners() {
  if (!ownershipDirty) return;
  ownershipDirty = false;
  rolesDirty = true;
  for (ColliderEntry* ce : colliders) {
    ColliderEntry& c = *ce;
    BodyHandle owner;
    for (GameObject* o = c.c->gameObject(); o && !owner; o = o->parent()) {
      Rigidbody* rb = o->getComponent<Rigidbody>();
      if (rb && find(*rb)) owner = rb->handle_;
    }
    if (c.ownerKnown && owner == c.owner) continue;
    if (c.ownerKnown) markShapeDirty(c.owner);
    dropStatic(c);
    markShapeDirty(owner);
    c.owner = owner;
    c.ownerKnown = true;
  }
}

// Which colliders are triggers and which are the solid parts of bodies, in registration order.
void PhysicsWorld::Impl::listRoles() {
  rolesDirty = false;
  triggers.clear();
  solids.clear();
  for (ColliderEntry* c : colliders) {
    c->listedTrigger = c->c->isTrigger;
    if (c->c->isTrigger) {
      triggers.push_back(c);
    } else if (c->owner) {
      solids.push_back(c);
    }
  }
  // Triggers no longer listed leave the grid; listed ones are placed again when they are
  // next looked at.
  grid.clear();
  for (ColliderEntry* c : colliders) c->gridSerial = 0;
}

void PhysicsWorld::Impl::buildShape(BodyEntry& e) {
  e.shapeDirty = false;
  GameObject* self = e.rb->gameObject();
  auto compound = std::make_unique<btCompoundShape>();
  std::vector<std::unique_ptr<btCollisionShape>> children;
  const Mat4 bodyFrame = glm::translate(Mat4(1.f), self->position()) * glm::mat4_cast(self->rotation());
  const Mat4 toBody = glm::inverse(bodyFrame);
  for (ColliderEntry* ce : colliders) {
    const ColliderEntry& c = *ce;
    if (c.owner != e.handle || c.c->isTrigger) continue;
    GameObject* o = c.c->gameObject();
    Vec3 center(0.f), size(1.f);
    if (auto* box = dynamic_cast<BoxCollider*>(c.c)) {
      center = box->center;
      size = box->size;
    } else {
      // A mesh on a moving body: its unit bounding box (moving meshes are not supported).
      Engine::get().log().warning("MeshCollider on '" + o->path() + "' moves with a Rigidbody: using its bounding box");
    }
    const Mat4 rel = toBody * o->localToWorld();
    Vec3 scale(glm::length(Vec3(rel[0])), glm::length(Vec3(rel[1])), glm::length(Vec3(rel[2])));
    glm::mat3 rot(Vec3(rel[0]) / std::max(scale.x, 1e-9f), Vec3(rel[1]) / std::max(scale.y, 1e-9f),
                  Vec3(rel[2]) / std::max(scale.z, 1e-9f));
    const Vec3 at = Vec3(rel * Vec4(center, 1.f)) - e.rb->centerOfMass;
    Vec3 half = glm::max(glm::abs(size * scale) * 0.5f, Vec3(0.01f));
    auto shape = std::make_unique<btBoxShape>(bt(half));
    btTransform t;
    t.setOrigin(bt(at));
    t.setRotation(bt(glm::normalize(glm::quat_cast(rot))));
    compound->addChildShape(t, shape.get());
    children.push_back(std::move(shape));
  }
  const float mass = e.rb->mass > 0.f ? e.rb->mass : 1.f;
  btVector3 inertia(0, 0, 0);
  btCollisionShape* use = compound.get();
  if (compound->getNumChildShapes() == 0) {
    if (!e.empty) e.empty = std::make_unique<btEmptyShape>();
    use = e.empty.get();
    inertia = btVector3(1, 1, 1) * (0.1f * mass);
  } else {
    compound->calculateLocalInertia(mass, inertia);
  }
  if (e.body) {
    world->removeRigidBody(e.body.get());
    e.body->setCollisionShape(use);
    e.body->setMassProps(mass, inertia);
    e.body->updateInertiaTensor();
    world->addRigidBody(e.body.get());
  }
  e.shape = std::move(compound);
  e.childShapes = std::move(children);
  if (!e.body) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, use, inertia);
    info.m_friction = 0.8f;
    info.m_restitution = 0.1f;
    e.body = std::make_unique<btRigidBody>(info);
    // The way back from the Bullet body to its entry (PhysicsWorld::handleOf).
    e.body->setUserIndex(static_cast<int>(e.handle.index));
    e.body->setUserIndex2(static_cast<int>(e.handle.generation));
  }
}

void PhysicsWorld::Impl::ensureBody(BodyEntry& e) {
  makeWorld();
  resolveOwners();
  const bool fresh = !e.body;
  if (fresh || e.shapeDirty) buildShape(e);
  Rigidbody& rb = *e.rb;
  btRigidBody& b = *e.body;
  if (fresh) {
    GameObject* o = rb.gameObject();
    btTransform t;
    t.setRotation(bt(o->rotation()));
    t.setOrigin(bt(o->position() + o->rotation() * rb.centerOfMass));
    b.setWorldTransform(t);
    b.setInterpolationWorldTransform(t);
    b.setLinearVelocity(rb.isKinematic ? btVector3(0, 0, 0) : bt(rb.velocity_));
    b.setAngularVelocity(rb.isKinematic ? btVector3(0, 0, 0) : bt(rb.angularVelocity_));
    e.writtenPos = o->position();
    e.writtenRot = o->rotation();
    rb.prevPos_ = rb.currPos_ = e.writtenPos;
    rb.prevRot_ = rb.currRot_ = e.writtenRot;
    rb.havePose_ = true;
    e.kinematic = !rb.isKinematic;  // forces the flags below
    world->addRigidBody(&b);
  }
  if (e.kinematic != rb.isKinematic) {
    e.kinematic = rb.isKinematic;
    world->removeRigidBody(&b);
    if (rb.isKinematic) {
      b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      b.setActivationState(DISABLE_DEACTIVATION);
    } else {
      b.setCollisionFlags(b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      b.forceActivationState(ACTIVE_TAG);
      b.setDeactivationTime(0.f);
    }
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    world->addRigidBody(&b);
  }
  b.setDamping(std::clamp(rb.drag, 0.f, 1.f), std::clamp(rb.angularDrag, 0.f, 1.f));
  const bool gravityOff = (b.getFlags() & BT_DISABLE_WORLD_GRAVITY) != 0;
  if (gravityOff == rb.useGravity) {
    b.setFlags(rb.useGravity ? (b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY) : (b.getFlags() | BT_DISABLE_WORLD_GRAVITY));
    b.setGravity(rb.useGravity ? world->getGravity() : btVector3(0, 0, 0));
  }
}

void PhysicsWorld::Impl::dropBody(BodyEntry& e) {
  if (e.vehicle && world) world->removeAction(e.vehicle.get());
  e.vehicle.reset();
  e.rays.reset();
  if (e.body) {
    e.rb->velocity_ = vec(e.body->getLinearVelocity());
    e.rb->angularVelocity_ = vec(e.body->getAngularVelocity());
    if (world) world->removeRigidBody(e.body.get());
  }
  e.body.reset();
  e.shape.reset();
  e.childShapes.clear();
  e.shapeDirty = true;
}

void PhysicsWorld::Impl::buildStatic(ColliderEntry& c) {
  if (c.object || c.c->isTrigger || c.owner) return;
  GameObject* o = c.c->gameObject();
  c.pos = o->position();
  c.rot = o->rotation();
  c.poseFrom = o->worldVersion();
  btTransform t;
  t.setIdentity();
  auto* box = dynamic_cast<BoxCollider*>(c.c);
  const Vec3 half = box ? glm::max(glm::abs(box->size * worldScale(*o)) * 0.5f, Vec3(0.005f)) : Vec3(0.f);
  if (box && std::max(half.x, std::max(half.y, half.z)) > 100.f) {
    // A huge box (a floor) as a box shape makes wheel rays miss in single precision: its
    // faces become triangles of at most 16 m instead.
    const Mat4 m = o->localToWorld();
    c.mesh = std::make_unique<btTriangleMesh>(true, false);
    auto corner = [&](int i) {
      const Vec3 u((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
      return Vec3(m * Vec4(box->center + u * box->size, 1.f));
    };
    const int faces[6][4] = {{2, 3, 7, 6}, {0, 4, 5, 1}, {4, 6, 7, 5}, {0, 1, 3, 2}, {1, 5, 7, 3}, {0, 2, 6, 4}};
    for (const auto& f : faces) {
      addSplit(*c.mesh, corner(f[0]), corner(f[1]), corner(f[2]), 16.f);
      addSplit(*c.mesh, corner(f[0]), corner(f[2]), corner(f[3]), 16.f);
    }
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
      return;
    }
    c.version = src->meshVersion();
    // World-space vertices: static ground never moves.
    const Mat4 m = o->localToWorld();
    c.mesh = std::make_unique<btTriangleMesh>(true, false);
    for (size_t i = 0; i + 2 < tris->size(); i += 3)
      addSplit(*c.mesh, Vec3(m * Vec4((*tris)[i], 1.f)), Vec3(m * Vec4((*tris)[i + 1], 1.f)), Vec3(m * Vec4((*tris)[i + 2], 1.f)), 16.f);
    if (c.mesh->getNumTriangles() == 0) {
      Engine::get().log().error("MeshCollider on '" + o->path() + "': every triangle is degenerate");
      c.mesh.reset();
      return;
    }
    c.shape = std::make_unique<btBvhTriangleMeshShape>(c.mesh.get(), true);
  }
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.shape.get());
  c.object->setWorldTransform(t);
  c.object->setFriction(0.9f);
  c.object->setUserIndex2(0);  // no body: an empty handle
  c.object->setActivationState(ISLAND_SLEEPING);  // never moves: see makeWorld
  world->addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter,
                            btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

void PhysicsWorld::Impl::dropStatic(ColliderEntry& c) {
  if (c.object && world) world->removeCollisionObject(c.object.get());
  c.object.reset();
  c.shape.reset();
  c.mesh.reset();
}

// ---------------------------------------------------------------- 4. the step

// Before the step: kinematic bodies follow their objects; a dynamic body whose object was
// moved by hand is teleported there and stops.
void PhysicsWorld::Impl::syncIn(BodyEntry& e) {
  Rigidbody& rb = *e.rb;
  GameObject* o = rb.gameObject();
  btRigidBody& b = *e.body;
  const Vec3 p = o->position();
  const Quat q = o->rotation();
  const bool moved = !samePose(p, q, e.writtenPos, e.writtenRot);
  if (rb.isKinematic || moved || rb.teleport_) {
    btTransform t;
    t.setRotation(bt(q));
    t.setOrigin(bt(p + q * rb.centerOfMass));
    b.setWorldTransform(t);
    b.setInterpolationWorldTransform(t);
    if (!rb.isKinematic) {
      b.setLinearVelocity(btVector3(0, 0, 0));
      b.setAngularVelocity(btVector3(0, 0, 0));
      b.activate(true);
      if (e.vehicle) e.vehicle->resetSuspension();
    }
    if (moved || rb.teleport_) {
      rb.prevPos_ = rb.currPos_ = p;
      rb.prevRot_ = rb.currRot_ = q;
    }
    e.writtenPos = p;
    e.writtenRot = q;
    rb.teleport_ = false;
  }
  if (!rb.isKinematic && glm::length(rb.pendingForce_) > 0.f) {
    b.activate(true);
    b.applyCentralForce(bt(rb.pendingForce_));
  }
  rb.pendingForce_ = Vec3(0.f);
}

// After the step: the object takes the body's pose; the last two poses feed interpolation.
void PhysicsWorld::Impl::syncOut(BodyEntry& e) {
  Rigidbody& rb = *e.rb;
  GameObject* o = rb.gameObject();
  rb.prevPos_ = rb.currPos_;
  rb.prevRot_ = rb.currRot_;
  if (!rb.isKinematic) {
    const btTransform& t = e.body->getWorldTransform();
    const Quat q = glm::normalize(quat(t.getRotation()));
    const Vec3 p = vec(t.getOrigin()) - q * rb.centerOfMass;
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.w)) {
      o->setPosition(p);
      o->setRotation(q);
    }
  }
  e.writtenPos = o->position();
  e.writtenRot = o->rotation();
  rb.currPos_ = e.writtenPos;
  rb.currRot_ = e.writtenRot;
}


// The largest contact impulse each body took in this step. A Bullet body carries its entry's
// handle (user indices 1 and 2).
void PhysicsWorld::Impl::recordImpacts() {
  const int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    float sum = 0.f;
    for (int k = 0; k < m->getNumContacts(); ++k) sum += m->getContactPoint(k).getAppliedImpulse();
    if (sum <= 0.f) continue;
    for (const btCollisionObject* o : {m->getBody0(), m->getBody1()}) {
      if (!btRigidBody::upcast(o)) continue;
      if (BodyEntry* e = find(PhysicsWorld::handleOf(*o))) e->rb->impact_ = std::max(e->rb->impact_, sum);
    }
  }
}

void PhysicsWorld::Impl::placeTrigger(ColliderEntry& t) {
  if (t.gridSerial != 0) grid.erase(&t, t.cells);
  t.cells = cellsOf(t.obb);
  grid.insert(&t, t.cells);
  t.gridSerial = t.obbSerial;
}

// Trigger overlaps of this step against the previous step's: new pairs are entries, in the
// order of the triggers' registration, then the solids'.
void PhysicsWorld::Impl::findOverlaps() {
  if (rolesDirty) listRoles();
  if (solids.empty()) {
    overlaps.clear();
    return;
  }
  for (ColliderEntry* t : triggers) {
    t->worldBox();
    if (t->gridSerial != t->obbSerial) placeTrigger(*t);
  }
  std::vector<Pair> now;
  for (ColliderEntry* s : solids) {
    const Obb& box = s->worldBox();
    const std::uint64_t stamp = ++queryStamp;
    grid.query(cellsOf(box), [&](ColliderEntry* t) {
      if (t->stamp == stamp) return;
      t->stamp = stamp;
      if (t->owner && s->owner == t->owner) return;  // a body's own trigger
      if (overlap(t->obb, box)) now.push_back({t->seq, s->seq, t->handle, s->handle});
    });
  }
  std::sort(now.begin(), now.end());
  for (const Pair& p : now)
    if (!std::binary_search(overlaps.begin(), overlaps.end(), p)) {
      const ColliderEntry* t = colliderTable.get(p.trigger);
      const ColliderEntry* s = colliderTable.get(p.other);
      entries.push_back({p.trigger, p.other, t->owner, s->owner});
    }
  overlaps = std::move(now);
}

// ---------------------------------------------------------------- the system

namespace {
// The installed world: owned here from install() to uninstall().
std::unique_ptr<PhysicsWorld>& installed() {
  static std::unique_ptr<PhysicsWorld> w;
  return w;
}
}  // namespace

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() { impl_->dropWorld(); }

PhysicsWorld* PhysicsWorld::instance() { return g_world; }

PhysicsWorld& PhysicsWorld::install(Engine& e) {
  std::unique_ptr<PhysicsWorld>& w = installed();
  if (w && std::find(e.systems().begin(), e.systems().end(), w.get()) != e.systems().end()) return *w;
  if (w) {
    w->impl_->dropWorld();
  } else {
    w = std::make_unique<PhysicsWorld>();
    g_world = w.get();
  }
  e.addSystem(w.get());
  // Components enabled before the system existed join now.
  PhysicsWorld& world = *w;
  e.forEachObject([&](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    for (auto& c : o->components()) {
      if (!c->isAlive() || !c->isActiveAndEnabled()) continue;
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) world.add(*rb);
      if (auto* col = dynamic_cast<WorldCollider*>(c.get())) world.add(*col);
    }
  });
  return world;
}

void PhysicsWorld::uninstall(Engine& e) {
  std::unique_ptr<PhysicsWorld>& w = installed();
  if (!w) return;
  e.removeSystem(w.get());
  g_world = nullptr;
  w.reset();
}

void PhysicsWorld::add(Rigidbody& rb) {
  if (impl_->find(rb)) return;
  auto e = std::make_unique<Impl::BodyEntry>();
  e->rb = &rb;
  Impl::BodyEntry* entry = e.get();
  entry->handle = rb.handle_ = impl_->bodyTable.insert(std::move(e));
  impl_->bodies.push_back(entry);
  impl_->ownershipDirty = true;
}

void PhysicsWorld::remove(Rigidbody& rb) {
  Impl::BodyEntry* e = impl_->find(rb);
  if (!e) return;
  impl_->dropBody(*e);
  std::erase(impl_->bodies, e);
  impl_->bodyTable.erase(rb.handle_);
  impl_->ownershipDirty = true;
}

void PhysicsWorld::add(WorldCollider& c) {
  if (impl_->find(c)) return;
  auto e = std::make_unique<Impl::ColliderEntry>();
  e->c = &c;
  e->box = dynamic_cast<BoxCollider*>(&c);
  e->seq = impl_->nextSeq++;
  Impl::ColliderEntry* entry = e.get();
  entry->handle = c.handle_ = impl_->colliderTable.insert(std::move(e));
  impl_->colliders.push_back(entry);
  impl_->ownershipDirty = true;
}

void PhysicsWorld::remove(WorldCollider& c) {
  Impl::ColliderEntry* e = impl_->find(c);
  if (!e) return;
  const ColliderHandle h = c.handle_;
  impl_->markShapeDirty(e->owner);
  impl_->dropStatic(*e);
  if (e->gridSerial != 0) impl_->grid.erase(e, e->cells);
  std::erase(impl_->colliders, e);
  std::erase(impl_->triggers, e);
  std::erase(impl_->solids, e);
  impl_->colliderTable.erase(h);
  std::erase_if(impl_->overlaps, [&](const Impl::Pair& p) { return p.trigger == h || p.other == h; });
}

void PhysicsWorld::rebuild(WorldCollider& c) {
  if (auto* e = impl_->find(c)) {
    impl_->dropStatic(*e);
    impl_->markShapeDirty(e->owner);
  }
}

bool PhysicsWorld::contains(BodyHandle h) const { return impl_->bodyTable.get(h) != nullptr; }
bool PhysicsWorld::contains(ColliderHandle h) const { return impl_->colliderTable.get(h) != nullptr; }

Rigidbody* PhysicsWorld::body(BodyHandle h) const {
  const Impl::BodyEntry* e = impl_->bodyTable.get(h);
  return e ? e->rb : nullptr;
}

WorldCollider* PhysicsWorld::collider(ColliderHandle h) const {
  const Impl::ColliderEntry* e = impl_->colliderTable.get(h);
  return e ? e->c : nullptr;
}

BodyHandle PhysicsWorld::ownerOf(ColliderHandle h) const {
  const Impl::ColliderEntry* e = impl_->colliderTable.get(h);
  return e ? e->owner : BodyHandle{};
}

std::size_t PhysicsWorld::bodyCount() const { return impl_->bodyTable.size(); }
std::size_t PhysicsWorld::colliderCount() const { return impl_->colliderTable.size(); }

BodyHandle PhysicsWorld::handleOf(const btCollisionObject& o) {
  return BodyHandle{static_cast<std::uint32_t>(o.getUserIndex()), static_cast<std::uint32_t>(o.getUserIndex2())};
}

btDiscreteDynamicsWorld& PhysicsWorld::dynamics() {
  impl_->makeWorld();
  return *impl_->world;
}

btRigidBody* PhysicsWorld::rigidBody(BodyHandle h) {
  Impl::BodyEntry* e = impl_->find(h);
  if (!e) return nullptr;
  impl_->ensureBody(*e);
  return e->body.get();
}

btRigidBody* PhysicsWorld::existingRigidBody(BodyHandle h) const {
  const Impl::BodyEntry* e = impl_->find(h);
  return e ? e->body.get() : nullptr;
}

btRaycastVehicle* PhysicsWorld::raycastVehicle(BodyHandle h, bool create) {
  Impl::BodyEntry* e = impl_->find(h);
  if (!e) return nullptr;
  if (!e->vehicle && create) {
    impl_->ensureBody(*e);
    e->rays = std::make_unique<VehicleRays>(impl_->world.get(), e->body.get());
    btRaycastVehicle::btVehicleTuning tuning;
    e->vehicle = std::make_unique<btRaycastVehicle>(tuning, e->body.get(), e->rays.get());
    e->vehicle->setCoordinateSystem(0, 1, 2);
    impl_->world->addAction(e->vehicle.get());
  }
  return e->vehicle.get();
}

std::int64_t PhysicsWorld::steps() const { return impl_->steps; }
double PhysicsWorld::bulletSeconds() const { return impl_->bulletSeconds; }

void PhysicsWorld::fixedStep(float dt) {
  Impl& m = *impl_;
  if (dt <= 0.f) return;
  m.makeWorld();
  m.resolveOwners();
  for (Impl::ColliderEntry* ce : m.colliders) {
    Impl::ColliderEntry& c = *ce;
    const bool trigger = c.c->isTrigger;
    if (trigger != c.listedTrigger) m.rolesDirty = true;  // switched by hand
    if (trigger || c.owner) continue;
    if (!c.object) {
      m.buildStatic(c);
    } else if (c.box) {
      // A static box moved by hand: built again where it is now.
      GameObject* o = c.c->gameObject();
      const std::uint64_t v = o->worldVersion();
      if (v != c.poseFrom) {
        c.poseFrom = v;
        if (!samePose(o->position(), o->rotation(), c.pos, c.rot)) {
          m.dropStatic(c);
          m.buildStatic(c);
        }
      }
    } else if (c.mesh) {
      // A road whose points were edited: new triangles.
      if (const MeshSource* src = c.meshSource(); src && src->meshVersion() != c.version) {
        m.dropStatic(c);
        m.buildStatic(c);
      }
    }
  }
  for (size_t i = 0; i < m.bodies.size(); ++i) {
    m.ensureBody(*m.bodies[i]);
    m.syncIn(*m.bodies[i]);
  }
  // Sub-steps of at most 1/60 s, each a single Bullet step of exactly that length.
  const int n = std::max(1, static_cast<int>(std::ceil(dt * 60.f - 1e-4f)));
  const float h = dt / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    m.world->stepSimulation(h, 0, h);
    m.bulletSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m.recordImpacts();
  }
  ++m.steps;
  for (Impl::BodyEntry* b : m.bodies) m.syncOut(*b);
  m.findOverlaps();
}

// ---------------------------------------------------------------- 5. dispatch

// Each entry is looked up by its handles when its turn comes: one whose trigger, entering
// collider or either body has left the world since the step (an earlier handler switched it
// off, deactivated or destroyed it) is dropped.
void PhysicsWorld::afterFixedStep() {
  auto entries = std::move(impl_->entries);
  impl_->entries.clear();
  for (const Impl::Entry& e : entries) {
    Impl& m = *impl_;
    const Impl::ColliderEntry* te = m.colliderTable.get(e.trigger);
    const Impl::ColliderEntry* oe = m.colliderTable.get(e.other);
    if (!te || !oe) continue;
    if (e.triggerBody && !m.find(e.triggerBody)) continue;
    const Impl::BodyEntry* body = m.find(e.otherBody);
    if (!body) continue;  // every solid that enters belongs to a body
    Collider* trigger = te->c;
    Collider* other = oe->c;
    if (!trigger->isActiveAndEnabled() || !other->isActiveAndEnabled()) continue;
    // Recipients first, so a handler that changes the scene cannot upset the walk.
    std::vector<std::pair<Ref<Component>, Ref<Collider>>> calls;
    std::vector<GameObject*> entering{other->gameObject()};
    if (GameObject* bodyObject = body->rb->gameObject(); bodyObject != other->gameObject()) entering.insert(entering.begin(), bodyObject);
    for (GameObject* o : entering)
      for (auto& c : o->components()) calls.push_back({Ref<Component>(c.get()), Ref<Collider>(trigger)});
    for (auto& c : trigger->gameObject()->components()) calls.push_back({Ref<Component>(c.get()), Ref<Collider>(other)});
    for (auto& [comp, arg] : calls) {
      Component* c = comp.get();
      Collider* a = arg.get();
      if (c && a && c->isActiveAndEnabled()) c->onTriggerEnter(*a);
    }
  }
}

void PhysicsWorld::sceneWillUnload(Scene&) {
  impl_->dropWorld();
  for (Impl::ColliderEntry* c : impl_->colliders) c->ownerKnown = false;
  impl_->ownershipDirty = true;
}

}  // namespace patrol
