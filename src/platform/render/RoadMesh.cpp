/*
 * Turns a road's control points into geometry: a smooth curve is sampled into evenly spaced
 * frames, and a fixed cross-section is swept from one frame to the next. The frames, the two drawn
 * meshes, the collision triangles and the version number form one cache, rebuilt together in
 * ensureBuilt. Each public query calls ensureBuilt first, so edits to the fields take effect at
 * the next query. That rebuild rewrites the cached containers in place, so a reference from an
 * accessor does not keep the old geometry.
 */
#include "platform/render/RoadMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/content/Registry.h"

namespace patrol {

namespace {

// Passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents, so neighbouring
// spans join smoothly.
Vec3 catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.f * p1) + (-p0 + p2) * t + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t2 + (-p0 + 3.f * p1 - 3.f * p2 + p3) * t3);
}

}  // namespace

// A field that affects geometry must be copied here, or editing it will not trigger a rebuild.
RoadMesh::Shape RoadMesh::shape() const {
  Shape sh{};
  sh.f[0] = width;
  sh.f[1] = kerbWidth;
  sh.f[2] = kerbHeight;
  sh.f[3] = thickness;
  sh.f[4] = segmentLength;
  sh.i[0] = lanes;
  sh.i[1] = laneMarkings ? 1 : 0;
  sh.i[2] = closed ? 1 : 0;
  sh.c[0] = color;
  sh.c[1] = kerbColor;
  sh.c[2] = kerbColor2;
  sh.c[3] = lineColor;
  return sh;
}

