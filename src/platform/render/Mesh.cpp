/*
 * Builds triangle meshes on the CPU and keeps the built-in ones in a process-wide cache. The shape
 * makers compute corners and pass them to flatTriangle, flatQuad or vertex plus triangle, which
 * settle winding from an outward hint or from the vertex normals. builtinMesh looks a name up, has
 * it built on the first request and returns the shared result with its version. builtinMeshLow
 * keeps a second cache of coarser shapes and falls back on builtinMesh for the rest. Each cache
 * has its own mutex, and meshes are handed out as const so callers can share them.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/engine/MeshSource.h"

namespace patrol {

// ---------------------------------------------------------------- building

std::uint32_t MeshData::vertex(const Vec3& p, const Vec3& n, const Vec4& c) {
  // The three arrays grow together, so one index serves position, normal and colour alike.
  positions.push_back(p);
  normals.push_back(n);
  colors.push_back(c);
  return static_cast<std::uint32_t>(positions.size() - 1);
}

void MeshData::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  // The cross product gives the face direction for the order a, b, c; if it points against the
  // summed vertex normals, two corners are swapped. The corners (0,0,0), (1,0,0), (0,1,0) give a
  // face along +Z, so with normals along -Z they are stored as a, c, b.
  const Vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
  const Vec3 want = normals[a] + normals[b] + normals[c];
  if (glm::dot(face, want) < 0.f) std::swap(b, c);
  indices.insert(indices.end(), {a, b, c});
}

void MeshData::flatTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& outward, const Vec4& color) {
  Vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  // The cross product's length is twice the triangle's area. A collapsed triangle is dropped here,
  // because dividing by a length near zero would give useless normals.
  if (len < 1e-12f) return;
  n /= len;
  if (glm::dot(n, outward) < 0.f) n = -n;
  const auto i = vertex(a, n, color), j = vertex(b, n, color), k = vertex(c, n, color);
  triangle(i, j, k);
}

void MeshData::flatQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outward, const Vec4& color) {
  // The cross product of the two diagonals still gives a normal when two neighbouring corners
  // coincide, where one taken from the edges at that corner would vanish.
  Vec3 n = glm::cross(c - a, d - b);
  const float len = glm::length(n);
  if (len < 1e-12f) return;
  n /= len;
  if (glm::dot(n, outward) < 0.f) n = -n;
  // The quad gets four vertices of its own, so its normal is not blended with a neighbour's and
  // the edges stay hard. It is split along the diagonal a-c, so the corners must come in order
  // round the outline.
  const auto i = vertex(a, n, color), j = vertex(b, n, color), k = vertex(c, n, color), l = vertex(d, n, color);
  triangle(i, j, k);
  triangle(i, k, l);
}

void MeshData::append(const MeshData& o, const Mat4& m, const Vec4& tint) {
  // Under uneven scale a normal moved by m itself would tilt off its surface. With scale (2,1,1)
  // the direction (1,1,0) becomes (0.5,1,0) before it is normalised.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
  // A mirroring transform reverses the winding, so the last two indices of each triangle are
  // exchanged below to keep faces pointing the way their normals do.
  const bool flip = glm::determinant(glm::mat3(m)) < 0.f;
  // Taken before anything is added: the other mesh's index 0 has to land on the first vertex
  // appended here.
  const auto base = static_cast<std::uint32_t>(positions.size());
  for (size_t i = 0; i < o.positions.size(); ++i) {
    positions.push_back(Vec3(m * Vec4(o.positions[i], 1.f)));
    normals.push_back(glm::normalize(nm * o.normals[i]));
    // Vertices without a colour entry count as white, so they take the tint unchanged.
    colors.push_back((i < o.colors.size() ? o.colors[i] : Vec4(1.f)) * tint);
  }
  // Testing i + 2 drops an incomplete triple at the end and copes with an empty index list.
  for (size_t i = 0; i + 2 < o.indices.size(); i += 3) {
    indices.push_back(base + o.indices[i]);
    indices.push_back(base + o.indices[flip ? i + 2 : i + 1]);
    indices.push_back(base + o.indices[flip ? i + 1 : i + 2]);
  }
}

std::vector<Vec3> MeshData::triangleList() const {
  std::vector<Vec3> out;
  out.reserve(indices.size());
  for (auto i : indices) out.push_back(positions[i]);
  return out;
}

// ---------------------------------------------------------------- primitives

namespace {


// Makes the six faces in one loop by letting u and v be the two axes that follow the face's own.
// For axis 0 and s = 1 the corners are (0.5, ±0.5, ±0.5). The same corner order serves both signs
// because flatQuad turns the face outwards.
MeshData makeBox() {
  MeshData m;
  for (int axis = 0; axis < 3; ++axis)
    for (float s : {-1.f, 1.f}) {
      Vec3 n(0.f);
      n[axis] = s;
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      Vec3 p[4];
      const float su[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, sv[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
      for (int k = 0; k < 4; ++k) {
        p[k] = n * 0.5f;
        p[k][u] = su[k];
        p[k][v] = sv[k];
      }
      m.flatQuad(p[0], p[1], p[2], p[3], n);
    }
  return m;
}

// Builds 6 inset faces, 12 edge strips and 8 corner triangles, 44 triangles in total. With b =
// 0.08 the faces lie at 0.5 and reach to 0.42, and the strips and corners join those same points,
// so no gap opens.
MeshData makeBevelBox(float b) {
  MeshData m;
  const float h = 0.5f, in = 0.5f - b;
  // Faces, inset by the bevel.
  for (int axis = 0; axis < 3; ++axis)
    for (float s : {-1.f, 1.f}) {
      Vec3 n(0.f);
      n[axis] = s;
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      Vec3 p[4];
      const float su[4] = {-in, in, in, -in}, sv[4] = {-in, -in, in, in};
      for (int k = 0; k < 4; ++k) {
        p[k] = n * h;
        p[k][u] = su[k];
        p[k][v] = sv[k];
      }
      m.flatQuad(p[0], p[1], p[2], p[3], n);
    }
  // Edge strips between two faces.
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      // The axis the edge runs along is the one left over: i = 0 and j = 2 give k = 1. Three axis
      // pairs with four sign choices make the 12 edges.
      const int k = 3 - i - j;
      for (float si : {-1.f, 1.f})
        for (float sj : {-1.f, 1.f}) {
          auto pt = [&](float ai, float aj, float ak) {
            Vec3 p;
            p[i] = ai;
            p[j] = aj;
            p[k] = ak;
            return p;
          };
          const Vec3 a = pt(si * h, sj * in, -in), bb = pt(si * h, sj * in, in);
          const Vec3 c = pt(si * in, sj * h, in), d = pt(si * in, sj * h, -in);
          Vec3 out(0.f);
          out[i] = si;
          out[j] = sj;
          m.flatQuad(a, bb, c, d, out);
        }
    }
  // Corner triangles.
  for (float sx : {-1.f, 1.f})
    for (float sy : {-1.f, 1.f})
      for (float sz : {-1.f, 1.f}) {
        const Vec3 a(sx * h, sy * in, sz * in), bb(sx * in, sy * h, sz * in), c(sx * in, sy * in, sz * h);
        m.flatTriangle(a, bb, c, Vec3(sx, sy, sz));
      }
  return m;
}

// Prism along X whose cross-section in (z, y) is the triangle a, b, c.
MeshData makePrism(Vec2 a, Vec2 b, Vec2 c) {
  MeshData m;
  const Vec2 centre = (a + b + c) / 3.f;
  const Vec2 pts[3] = {a, b, c};
  // The 2D points hold z first and then y, so the two are exchanged on the way into 3D.
  auto P = [](float x, Vec2 zy) { return Vec3(x, zy.y, zy.x); };
  m.flatTriangle(P(-0.5f, a), P(-0.5f, b), P(-0.5f, c), Vec3(-1, 0, 0));
  m.flatTriangle(P(0.5f, a), P(0.5f, b), P(0.5f, c), Vec3(1, 0, 0));
  for (int i = 0; i < 3; ++i) {
    const Vec2 p = pts[i], q = pts[(i + 1) % 3];
    // The centroid lies inside the triangle, so the line from it to an edge's middle points out
    // through that side, whichever way round a, b, c run.
    const Vec2 mid = (p + q) * 0.5f - centre;
    m.flatQuad(P(-0.5f, p), P(-0.5f, q), P(0.5f, q), P(0.5f, p), Vec3(0.f, mid.y, mid.x));
  }
  return m;
}

MeshData makeCylinder(int segs) {
  MeshData m;
  for (int i = 0; i < segs; ++i) {
    const float a0 = 2 * kPi * i / segs, a1 = 2 * kPi * (i + 1) / segs;
    // Neighbouring segments repeat their shared edge with the same radial normal, which makes the
    // side look smooth.
    const Vec3 n0(std::cos(a0), 0, std::sin(a0)), n1(std::cos(a1), 0, std::sin(a1));
    const auto b0 = m.vertex(n0 * 0.5f + Vec3(0, -0.5f, 0), n0), t0 = m.vertex(n0 * 0.5f + Vec3(0, 0.5f, 0), n0);
    const auto b1 = m.vertex(n1 * 0.5f + Vec3(0, -0.5f, 0), n1), t1 = m.vertex(n1 * 0.5f + Vec3(0, 0.5f, 0), n1);
    m.triangle(b0, b1, t1);
    m.triangle(b0, t1, t0);
  }
  for (float s : {-1.f, 1.f}) {
    const Vec3 n(0, s, 0);
    // The caps get vertices of their own with a normal along Y; sharing the side's would round off
    // the rim.
    const auto c = m.vertex(Vec3(0, 0.5f * s, 0), n);
    std::uint32_t first = 0, prev = 0;
    for (int i = 0; i <= segs; ++i) {
      const float a = 2 * kPi * i / segs;
      // The last step returns to the first rim vertex, which closes the fan exactly. Step 0 makes
      // no triangle, so segs steps remain for segs triangles.
      const auto v = i == segs ? first : m.vertex(Vec3(0.5f * std::cos(a), 0.5f * s, 0.5f * std::sin(a)), n);
      if (i == 0) first = v;
      else m.triangle(c, prev, v);
      prev = v;
    }
  }
  return m;
}

MeshData makeCone(int segs) {
  MeshData m;
  const Vec3 apex(0, 0.5f, 0);
  for (int i = 0; i < segs; ++i) {
    const float a0 = 2 * kPi * i / segs, a1 = 2 * kPi * (i + 1) / segs;
    const Vec3 p0(0.5f * std::cos(a0), -0.5f, 0.5f * std::sin(a0)), p1(0.5f * std::cos(a1), -0.5f, 0.5f * std::sin(a1));
    m.flatTriangle(p0, p1, apex, (p0 + p1) * 0.5f + Vec3(0, 0.25f, 0));
    m.flatTriangle(p0, p1, Vec3(0, -0.5f, 0), Vec3(0, -1, 0));
  }
  return m;
}

// Starts from an icosahedron of 12 points and 20 faces; each pass splits a triangle into four, so
// subdiv 1 gives 80 faces and 42 points.
MeshData makeSphere(int subdiv) {
  const float t = (1.f + std::sqrt(5.f)) / 2.f;
  std::vector<Vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                         {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (auto& p : v) p = glm::normalize(p);
  std::vector<glm::uvec3> f = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                               {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                               {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
  for (int s = 0; s < subdiv; ++s) {
    std::map<std::pair<unsigned, unsigned>, unsigned> mid;
    auto midpoint = [&](unsigned a, unsigned b) {
      // Two triangles share an edge and may walk it in opposite directions. Sorting the ends gives
      // both the same key, so the midpoint is made once.
      const std::pair<unsigned, unsigned> key(std::min(a, b), std::max(a, b));
      auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      // Normalising pushes the midpoint out to the unit sphere; left on the edge, the new faces
      // would lie flat in the old one.
      v.push_back(glm::normalize(v[a] + v[b]));
      return mid[key] = static_cast<unsigned>(v.size() - 1);
    };
    std::vector<glm::uvec3> next;
    for (auto& tri : f) {
      const unsigned a = midpoint(tri.x, tri.y), b = midpoint(tri.y, tri.z), c = midpoint(tri.z, tri.x);
      next.insert(next.end(), {{tri.x, a, c}, {tri.y, b, a}, {tri.z, c, b}, {a, b, c}});
    }
    f = std::move(next);
  }
  MeshData m;
  for (auto& tri : f) {
    const Vec3 a = v[tri.x] * 0.5f, b = v[tri.y] * 0.5f, c = v[tri.z] * 0.5f;
    m.flatTriangle(a, b, c, a + b + c);
  }
  return m;
}

MeshData makePlane() {
  MeshData m;
  m.flatQuad(Vec3(-0.5f, 0, -0.5f), Vec3(0.5f, 0, -0.5f), Vec3(0.5f, 0, 0.5f), Vec3(-0.5f, 0, 0.5f), Vec3(0, 1, 0));
  return m;
}

MeshData makeQuad() {
  MeshData m;
  m.flatQuad(Vec3(-0.5f, -0.5f, 0), Vec3(0.5f, -0.5f, 0), Vec3(0.5f, 0.5f, 0), Vec3(-0.5f, 0.5f, 0), Vec3(0, 0, -1));
  return m;
}

MeshData makeRing(int major, int minor) {
  MeshData m;
  // R + r = 0.5, so the outer edge touches the unit cube.
  const float R = 0.44f, r = 0.06f;
  std::vector<std::uint32_t> idx;
  // Both loops include the end angle, repeating the seam vertices so that the index grid needs no
  // wrap-around. Sizes 40 and 8 give 41 x 9 = 369 vertices and 640 triangles.
  for (int i = 0; i <= major; ++i) {
    const float a = 2 * kPi * i / major;
    const Vec3 dir(std::cos(a), std::sin(a), 0);
    for (int j = 0; j <= minor; ++j) {
      const float b = 2 * kPi * j / minor;
      const Vec3 n = dir * std::cos(b) + Vec3(0, 0, std::sin(b));
      idx.push_back(m.vertex(dir * R + n * r, n));
    }
  }
  for (int i = 0; i < major; ++i)
    for (int j = 0; j < minor; ++j) {
      // A row holds minor + 1 entries: with minor = 8, cell i = 1, j = 2 has a at idx[11] and b at
      // idx[20].
      const auto a = idx[i * (minor + 1) + j], b = idx[(i + 1) * (minor + 1) + j];
      const auto c = idx[(i + 1) * (minor + 1) + j + 1], d = idx[i * (minor + 1) + j + 1];
      m.triangle(a, b, c);
      m.triangle(a, c, d);
    }
  return m;
}

// The mutex guards the map; the version is kept beside the mesh so repeated requests for a name
// report the same one.
struct Library {
  std::mutex mutex;
  struct Entry {
    std::shared_ptr<const MeshData> mesh;
    std::uint64_t version;
  };
  std::map<std::string, Entry> meshes;
};

Library& library() {
  static Library lib;
  return lib;
}

// Names must match exactly. An alias builds the same shape but is cached under its own name, with
// its own version.
std::shared_ptr<const MeshData> build(const std::string& name) {
  auto make = [](MeshData m) { return std::make_shared<const MeshData>(std::move(m)); };
  if (name == "box") return make(makeBox());
  if (name == "bevelbox" || name == "bevelled box" || name == "bevelledbox") return make(makeBevelBox(0.08f));
  // Points are (z, y), and the third one places the tall side: z = -0.5 for the wedge, z = 0.5 for
  // the ramp.
  if (name == "wedge") return make(makePrism({-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}));
  if (name == "ramp") return make(makePrism({-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}));
  if (name == "cylinder") return make(makeCylinder(18));
  if (name == "cone") return make(makeCone(12));
  if (name == "sphere") return make(makeSphere(1));  // 80 faces: round enough, light on vertices
  if (name == "plane") return make(makePlane());
  if (name == "quad") return make(makeQuad());
  if (name == "ring") return make(makeRing(40, 8));
  return nullptr;
}

}  // namespace

std::shared_ptr<const MeshData> builtinMesh(const std::string& name, std::uint64_t* version) {
  Library& lib = library();
  // Held while building too, so two threads asking for a new name cannot both build it.
  std::lock_guard lock(lib.mutex);
  auto it = lib.meshes.find(name);
  if (it == lib.meshes.end()) {
    auto m = build(name);
    // Unknown names are not cached, and version is left untouched.
    if (!m) return nullptr;
    it = lib.meshes.emplace(name, Library::Entry{std::move(m), newMeshVersion()}).first;
  }
  if (version) *version = it->second.version;
  return it->second.mesh;
}

std::shared_ptr<const MeshData> builtinMeshLow(const std::string& name) {
  // builtinMesh takes the library's mutex while this one is held. It does not take this one in
  // turn, so the two cannot deadlock.
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const MeshData>> low;
  std::lock_guard lock(mutex);
  if (auto it = low.find(name); it != low.end()) return it->second;
  auto make = [](MeshData m) { return std::make_shared<const MeshData>(std::move(m)); };
  std::shared_ptr<const MeshData> m;
  if (name == "cylinder") m = make(makeCylinder(6));
  else if (name == "cone") m = make(makeCone(6));
  else if (name == "sphere") m = make(makeSphere(0));
  else if (name == "ring") m = make(makeRing(16, 4));
  else if (name == "bevelbox" || name == "bevelled box" || name == "bevelledbox") m = make(makeBox());
  else m = builtinMesh(name);
  // For shapes without a coarse form this stores the very pointer builtinMesh returned. An unknown
  // name stores nothing.
  if (m) low.emplace(name, m);
  return m;
}

const std::vector<std::string>& builtinMeshNames() {
  // Has to be kept in step with the names build accepts; aliases are left out.
  static const std::vector<std::string> names = {"box", "bevelbox", "wedge", "ramp", "cylinder", "cone", "sphere", "plane", "quad", "ring"};
  return names;
}

}  // namespace patrol
