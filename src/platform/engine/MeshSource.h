#pragma once
// Geometry an object offers to other systems, chiefly the physics world: a MeshCollider on
// the same object builds its static triangle mesh from it. RoadMesh and MeshRenderer are
// mesh sources; find one with `obj->getComponent<MeshSource>()`.
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"

namespace patrol {

class MeshSource {
 public:
  virtual ~MeshSource() = default;
  // Triangle list in the object's LOCAL space (metres, before the object's own position,
  // rotation and scale): three corners per triangle, counter-clockwise seen from the side
  // the face looks at (right-handed: the face normal is cross(b - a, c - a)).
  // Built on first use on the main thread; works headless (no GL needed).
  virtual const std::vector<Vec3>& triangles() const = 0;
  // Names the geometry offered now: it changes whenever the triangles change (a road whose
  // points were edited), so a collider can tell when to rebuild. Sources take their versions
  // from newMeshVersion(), so no two geometries ever share one, not even across scene loads
  // where a new mesh may sit at the address of one just freed: caches key on it alone.
  virtual std::uint64_t meshVersion() const = 0;
};

// A mesh version never handed out before in this process (counting up from 1).
inline std::uint64_t newMeshVersion() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace patrol
