#pragma once
// The looks of a course, drawn into merged meshes (few draw calls, no per-object cost):
// street furniture, trees, blocks with window strips, arches, barricades, cars, banks of
// water. Used by the course's build and by the moving traffic. Positions are world metres;
// yaw in degrees, 0 along +Z, positive turning right.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Mesh.h"

namespace patrol {

class Course;

namespace courseLook {

Quat yawQuat(float degrees);

// Colours of a theme ("day", "evening", "storm", "snow", "night").
struct Palette {
  Vec4 tree, treeDark, trunk, block[4], window, roof, lampHead, barrier;
  bool lampsOn = false;   // lamp heads and windows glow
  bool snowCaps = false;  // white tops on trees and roofs
  bool lightPools = false;  // pools of lamp light on the road (night)
};
Palette paletteFor(const std::string& theme);

// Small deterministic generator for placing scenery (xorshift), independent of the game's
// own random source.
struct Dice {
  std::uint32_t state;
  explicit Dice(std::uint32_t seed);
  std::uint32_t next();
  float unit();  // [0, 1)
  float range(float a, float b) { return a + (b - a) * unit(); }
};

// A mesh under construction: built-in primitives (Mesh.h) appended with a transform and a tint.
// Scenery spread along a whole course is better cut up: with a cell size, each primitive goes
// to the meshes of the square of ground its centre stands on, so the renderer leaves out the
// squares behind the camera or past the fog instead of drawing the course whole every frame.
// Each square has three levels of detail: as built; with the primitives of fewer faces
// (builtinMeshLow); and those alone that are half a metre or more across both ways (walls, tree
// crowns, barriers, lit windows: no posts, bands, cones or signs' bars), for the far end of the fog.
struct MeshBuilder {
  MeshBuilder() = default;
  explicit MeshBuilder(float cellSize, bool withLods = false) : cell(cellSize), lods(withLods) {}
  std::shared_ptr<MeshData> data = std::make_shared<MeshData>();  // everything, without cells
  float cell = 0.f;                                                // metres; 0: one mesh
  bool lods = false;                                               // the two simpler levels too
  struct Square {
    std::shared_ptr<MeshData> lods[3];
  };
  std::map<std::pair<int, int>, Square> cells;  // by square, with them
  void add(const char* prim, const Vec3& centre, const Quat& rot, const Vec3& size, const Vec4& color);
  // A block from a to b (its length along a->b, pitched with it), w wide, h tall above the line.
  void beam(const Vec3& a, const Vec3& b, float w, float h, const Vec4& color, const char* prim = "box");
  bool empty() const { return data->indices.empty() && cells.empty(); }
};

// The squares of ground scenery is cut into: the renderer's own pieces of static geometry.
constexpr float kSceneryCell = 64.f;

// A car body of a few blocks: paint from a small table by colour index; lamps go to glow.
void car(MeshBuilder& body, MeshBuilder& glow, const Vec3& ground, const Quat& rot, int colorIndex);
// A striped barricade `w` wide standing on `ground`, with warning lamps and cones before it.
void barricade(MeshBuilder& stripes, MeshBuilder& glow, MeshBuilder& scenery, const Vec3& ground, float yaw, float w);
// The checkpoint arch over the road (`span` between its pillars) with its glowing ring.
void checkpointArch(MeshBuilder& scenery, MeshBuilder& glow, const Vec3& ground, float yaw, float span);
// The chequered finish arch and the chequered line on the road.
void finishArch(MeshBuilder& scenery, MeshBuilder& checker, MeshBuilder& glow, const Vec3& ground, float yaw, float span);
// A warning sign at the roadside facing the oncoming car, its chevron pointing into the bend
// (`turn` +1 right, -1 left as the driver sees it) or up (0: a jump ahead).
void sign(MeshBuilder& scenery, MeshBuilder& glow, const Vec3& ground, float yaw, const Vec4& panel, int turn);
// A low rock rim along the far side of open water beside the road, s0..s1, on `side`,
// `lat` metres from the centre line.
void shore(MeshBuilder& scenery, const Course& c, float s0, float s1, int side, float lat);
// Earth banks under raised road (jump decks, hills), `halfWidth` either side of the centre.
void embankments(MeshBuilder& scenery, const Course& c, const std::vector<Vec2>& pieces, float halfWidth);
// Lamp posts, trees, blocks and bend signs along the course, outside `edge` metres.
void furniture(MeshBuilder& scenery, MeshBuilder& glow, MeshBuilder& pools, const Course& c, const Palette& pal, Dice& dice,
               float edge);

}  // namespace courseLook
}  // namespace patrol