// The comparison is bitwise, so a NaN field matches itself and does not force a rebuild on every
// query. The cache is marked built before the early returns, so a road too short to build stays
// empty without being retried.
void RoadMesh::ensureBuilt() const {
  const Shape sh = shape();
  if (built_ && builtPoints_.size() == points.size() && std::memcmp(&sh, &builtShape_, sizeof sh) == 0 &&
      (points.empty() || std::memcmp(points.data(), builtPoints_.data(), points.size() * sizeof(Vec3)) == 0))
    return;
  built_ = true;
  builtShape_ = sh;
  builtPoints_ = points;
  // Taken before the early returns, so a road that becomes empty also changes version.
  version_ = newMeshVersion();
  frames_.clear();
  mesh_ = MeshData();
  paint_ = MeshData();
  collision_.clear();

  // --- centre line: a Catmull-Rom curve through the points, resampled by arc length.
  const size_t n = points.size();
  if (n < 2) return;
  const float step = std::max(0.25f, segmentLength);
  std::vector<Vec3> dense;
  const size_t spans = closed ? n : n - 1;
  // Supplies the neighbours beyond the ends. A loop wraps, so with 4 points index -1 gives point
  // 3; an open road mirrors its second point through the first, and likewise at the far end.
  auto P = [&](long i) {
    if (closed) return points[static_cast<size_t>(((i % static_cast<long>(n)) + static_cast<long>(n)) % static_cast<long>(n))];
    if (i < 0) return points[0] * 2.f - points[1];
    if (i >= static_cast<long>(n)) return points[n - 1] * 2.f - points[n - 2];
    return points[static_cast<size_t>(i)];
  };
  for (size_t s = 0; s < spans; ++s) {
    const Vec3 a = P(static_cast<long>(s)), b = P(static_cast<long>(s) + 1);
    // Four fine samples per step of chord: 10 m at a step of 2 gives 20. Coincident points give 0,
    // which the clamp raises to 1.
    const int sub = std::clamp(static_cast<int>(std::ceil(glm::length(b - a) / step)) * 4, 1, 4000);
    for (int k = 0; k < sub; ++k)
      dense.push_back(catmullRom(P(static_cast<long>(s) - 1), a, b, P(static_cast<long>(s) + 2), static_cast<float>(k) / sub));
  }
  // Each span stops short of t = 1, so the final point is added here. On a loop it repeats the
  // first point.
  dense.push_back(closed ? points[0] : points[n - 1]);

  std::vector<Vec3> line{dense[0]};
  float carried = 0.f;
  for (size_t i = 1; i < dense.size(); ++i) {
    Vec3 a = dense[i - 1];
    const Vec3 b = dense[i];
    float seg = glm::length(b - a);
    // carried is the distance since the last emitted sample. With a step of 2, carried 1.5 and a
    // 1.2 m piece, a sample lands 0.5 m in and 0.7 m carries over.
    while (carried + seg >= step && seg > 0.f) {
      const float t = (step - carried) / seg;
      a = a + (b - a) * t;
      seg = glm::length(b - a);
      line.push_back(a);
      carried = 0.f;
    }
    carried += seg;
  }
  // Makes the line finish exactly on the end point without a sliver segment. At a step of 2, a 0.6
  // m remainder becomes its own segment, while 0.4 m is absorbed by moving the last sample.
  if (glm::length(line.back() - dense.back()) > step * 0.25f) line.push_back(dense.back());
  else line.back() = dense.back();
  if (line.size() < 2) return;

  float dist = 0.f;
  Vec3 lastRight(1, 0, 0);
  for (size_t i = 0; i < line.size(); ++i) {
    // On a loop the last sample equals the first, so the neighbours across the seam are the
    // second-to-last and second samples; both ends then get the same direction.
    const Vec3 prev = i > 0 ? line[i - 1] : (closed ? line[line.size() - 2] : line[0]);
    const Vec3 next = i + 1 < line.size() ? line[i + 1] : (closed ? line[1] : line[i]);
    Vec3 fwd = next - prev;
    if (glm::length(fwd) < 1e-6f) fwd = Vec3(0, 0, 1);
    fwd = glm::normalize(fwd);
    Vec3 right = glm::cross(Vec3(0, 1, 0), fwd);
    // A vertical direction has no horizontal right, so the previous one is kept.
    right = glm::length(right) < 1e-4f ? lastRight : glm::normalize(right);
    lastRight = right;
    if (i > 0) dist += glm::length(line[i] - line[i - 1]);
    frames_.push_back(RoadFrame{line[i], fwd, right, dist});
  }

  // --- cross-sections, left to right, between consecutive frames.
  const float hw = width * 0.5f, kw = std::max(0.f, kerbWidth), kh = kw > 0.f ? kerbHeight : 0.f;
  const Vec3 up(0, 1, 0);
  MeshData& lines = paint_;
  // Expands the triangles added since firstIndex into plain positions, three per triangle.
  auto addCollide = [&](const MeshData& m, size_t firstIndex) {
    for (size_t k = firstIndex; k < m.indices.size(); ++k) collision_.push_back(m.positions[m.indices[k]]);
  };
  for (size_t i = 0; i + 1 < frames_.size(); ++i) {
    const RoadFrame& f0 = frames_[i];
    const RoadFrame& f1 = frames_[i + 1];
    auto at = [](const RoadFrame& f, float x, float y) { return f.position + f.right * x + Vec3(0, y, 0); };
    const size_t before = mesh_.indices.size(), paintBefore = paint_.indices.size();
    mesh_.flatQuad(at(f0, -hw, 0), at(f1, -hw, 0), at(f1, hw, 0), at(f0, hw, 0), up, color);
    // One colour covers the whole segment, chosen by its start: 2 m gives floor(1.33) = 1, so
    // kerbColor2.
    const bool stripe = static_cast<int>(std::floor(f0.distance / 1.5f)) % 2 == 0;
    const Vec4 kc = stripe ? kerbColor : kerbColor2;
    for (float side : {-1.f, 1.f}) {
      const Vec3 out = f0.right * side;
      if (kw > 0.f) {
        paint_.flatQuad(at(f0, side * hw, kh), at(f1, side * hw, kh), at(f1, side * (hw + kw), kh), at(f0, side * (hw + kw), kh), up, kc);
        paint_.flatQuad(at(f0, side * hw, 0), at(f1, side * hw, 0), at(f1, side * hw, kh), at(f0, side * hw, kh), -out, kc);
      }
      // Without kerbs kw and kh are both 0, so the skirt starts at the asphalt's own edge and
      // height.
      const float edge = hw + kw;
      mesh_.flatQuad(at(f0, side * edge, kh), at(f1, side * edge, kh), at(f1, side * edge, -thickness), at(f0, side * edge, -thickness), out,
                     color * Vec4(0.7f, 0.7f, 0.7f, 1.f));
    }
    // Must run before the markings are added to paint_, which keeps them out of the collision
    // triangles.
    addCollide(mesh_, before);
    addCollide(paint_, paintBefore);

    if (laneMarkings) {
      // The lift keeps the lines from flickering against the asphalt in the depth test.
      const float lw = 0.15f, lift = 0.015f;
      for (float side : {-1.f, 1.f}) {
        const float x = side * (hw - 0.35f);
        lines.flatQuad(at(f0, x - lw, lift), at(f1, x - lw, lift), at(f1, x + lw, lift), at(f0, x + lw, lift), up, lineColor);
      }
      // The 0.01 stops rounding from putting a distance just under a multiple of 3 in the previous
      // interval. On a straight with 2 m segments, those starting at 0 and 2 are painted and the
      // one at 4 is not.
      const bool dash = static_cast<int>(std::floor((f0.distance + 0.01f) / 3.f)) % 2 == 0;
      for (int l = 1; dash && l < lanes; ++l) {
        const float x = -hw + width * static_cast<float>(l) / static_cast<float>(lanes);
        lines.flatQuad(at(f0, x - lw * 0.8f, lift), at(f1, x - lw * 0.8f, lift), at(f1, x + lw * 0.8f, lift), at(f0, x + lw * 0.8f, lift), up,
                       lineColor);
      }
    }
  }
  // End caps so an open road is not hollow seen from its ends.
  if (!closed) {
    for (int e = 0; e < 2; ++e) {
      const RoadFrame& f = e == 0 ? frames_.front() : frames_.back();
      const Vec3 out = f.forward * (e == 0 ? -1.f : 1.f);
      const float edge = hw + kw;
      const size_t before = mesh_.indices.size();
      mesh_.flatQuad(f.position - f.right * edge + Vec3(0, kh, 0), f.position + f.right * edge + Vec3(0, kh, 0),
                     f.position + f.right * edge - Vec3(0, thickness, 0), f.position - f.right * edge - Vec3(0, thickness, 0), out,
                     color * Vec4(0.7f, 0.7f, 0.7f, 1.f));
      addCollide(mesh_, before);
    }
  }
}

