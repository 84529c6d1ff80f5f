// The physics world's trigger zones: world boxes, the grid broad phase, the overlaps of a step
// against the last one's, and the dispatch of new entries (onTriggerEnter).
#include "platform/physics/PhysicsWorld_Impl.h"

#include <cmath>

namespace patrol {

using namespace physics_world;

namespace {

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

}  // namespace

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

// ---------------------------------------------------------------- dispatch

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
