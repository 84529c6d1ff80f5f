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
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/engine/GameObject.h"
#include "platform/render/MeshSource.h"

namespace patrol {

// ---------------------------------------------------------------- 1. helpers
namespace {

PhysicsWorld* g_world = nullptr;

btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 vec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
btQuaternion bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

bool samePose(const Vec3& a, const Quat& qa, const Vec3& b, const Quat& qb) {
  return std::memcmp(&a, &b, sizeof(Vec3)) == 0 && std::memcmp(&qa, &qb, sizeof(Quat)) == 0;
}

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

}  // namespace

// ---------------------------------------------------------------- 2. state

struct PhysicsWorld::Impl {
  struct BodyEntry {
    Rigidbody* rb = nullptr;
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
    Collider* c = nullptr;
    BoxCollider* box = nullptr;  // c as a box, when it is one
    Rigidbody* owner = nullptr;  // nearest registered body above, nullptr: static
    bool ownerKnown = false;
    // Static colliders only.
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionObject> object;
    Vec3 pos{0.f};
    Quat rot{1.f, 0.f, 0.f, 0.f};
    std::uint64_t version = 0;  // of the mesh source the triangles came from
    // The world box of the last overlap test, kept while the object and the box stay put.
    std::uint64_t obbFrom = 0;  // the object's world version
    Vec3 obbCenter{0.f}, obbSize{0.f};
    Obb obb;
    bool obbKnown = false;
    const Obb& worldBox();
  };
  struct Pair {
    Collider* trigger;
    Collider* other;
    bool operator==(const Pair&) const = default;
  };
  struct Entry {
    Ref<Collider> trigger, other;
  };

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;

  std::vector<std::unique_ptr<BodyEntry>> bodies;  // registration order (determinism)
  std::vector<ColliderEntry> colliders;
  bool ownershipDirty = true;
  std::vector<Pair> overlaps;  // trigger overlaps after the last step
  std::vector<Entry> entries;  // recorded, not yet dispatched
  std::int64_t steps = 0;
  double bulletSeconds = 0;