const std::vector<RoadFrame>& RoadMesh::centreLine() const {
  ensureBuilt();
  return frames_;
}

float RoadMesh::length() const {
  ensureBuilt();
  return frames_.empty() ? 0.f : frames_.back().distance;
}

RoadFrame RoadMesh::frameAt(float d) const {
  ensureBuilt();
  if (frames_.empty()) return {};
  const float total = frames_.back().distance;
  // The second fmod brings negative distances into range: on a 100 m loop, -10 becomes 90.
  if (closed && total > 0.f) d = std::fmod(std::fmod(d, total) + total, total);
  d = std::clamp(d, 0.f, total);
  auto it = std::lower_bound(frames_.begin(), frames_.end(), d, [](const RoadFrame& f, float v) { return f.distance < v; });
  if (it == frames_.begin()) return frames_.front();
  if (it == frames_.end()) return frames_.back();
  const RoadFrame& b = *it;
  const RoadFrame& a = *(it - 1);
  // Frames at 4 and 6 m with d = 5 give t = 0.5. Equal distances give 0 instead of dividing by
  // zero.
  const float t = b.distance > a.distance ? (d - a.distance) / (b.distance - a.distance) : 0.f;
  RoadFrame r;
  r.position = a.position + (b.position - a.position) * t;
  r.forward = glm::normalize(a.forward + (b.forward - a.forward) * t);
  r.right = glm::normalize(a.right + (b.right - a.right) * t);
  r.distance = d;
  return r;
}

const MeshData& RoadMesh::mesh() const {
  ensureBuilt();
  return mesh_;
}

const MeshData& RoadMesh::paintMesh() const {
  ensureBuilt();
  return paint_;
}

const std::vector<Vec3>& RoadMesh::triangles() const {
  ensureBuilt();
  return collision_;
}

std::uint64_t RoadMesh::meshVersion() const {
  ensureBuilt();
  return version_;
}

// mainTexture and isStatic are not part of Shape, so changing them leaves the geometry and its
// version alone.
PATROL_COMPONENT(RoadMesh) {
  t.field("points", &RoadMesh::points);
  t.field("width", &RoadMesh::width);
  t.field("lanes", &RoadMesh::lanes);
  t.field("laneMarkings", &RoadMesh::laneMarkings);
  t.field("kerbWidth", &RoadMesh::kerbWidth);
  t.field("kerbHeight", &RoadMesh::kerbHeight);
  t.field("thickness", &RoadMesh::thickness);
  t.field("segmentLength", &RoadMesh::segmentLength);
  t.field("closed", &RoadMesh::closed);
  t.field("color", &RoadMesh::color);
  t.field("kerbColor", &RoadMesh::kerbColor);
  t.field("kerbColor2", &RoadMesh::kerbColor2);
  t.field("lineColor", &RoadMesh::lineColor);
  t.field("mainTexture", &RoadMesh::mainTexture);
  t.field("isStatic", &RoadMesh::isStatic);
}

}  // namespace patrol
