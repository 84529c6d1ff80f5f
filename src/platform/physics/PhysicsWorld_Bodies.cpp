// The physics world's bodies: which body each collider belongs to, a body's compound shape and
// Bullet body, its wheel rays, syncing poses in and out of a step, and contact impacts.
#include "platform/physics/PhysicsWorld_Impl.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace patrol {

using namespace physics_world;

// ---------------------------------------------------------------- into the world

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

// ---------------------------------------------------------------- the step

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

namespace {

constexpr btScalar kNearMargin = 2.f;  // metres round a ray's box when the leaves near it are gathered
constexpr size_t kNearBoxes = 16;      // kept boxes per vehicle: four wheels over a few meshes each

// How Bullet's ray test reports a triangle hit: the normal into world space, then the caller.
struct MeshRayBridge : btTriangleRaycastCallback {
  MeshRayBridge(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb, const btCollisionObject& o)
      : btTriangleRaycastCallback(from, to, cb.m_flags), cb_(cb), object_(o), transform_(o.getWorldTransform()) {}
  btScalar reportHit(const btVector3& normalLocal, btScalar fraction, int part, int triangle) override {
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = part;
    info.m_triangleIndex = triangle;
    const btVector3 normalWorld = transform_.getBasis() * normalLocal;
    btCollisionWorld::LocalRayResult r(&object_, &info, normalWorld, fraction);
    return cb_.addSingleResult(r, true);
  }
  btCollisionWorld::RayResultCallback& cb_;
  const btCollisionObject& object_;
  btTransform transform_;
};

bool contains(const unsigned short* outerMin, const unsigned short* outerMax, const unsigned short* innerMin, const unsigned short* innerMax) {
  for (int k = 0; k < 3; ++k)
    if (innerMin[k] < outerMin[k] || innerMax[k] > outerMax[k]) return false;
  return true;
}

}  // namespace

VehicleRays::Near* VehicleRays::nearLeaves(const btCollisionObject& o, const btQuantizedBvh& bvh, const btStridingMeshInterface& mesh,
                                           const btVector3& aabbMin, const btVector3& aabbMax, const unsigned short* qmin,
                                           const unsigned short* qmax) {
  if (*staticsVersion_ != seenVersion_) {
    near_.clear();
    seenVersion_ = *staticsVersion_;
  }
  ++clock_;
  for (Near& n : near_)
    if (n.object == &o && contains(n.qmin, n.qmax, qmin, qmax)) {
      n.used = clock_;
      return &n;
    }
  Near* n = near_.size() < kNearBoxes ? &near_.emplace_back()
                                      : &*std::min_element(near_.begin(), near_.end(), [](const Near& a, const Near& b) { return a.used < b.used; });
  n->object = nullptr;
  n->leaves.clear();
  const btVector3 margin(kNearMargin, kNearMargin, kNearMargin);
  bvh.quantizeWithClamp(n->qmin, aabbMin - margin, 0);
  bvh.quantizeWithClamp(n->qmax, aabbMax + margin, 1);
  if (!contains(n->qmin, n->qmax, qmin, qmax)) return nullptr;
  // Every leaf whose box meets the gathered box, in the tree's order (a walk that skips a
  // subtree whose box misses it).
  const auto& nodes = const_cast<btQuantizedBvh&>(bvh).getQuantizedNodeArray();
  if (nodes.size() == 0) return nullptr;
  const int end = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
  const btVector3& scaling = mesh.getScaling();
  for (int i = 0; i < end;) {
    const btQuantizedBvhNode& node = nodes[i];
    const bool overlap = testQuantizedAabbAgainstQuantizedAabb(n->qmin, n->qmax, node.m_quantizedAabbMin, node.m_quantizedAabbMax) != 0;
    if (!node.isLeafNode()) {
      i += overlap ? 1 : node.getEscapeIndex();
      continue;
    }
    ++i;
    if (!overlap) continue;
    Leaf leaf;
    std::copy_n(node.m_quantizedAabbMin, 3, leaf.qmin);
    std::copy_n(node.m_quantizedAabbMax, 3, leaf.qmax);
    leaf.part = node.getPartId();
    leaf.triangle = node.getTriangleIndex();
    const unsigned char *vertices = nullptr, *indices = nullptr;
    int numVertices = 0, stride = 0, indexStride = 0, faces = 0;
    PHY_ScalarType vertexType, indexType;
    mesh.getLockedReadOnlyVertexIndexBase(&vertices, numVertices, vertexType, stride, &indices, indexStride, faces, indexType, leaf.part);
    const bool plain = vertexType == PHY_FLOAT && indexType == PHY_INTEGER;
    if (plain) {
      const auto* index = reinterpret_cast<const unsigned int*>(indices + leaf.triangle * indexStride);
      for (int k = 2; k >= 0; --k) {
        const auto* v = reinterpret_cast<const float*>(vertices + index[k] * stride);
        leaf.v[k] = btVector3(v[0] * scaling.getX(), v[1] * scaling.getY(), v[2] * scaling.getZ());
      }
    }
    mesh.unLockReadOnlyVertexBase(leaf.part);
    if (!plain) return nullptr;
    n->leaves.push_back(leaf);
  }
  n->object = &o;
  n->used = clock_;
  return n;
}

