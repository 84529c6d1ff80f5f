#pragma once
// Triangle meshes on the CPU: positions, normals and per-vertex colours, indexed. The
// renderer batches them (transforming on the CPU), physics reads their triangles.
//
// Built-in primitives by name (builtinMesh), each filling the unit cube centred on the
// object's origin so the object's scale is its size in metres:
//   "box"       1 x 1 x 1 cube, flat faces
//   "bevelbox"  cube with chamfered edges (also "bevelled box", "bevelledbox")
//   "wedge"     prism whose top slopes DOWN towards +Z (full height at -Z): noses, bonnets
//   "ramp"      prism whose top slopes UP towards +Z (zero height at -Z): drive along +Z to jump
//   "cylinder"  axis Y, diameter 1, height 1, smooth sides, flat caps
//   "cone"      axis Y, base diameter 1 at y = -0.5, apex at y = +0.5, faceted
//   "sphere"    diameter 1, faceted (subdivided icosahedron)
//   "plane"     1 x 1 in XZ at y = 0, facing +Y (scale X and Z to size a floor)
//   "quad"      1 x 1 in XY at z = 0, facing -Z (signs, billboards seen from a camera on -Z)
//   "ring"      torus in the XY plane, outer diameter 1, tube diameter 0.12 (checkpoint rings)
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace patrol {

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec4> colors;  // per-vertex tint, multiplied with the renderer's colour; 1 by default
  std::vector<std::uint32_t> indices;  // three per triangle

  std::uint32_t vertex(const Vec3& p, const Vec3& n, const Vec4& c = Vec4(1.f));
  // A triangle of three existing vertices, wound so that its face looks the way the
  // vertices' normals point (callers need not care about the order they pass).
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  // A flat-shaded triangle or quad facing `outward` (any vector on the outer side).
  void flatTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& outward, const Vec4& color = Vec4(1.f));
  void flatQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outward, const Vec4& color = Vec4(1.f));
  // Appends another mesh transformed by m (normals by its inverse transpose), tinted.
  void append(const MeshData& other, const Mat4& m, const Vec4& tint = Vec4(1.f));

  size_t triangleCount() const { return indices.size() / 3; }
  // Three corners per triangle, in mesh space (MeshSource order).
  std::vector<Vec3> triangleList() const;
};

// A built-in primitive (list above), or nullptr for an unknown name. Built once per process;
// `version`, when given, receives its mesh version (see MeshSource.h), the same on every call.
std::shared_ptr<const MeshData> builtinMesh(const std::string& name, std::uint64_t* version = nullptr);
// The same primitive with fewer faces, for things seen from afar: a 6-sided cylinder and cone,
// an icosahedron of 20 faces for the sphere, a plain box for the bevelled one, a coarse ring;
// the others as they are.
std::shared_ptr<const MeshData> builtinMeshLow(const std::string& name);
// The canonical names, for error messages.
const std::vector<std::string>& builtinMeshNames();

}  // namespace patrol
