// The physics world on Bullet (single precision, one discrete dynamics world per scene): the
// engine system, registration of components, queries and the fixed step (sync in, simulate,
// sync out, impacts, trigger overlaps). Its other parts: PhysicsWorld_Impl.h.
#include "platform/physics/PhysicsWorld_Impl.h"

#include <chrono>
#include <cmath>

namespace patrol {

using namespace physics_world;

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

// ---------------------------------------------------------------- the system

namespace {

PhysicsWorld* g_world = nullptr;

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
    e->rays = std::make_unique<VehicleRays>(impl_->world.get(), e->body.get(), &impl_->staticsVersion);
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
  // Static colliders new since the last step: their shapes first, the trees of the triangle
  // meshes side by side on worker threads (a course's road and barriers are about 20 ms of
  // tree building on one core), then each into the world in the order of the list, as one by
  // one, so the broad phase and the run are the same.
  std::vector<Impl::ColliderEntry*> fresh, trees;
  for (Impl::ColliderEntry* ce : m.colliders) {
    Impl::ColliderEntry& c = *ce;
    const bool trigger = c.c->isTrigger;
    if (trigger != c.listedTrigger) m.rolesDirty = true;  // switched by hand
    if (trigger || c.owner) continue;
    if (!c.object) {
      if (m.makeStaticShape(c, &trees)) fresh.push_back(&c);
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
  Impl::buildTrees(trees);
  for (Impl::ColliderEntry* c : fresh) m.addStatic(*c);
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

}  // namespace patrol