bool VehicleRays::meshRay(const btCollisionObject& o, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb) {
  const btCollisionShape* shape = o.getCollisionShape();
  if (!shape || shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return false;
  auto* mesh = const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(shape));
  btOptimizedBvh* bvh = mesh->getOptimizedBvh();
  if (!bvh || !bvh->isQuantized() || !mesh->getMeshInterface()) return false;
  // The ray in the mesh's own space, and what the tree's ray walk works out once a ray.
  const btTransform toLocal = o.getWorldTransform().inverse();
  const btVector3 a = toLocal * from, b = toLocal * to;
  btVector3 inverse = b - a;
  inverse.safeNormalize();
  const btScalar lambdaMax = inverse.dot(b - a);
  for (int k = 0; k < 3; ++k) inverse[k] = inverse[k] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / inverse[k];
  const unsigned int sign[3] = {inverse[0] < 0.0, inverse[1] < 0.0, inverse[2] < 0.0};
  btVector3 lo = a, hi = a;
  lo.setMin(b);
  hi.setMax(b);
  unsigned short qmin[3], qmax[3];
  bvh->quantizeWithClamp(qmin, lo, 0);
  bvh->quantizeWithClamp(qmax, hi, 1);
  const Near* near = nearLeaves(o, *bvh, *mesh->getMeshInterface(), lo, hi, qmin, qmax);
  if (!near) return false;
  MeshRayBridge bridge(a, b, cb, o);
  bridge.m_hitFraction = cb.m_closestHitFraction;
  // A leaf the walk reaches is one whose own boxes pass (a parent's box holds its children's),
  // so testing each kept leaf as the walk tests it processes the same triangles in the same order.
  for (const Leaf& leaf : near->leaves) {
    if (!testQuantizedAabbAgainstQuantizedAabb(qmin, qmax, leaf.qmin, leaf.qmax)) continue;
    btVector3 bounds[2] = {bvh->unQuantize(leaf.qmin), bvh->unQuantize(leaf.qmax)};
    btScalar param = 1.0;
    if (!btRayAabb2(a, inverse, sign, bounds, param, 0.0f, lambdaMax)) continue;
    btVector3 triangle[3] = {leaf.v[0], leaf.v[1], leaf.v[2]};
    bridge.processTriangle(triangle, leaf.part, leaf.triangle);
  }
  return true;
}

void* VehicleRays::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    Callback(const btVector3& a, const btVector3& b, const btCollisionObject* self, VehicleRays* rays)
        : ClosestRayResultCallback(a, b), self_(self), rays_(rays) {}
    // Asked for each object whose box the ray crosses, in the broad phase's order, just before
    // the object's own test: a static triangle mesh gets its test here and Bullet's is skipped.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o == self_ || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
      if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
      if (!btRigidBody::upcast(o) && rays_->meshRay(*o, m_rayFromWorld, m_rayToWorld, const_cast<Callback&>(*this))) return false;
      return true;
    }
    const btCollisionObject* self_;
    VehicleRays* rays_;
  } cb(from, to, chassis_, this);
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

}  // namespace patrol