  void makeWorld();
  void dropWorld();
  BodyEntry* find(const Rigidbody& rb);
  ColliderEntry* find(const Collider& c);
  void resolveOwners();
  void buildShape(BodyEntry& e);
  void ensureBody(BodyEntry& e);
  void dropBody(BodyEntry& e);
  void buildStatic(ColliderEntry& c);
  void dropStatic(ColliderEntry& c);
  void syncIn(BodyEntry& e);
  void syncOut(BodyEntry& e);
  void recordImpacts();
  void findOverlaps();
};

void PhysicsWorld::Impl::makeWorld() {
  if (world) return;
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  world->setGravity(btVector3(0, -9.81f, 0));
}

void PhysicsWorld::Impl::dropWorld() {
  for (auto& b : bodies) dropBody(*b);
  for (auto& c : colliders) dropStatic(c);
  world.reset();
  solver.reset();
  broadphase.reset();
  dispatcher.reset();
  config.reset();
  overlaps.clear();
  entries.clear();
}

PhysicsWorld::Impl::BodyEntry* PhysicsWorld::Impl::find(const Rigidbody& rb) {
  for (auto& b : bodies)
    if (b->rb == &rb) return b.get();
  return nullptr;
}

PhysicsWorld::Impl::ColliderEntry* PhysicsWorld::Impl::find(const Collider& c) {
  for (auto& e : colliders)
    if (e.c == &c) return &e;
  return nullptr;
}

const Obb& PhysicsWorld::Impl::ColliderEntry::worldBox() {
  const GameObject& o = *c->gameObject();
  const std::uint64_t v = o.worldVersion();
  const Vec3 center = box ? box->center : Vec3(0.f), size = box ? box->size : Vec3(1.f);
  if (!obbKnown || v != obbFrom || std::memcmp(&center, &obbCenter, sizeof center) != 0 ||
      std::memcmp(&size, &obbSize, sizeof size) != 0) {
    obb = obbOf(o.localToWorld(), center, size);
    obbFrom = v;
    obbCenter = center;
    obbSize = size;
    obbKnown = true;
  }
  return obb;
}

// ---------------------------------------------------------------- 3. into the world

// Each collider belongs to the nearest registered Rigidbody on its object or above it.
void PhysicsWorld::Impl::resolveOwners() {
  if (!ownershipDirty) return;
  ownershipDirty = false;
  for (auto& c : colliders) {
    Rigidbody* owner = nullptr;
    for (GameObject* o = c.c->gameObject(); o && !owner; o = o->parent()) {
      Rigidbody* rb = o->getComponent<Rigidbody>();
      if (rb && find(*rb)) owner = rb;
    }
    if (c.ownerKnown && owner == c.owner) continue;
    if (c.ownerKnown && c.owner)
      if (BodyEntry* b = find(*c.owner)) b->shapeDirty = true;
    dropStatic(c);
    if (owner)
      if (BodyEntry* b = find(*owner)) b->shapeDirty = true;
    c.owner = owner;
    c.ownerKnown = true;
  }
}

void PhysicsWorld::Impl::buildShape(BodyEntry& e) {
  e.shapeDirty = false;
  GameObject* self = e.rb->gameObject();
  auto compound = std::make_unique<btCompoundShape>();
  std::vector<std::unique_ptr<btCollisionShape>> children;
  const Mat4 bodyFrame = glm::translate(Mat4(1.f), self->position()) * glm::mat4_cast(self->rotation());
  const Mat4 toBody = glm::inverse(bodyFrame);
  for (auto& c : colliders) {
    if (c.owner != e.rb || c.c->isTrigger) continue;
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
    e.body->setUserPointer(&e);
  }
}

void PhysicsWorld::Impl::ensureBody(BodyEntry& e) {
  makeWorld();
  resolveOwners();
  const bool fresh = !e.body;
  if (fresh || e.shapeDirty) buildShape(e);
  Rigidbody& rb = *e.rb;
  btRigidBody& b = *e.body;
  rb.body = &b;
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
  e.rb->body = nullptr;
}

void PhysicsWorld::Impl::buildStatic(ColliderEntry& c) {
  if (c.object || c.c->isTrigger || c.owner) return;
  GameObject* o = c.c->gameObject();
  c.pos = o->position();
  c.rot = o->rotation();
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
    const MeshSource* src = nullptr;
    for (auto& comp : o->components())
      if (auto* m = dynamic_cast<const MeshSource*>(comp.get()); m && comp->isAlive()) {
        src = m;
        break;
      }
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
  c.object->setUserPointer(nullptr);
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

// The largest contact impulse each body took in this step.
void PhysicsWorld::Impl::recordImpacts() {
  const int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    float sum = 0.f;
    for (int k = 0; k < m->getNumContacts(); ++k) sum += m->getContactPoint(k).getAppliedImpulse();
    if (sum <= 0.f) continue;
    for (const btCollisionObject* o : {m->getBody0(), m->getBody1()}) {
      const btRigidBody* b = btRigidBody::upcast(o);
      if (!b || !b->getUserPointer()) continue;
      auto* e = static_cast<BodyEntry*>(b->getUserPointer());
      e->rb->impact_ = std::max(e->rb->impact_, sum);
    }
  }
}

// Trigger overlaps of this step against the previous step's: new pairs are entries.
void PhysicsWorld::Impl::findOverlaps() {
  std::vector<Pair> now;
  struct Solid {
    Collider* c;
    Rigidbody* owner;
    Obb box;
  };
  std::vector<Solid> solids;  // non-trigger colliders of bodies
  for (auto& c : colliders) {
    if (c.c->isTrigger || !c.owner) continue;
    solids.push_back({c.c, c.owner, c.worldBox()});
  }
  if (solids.empty()) {
    overlaps.clear();
    return;
  }
  for (auto& t : colliders) {
    if (!t.c->isTrigger) continue;
    const Obb& zone = t.worldBox();
    for (const Solid& s : solids) {
      if (t.owner && s.owner == t.owner) continue;  // a body's own trigger
      if (overlap(zone, s.box)) now.push_back({t.c, s.c});
    }
  }
  for (const Pair& p : now)
    if (std::find(overlaps.begin(), overlaps.end(), p) == overlaps.end()) entries.push_back({p.trigger, p.other});
  overlaps = std::move(now);
}

// ---------------------------------------------------------------- the system

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) { g_world = this; }
PhysicsWorld::~PhysicsWorld() {
  impl_->dropWorld();
  if (g_world == this) g_world = nullptr;
}

PhysicsWorld* PhysicsWorld::instance() { return g_world; }

PhysicsWorld& PhysicsWorld::install(Engine& e) {
  PhysicsWorld* w = g_world;
  if (w && std::find(e.systems().begin(), e.systems().end(), w) != e.systems().end()) return *w;
  if (w) {
    w->impl_->dropWorld();
  } else {
    w = new PhysicsWorld();
  }
  e.addSystem(w);
  // Components enabled before the system existed join now.
  e.forEachObject([&](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    for (auto& c : o->components()) {
      if (!c->isAlive() || !c->isActiveAndEnabled()) continue;
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) w->add(*rb);
      if (auto* col = dynamic_cast<BoxCollider*>(c.get())) w->add(*col);
      if (auto* col = dynamic_cast<MeshCollider*>(c.get())) w->add(*col);
    }
  });
  return *w;
}

