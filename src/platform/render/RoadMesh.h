#pragma once
// A road ribbon along a path: an asphalt strip of `width` metres through the control points
// (a smooth curve through every point), raised kerbs on both sides striped red and white,
// dashed lane lines between the lanes and solid edge lines, and a skirt down each side so
// the road has a body when seen from the side.
//
// The road draws itself (no MeshRenderer needed) and is a MeshSource: put a MeshCollider on
// the same object and the physics world gets the drivable triangles.
//
//   { "type": "RoadMesh", "points": [[0,0,0], [0,0,80], [30,2,140]], "width": 10, "lanes": 2 }
//
// Space: everything here (points, frames, triangles) is in the object's LOCAL space; the
// object's transform places the road in the world. Heights follow the points' y. The road
// is rebuilt automatically when its fields change (checked when geometry is asked for).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/content/FieldTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/Mesh.h"
#include "platform/engine/MeshSource.h"

namespace patrol {

// Where a point along the centre line is and which way the road runs there (local space).
struct RoadFrame {
  Vec3 position{0.f};
  Vec3 forward{0.f, 0.f, 1.f};  // along the road, towards the next control point
  Vec3 right{1.f, 0.f, 0.f};    // across the road, horizontal
  float distance = 0.f;         // metres from the start along the centre line
};

class RoadMesh : public Component, public MeshSource {
 public:
  std::vector<Vec3> points;     // control points, local space, at least 2 for a road
  float width = 10.f;           // asphalt between the kerbs, metres
  int lanes = 2;                // lane lines are drawn between lanes
  bool laneMarkings = true;     // dashed lane lines and solid edge lines
  float kerbWidth = 0.8f, kerbHeight = 0.12f;  // metres; width 0 leaves the kerbs out
  float thickness = 0.6f;       // skirt depth below the surface, metres
  float segmentLength = 2.f;    // sampling step along the curve, metres (0.25 at least)
  bool closed = false;          // a loop: the last point joins the first
  Vec4 color{0.86f, 0.86f, 0.88f, 1.f};  // asphalt tint (times the texture)
  Vec4 kerbColor{0.86f, 0.12f, 0.1f, 1.f}, kerbColor2{0.95f, 0.95f, 0.95f, 1.f};
  Vec4 lineColor{0.96f, 0.96f, 0.92f, 1.f};
  TextureRef mainTexture{{"asphalt"}};  // texture of the asphalt and the skirts
  bool isStatic = true;         // never moves: batched with the static scenery

  // The centre line, resampled every segmentLength metres (local space).
  const std::vector<RoadFrame>& centreLine() const;
  float length() const;
  // The frame at a distance along the centre line (clamped to the ends; wraps when closed).
  RoadFrame frameAt(float distance) const;
  // What is drawn, local space: the asphalt (surface, skirts and end caps; textured with
  // mainTexture) and the paint (kerbs and lane lines; plain colours).
  const MeshData& mesh() const;
  const MeshData& paintMesh() const;
  // Drivable triangles for a collider, local space: surface, kerbs and skirts (no lines).
  const std::vector<Vec3>& triangles() const override;
  std::uint64_t meshVersion() const override;

 private:
  // The fields the geometry was built from; compared with memcmp, which is cheap enough to do
  // on every query (the physics world asks once a step for each road).
  struct Shape {
    float f[5];
    int i[3];
    Vec4 c[4];
  };
  Shape shape() const;
  void ensureBuilt() const;
  mutable bool built_ = false;
  mutable Shape builtShape_{};
  mutable std::vector<Vec3> builtPoints_;
  mutable std::uint64_t version_ = 0;
  mutable std::vector<RoadFrame> frames_;
  mutable MeshData mesh_, paint_;
  mutable std::vector<Vec3> collision_;
};

}  // namespace patrol