void PhysicsWorld::uninstall(Engine& e) {
  if (!g_world) return;
  e.removeSystem(g_world);
  delete g_world;
}

void PhysicsWorld::add(Rigidbody& rb) {
  if (impl_->find(rb)) return;
  auto e = std::make_unique<Impl::BodyEntry>();
  e->rb = &rb;
  impl_->bodies.push_back(std::move(e));
  impl_->ownershipDirty = true;
}

void PhysicsWorld::remove(Rigidbody& rb) {
  auto& v = impl_->bodies;
  for (auto it = v.begin(); it != v.end(); ++it)
    if ((*it)->rb == &rb) {
      impl_->dropBody(**it);
      v.erase(it);
      impl_->ownershipDirty = true;
      return;
    }
}

void PhysicsWorld::add(Collider& c) {
  if (impl_->find(c)) return;
  Impl::ColliderEntry e;
  e.c = &c;
  e.box = dynamic_cast<BoxCollider*>(&c);
  impl_->colliders.push_back(std::move(e));
  impl_->ownershipDirty = true;
}

void PhysicsWorld::remove(Collider& c) {
  auto& v = impl_->colliders;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it->c == &c) {
      if (it->owner)
        if (auto* b = impl_->find(*it->owner)) b->shapeDirty = true;
      impl_->dropStatic(*it);
      v.erase(it);
      break;
    }
  std::erase_if(impl_->overlaps, [&](const Impl::Pair& p) { return p.trigger == &c || p.other == &c; });
}

void PhysicsWorld::rebuild(Collider& c) {
  if (auto* e = impl_->find(c)) {
    impl_->dropStatic(*e);
    if (e->owner)
      if (auto* b = impl_->find(*e->owner)) b->shapeDirty = true;
  }
}

btDiscreteDynamicsWorld& PhysicsWorld::dynamics() {
  impl_->makeWorld();
  return *impl_->world;
}

btRigidBody* PhysicsWorld::rigidBody(Rigidbody& rb) {
  Impl::BodyEntry* e = impl_->find(rb);
  if (!e) return nullptr;
  impl_->ensureBody(*e);
  return e->body.get();
}

btRaycastVehicle* PhysicsWorld::raycastVehicle(Rigidbody& rb, bool create) {
  Impl::BodyEntry* e = impl_->find(rb);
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
  for (auto& c : m.colliders) {
    if (c.c->isTrigger || c.owner) continue;
    if (!c.object) {
      m.buildStatic(c);
    } else if (c.box) {
      GameObject* o = c.c->gameObject();
      if (!samePose(o->position(), o->rotation(), c.pos, c.rot)) {
        m.dropStatic(c);
        m.buildStatic(c);
      }
    } else if (c.mesh) {
      // A road whose points were edited: new triangles.
      GameObject* o = c.c->gameObject();
      for (auto& comp : o->components())
        if (auto* src = dynamic_cast<const MeshSource*>(comp.get()); src && comp->isAlive()) {
          if (src->meshVersion() != c.version) {
            m.dropStatic(c);
            m.buildStatic(c);
          }
          break;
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
  for (auto& b : m.bodies) m.syncOut(*b);
  m.findOverlaps();
}

// ---------------------------------------------------------------- 5. dispatch

void PhysicsWorld::afterFixedStep() {
  auto entries = std::move(impl_->entries);
  impl_->entries.clear();
  for (auto& e : entries) {
    Collider* trigger = e.trigger.get();
    Collider* other = e.other.get();
    if (!trigger || !other || !trigger->isActiveAndEnabled() || !other->isActiveAndEnabled()) continue;
    // Recipients first, so a handler that changes the scene cannot upset the walk.
    std::vector<std::pair<Ref<Component>, Ref<Collider>>> calls;
    std::vector<GameObject*> entering{other->gameObject()};
    if (const Impl::ColliderEntry* ce = impl_->find(*other); ce && ce->owner && ce->owner->gameObject() != other->gameObject())
      entering.insert(entering.begin(), ce->owner->gameObject());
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
  for (auto& c : impl_->colliders) c.ownerKnown = false;
  impl_->ownershipDirty = true;
}

}  // namespace patrol
