// Course looks drawn into merged meshes; see CourseLook.h.
#include "gameplay/CourseLook.h"

#include <algorithm>
#include <cmath>

#include "gameplay/Course.h"

namespace patrol::courseLook {

namespace {

// glm's constructor takes w first, so this is no rotation.
const Quat kIdentity(1.f, 0.f, 0.f, 0.f);
const Vec4 kDark{0.12f, 0.12f, 0.13f, 1.f};
const Vec4 kWhite{0.96f, 0.96f, 0.96f, 1.f};
const Vec4 kOrange{1.f, 0.45f, 0.05f, 1.f};

// Turns an offset in a piece's own axes into world axes; callers add the piece's ground point g to
// it.
Vec3 rotated(const Quat& q, float x, float y, float z) { return q * Vec3(x, y, z); }

}  // namespace

// Takes degrees as Course::yawAt gives them: local +Z then points along the road and local +X to
// its right. The pieces below rely on this when they place something "before" or "beside"
// themselves.
Quat yawQuat(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0)); }

// The same seed always gives the same sequence; the unsigned arithmetic wraps by definition. Zero
// has to be avoided because the shifts in next() would keep it at zero for ever. The first draw is
// thrown away.
Dice::Dice(std::uint32_t seed) : state(seed * 2654435761u + 0x9e3779b9u) {
  if (state == 0) state = 1;
  next();
}
// A xorshift step. The order and sizes of the three shifts decide the sequence, so changing them
// lays out every course's scenery differently.
std::uint32_t Dice::next() {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}
// Uses the low 24 bits, which a float holds exactly, so the largest result is 16777215/16777216
// and 1 is never reached.
float Dice::unit() { return static_cast<float>(next() & 0xffffff) / static_cast<float>(0x1000000); }

// The daytime colours are set first and a theme replaces only what differs, so "day" and any
// unknown name keep them all.
Palette paletteFor(const std::string& theme) {
  Palette p;
  p.tree = {0.24f, 0.55f, 0.24f, 1};
  p.treeDark = {0.16f, 0.42f, 0.2f, 1};
  p.trunk = {0.42f, 0.28f, 0.16f, 1};
  p.block[0] = {0.85f, 0.72f, 0.55f, 1};
  p.block[1] = {0.62f, 0.74f, 0.86f, 1};
  p.block[2] = {0.9f, 0.86f, 0.78f, 1};
  p.block[3] = {0.72f, 0.56f, 0.5f, 1};
  p.window = {0.55f, 0.75f, 0.92f, 1};
  p.roof = {0.4f, 0.4f, 0.44f, 1};
  p.lampHead = {0.95f, 0.95f, 0.9f, 1};
  p.barrier = {0.8f, 0.8f, 0.78f, 1};
  if (theme == "evening") {
    p.block[0] = {0.92f, 0.66f, 0.45f, 1};
    p.block[1] = {0.7f, 0.55f, 0.62f, 1};
    p.window = {1.f, 0.8f, 0.45f, 1};
    p.lampHead = {1.f, 0.85f, 0.55f, 1};
    p.lampsOn = true;
  } else if (theme == "storm") {
    p.tree = {0.18f, 0.38f, 0.22f, 1};
    p.treeDark = {0.12f, 0.3f, 0.18f, 1};
    // Scales the daytime wall colours instead of replacing them, so the four stay distinct: a red
    // of 0.85 becomes 0.595. Alpha is multiplied by 1 and stays as it was.
    for (auto& b : p.block) b = b * Vec4(0.7f, 0.72f, 0.78f, 1);
    p.window = {0.9f, 0.85f, 0.6f, 1};
    p.lampHead = {1.f, 0.92f, 0.7f, 1};
    p.lampsOn = true;
  } else if (theme == "snow") {
    p.tree = {0.2f, 0.4f, 0.3f, 1};
    p.treeDark = {0.16f, 0.34f, 0.26f, 1};
    p.roof = {0.96f, 0.97f, 1.f, 1};
    p.snowCaps = true;
    p.lampHead = {1.f, 0.95f, 0.8f, 1};
    p.lampsOn = true;
  } else if (theme == "night") {
    for (auto& b : p.block) b = b * Vec4(0.45f, 0.45f, 0.55f, 1);
    p.tree = {0.12f, 0.28f, 0.16f, 1};
    p.treeDark = {0.09f, 0.22f, 0.13f, 1};
    p.window = {1.f, 0.85f, 0.4f, 1};
    p.lampHead = {1.f, 0.9f, 0.6f, 1};
    p.lampsOn = true;
    // No other theme sets this, so lamp() puts discs of light on the road at night only.
    p.lightPools = true;
  }
  return p;
}

// An unknown shape name draws nothing and reports nothing. Without a cell size everything goes
// into the one mesh in data; with one, the piece goes whole into the square its centre lies in,
// even where it reaches past the border.
void MeshBuilder::add(const char* prim, const Vec3& centre, const Quat& rot, const Vec3& size, const Vec4& color) {
  static const char* names[] = {"box", "bevelbox", "cylinder", "cone", "sphere", "plane", "ring", "wedge"};
  // Shared by all builders and filled on first use, one fine and one coarse mesh for each shape
  // name.
  static std::shared_ptr<const MeshData> cache[std::size(names)], low[std::size(names)];
  const MeshData *m = nullptr, *coarse = nullptr;
  for (size_t i = 0; i < std::size(names); ++i)
    if (std::string_view(prim) == names[i]) {
      if (!cache[i]) cache[i] = builtinMesh(names[i]);
      if (!low[i]) low[i] = builtinMeshLow(names[i]);
      m = cache[i].get();
      coarse = low[i].get();
    }
  if (!m) return;
  // Read from right to left: scaled first, then turned, then moved, so size is measured along the
  // piece's own axes.
  const Mat4 t = glm::translate(Mat4(1.f), centre) * glm::mat4_cast(rot) * glm::scale(Mat4(1.f), size);
  if (cell <= 0.f) {
    data->append(*m, t, color);
    return;
  }
  // floor, not a plain cast: with 100 m squares, x = -30 belongs to square -1 and x = 30 to square
  // 0, where a cast would put both in 0.
  Square& sq = cells[{static_cast<int>(std::floor(centre.x / cell)), static_cast<int>(std::floor(centre.z / cell))}];
  for (auto& l : sq.lods)
    if (!l) l = std::make_shared<MeshData>();
  sq.lods[0]->append(*m, t, color);
  // All three meshes of the square exist by now; without levels of detail the last two stay empty.
  if (!lods) return;
  sq.lods[1]->append(*coarse, t, color);
  // The middle one of the three extents: a pole or a rail is thin across one way at least.
  const Vec3 e = glm::abs(size);
  const float middle = std::max(std::min(e.x, e.y), std::min(std::max(e.x, e.y), e.z));
  // A lamp pole of 0.18 by 7.2 by 0.18 has a middle extent of 0.18 and is left out of the coarsest
  // level. A beam of 6 by 0.7 by 0.5 has 0.7 and stays.
  if (middle >= 0.5f) sq.lods[2]->append(*coarse, t, color);
}

// a and b lie on the underside: the box is lifted by half its height along its own up direction.
// Its local Z runs from a to b. Ends less than a millimetre apart draw nothing, since they give no
// usable direction.
void MeshBuilder::beam(const Vec3& a, const Vec3& b, float w, float h, const Vec4& color, const char* prim) {
  const Vec3 d = b - a;
  const float len = glm::length(d);
  if (len < 1e-3f) return;
  const Quat r = lookRotation(d / len);
  add(prim, (a + b) * 0.5f + r * Vec3(0, h * 0.5f, 0), r, Vec3(w, h, len), color);
}

// ------------------------------------------------------------------ things on the road

void car(MeshBuilder& body, MeshBuilder& glow, const Vec3& g, const Quat& r, int colorIndex) {
  static const Vec4 paints[] = {{0.8f, 0.12f, 0.1f, 1}, {0.1f, 0.35f, 0.8f, 1}, {0.95f, 0.75f, 0.1f, 1}, {0.2f, 0.6f, 0.3f, 1},
                                {0.92f, 0.92f, 0.9f, 1}, {0.5f, 0.2f, 0.6f, 1},  {0.2f, 0.2f, 0.22f, 1}};
  // Any index is usable: the sign is dropped and it wraps round the seven paints, so 9 picks the
  // third.
  const Vec4 paint = paints[static_cast<size_t>(std::abs(colorIndex)) % std::size(paints)];
  body.add("bevelbox", g + rotated(r, 0, 0.62f, 0), r, Vec3(1.9f, 0.68f, 4.4f), paint);
  body.add("bevelbox", g + rotated(r, 0, 1.18f, -0.25f), r, Vec3(1.62f, 0.52f, 2.3f), Vec4(0.14f, 0.18f, 0.26f, 1));
  // The cylinder stands upright by itself, so a quarter turn about local Z lays its axis across
  // the car. With a diameter of 0.72 and its centre 0.36 up, the wheel just touches the ground.
  const Quat wheel = r * glm::angleAxis(glm::radians(90.f), Vec3(0, 0, 1));
  for (float x : {-0.93f, 0.93f})
    for (float z : {-1.4f, 1.4f}) body.add("cylinder", g + rotated(r, x, 0.36f, z), wheel, Vec3(0.72f, 0.28f, 0.72f), kDark);
  for (float x : {-0.65f, 0.65f}) {
    // The front is local +Z. The body ends 2.2 m from the middle, so lamps centred at 2.21 and
    // 0.04 thick stand about 3 cm proud of it and are not buried.
    glow.add("box", g + rotated(r, x, 0.7f, 2.21f), r, Vec3(0.4f, 0.16f, 0.04f), Vec4(1.f, 0.95f, 0.75f, 1));
    glow.add("box", g + rotated(r, x, 0.72f, -2.21f), r, Vec3(0.4f, 0.14f, 0.04f), Vec4(0.95f, 0.1f, 0.08f, 1));
  }
}

void barricade(MeshBuilder& stripes, MeshBuilder& glow, MeshBuilder& scenery, const Vec3& g, float yaw, float w) {
  const Quat r = yawQuat(yaw);
  // The striped beam the car hits, and above it on two posts a red board with a white
  // reflective stripe and a lamp on each post: 2.6 m tall, bright whatever the light, so
  // it reads from 150 m (a couple of hundred pixels' worth of red and white on a phone).
  stripes.add("bevelbox", g + Vec3(0, 0.62f, 0), r, Vec3(w, 0.7f, 0.5f), Vec4(1));
  // The posts stand 0.3 m in from each end of the beam.
  for (float x : {-w * 0.5f + 0.3f, w * 0.5f - 0.3f}) {
    scenery.add("box", g + rotated(r, x, 0.15f, 0), r, Vec3(0.2f, 0.3f, 0.9f), kDark);
    scenery.add("box", g + rotated(r, x, 1.3f, 0.05f), r, Vec3(0.14f, 2.1f, 0.14f), kDark);
    glow.add("sphere", g + rotated(r, x, 2.45f, 0), r, Vec3(0.4f), kOrange);
  }
  glow.add("box", g + rotated(r, 0, 1.75f, 0), r, Vec3(w, 0.8f, 0.08f), Vec4(0.92f, 0.1f, 0.08f, 1));
  // The board is 0.08 thick, so its faces lie at 0.04 on either side. Stripes 0.02 thick centred
  // at 0.05 sit right on both, and the board reads the same from behind.
  for (float z : {-0.05f, 0.05f}) glow.add("box", g + rotated(r, 0, 1.75f, z), r, Vec3(w - 0.2f, 0.24f, 0.02f), kWhite);
  // cones across its width, a little before it
  const int n = std::max(2, static_cast<int>(w / 1.4f));
  for (int i = 0; i < n; ++i) {
    const float x = -w * 0.5f + 0.4f + (w - 0.8f) * static_cast<float>(i) / static_cast<float>(n - 1);
    // Local -Z is the side the driver comes from.
    const Vec3 c = g + rotated(r, x, 0, -2.2f);
    scenery.add("cone", c + Vec3(0, 0.38f, 0), kIdentity, Vec3(0.42f, 0.76f, 0.42f), kOrange);
    scenery.add("cylinder", c + Vec3(0, 0.42f, 0), kIdentity, Vec3(0.3f, 0.1f, 0.3f), kWhite);
  }
}

// span is the distance between the centres of the two legs, so the crossbeam is made 0.8 m longer
// to cover them.
void checkpointArch(MeshBuilder& scenery, MeshBuilder& glow, const Vec3& g, float yaw, float span) {
  const Quat r = yawQuat(yaw);
  const Vec4 blue{0.1f, 0.33f, 0.85f, 1};
  for (float x : {-span * 0.5f, span * 0.5f}) {
    scenery.add("cylinder", g + rotated(r, x, 3.1f, 0), r, Vec3(0.7f, 6.2f, 0.7f), Vec4(0.85f, 0.87f, 0.9f, 1));
    // Slightly wider than the leg, 0.74 against 0.7, so the glowing band shows all round it.
    glow.add("cylinder", g + rotated(r, x, 5.0f, 0), r, Vec3(0.74f, 0.3f, 0.74f), Vec4(0.3f, 1.f, 0.85f, 1));
  }
  scenery.add("bevelbox", g + rotated(r, 0, 6.4f, 0), r, Vec3(span + 0.8f, 0.8f, 0.8f), blue);
  glow.add("ring", g + rotated(r, 0, 9.3f, 0), r, Vec3(5.2f, 5.2f, 5.2f), Vec4(0.3f, 1.f, 0.85f, 1));
  for (int i = 0; i < 7; ++i) {
    // Dividing by 6 puts the first and last of the seven lights on the ends of the row: for a span
    // of 14 m they run from -5.6 to 5.6.
    const float x = -span * 0.4f + span * 0.8f * static_cast<float>(i) / 6.f;
    glow.add("sphere", g + rotated(r, x, 5.95f, 0.1f), r, Vec3(0.28f), Vec4(1.f, 0.95f, 0.6f, 1));
  }
}

void finishArch(MeshBuilder& scenery, MeshBuilder& checker, MeshBuilder& glow, const Vec3& g, float yaw, float span) {
  const Quat r = yawQuat(yaw);
  for (float x : {-span * 0.5f, span * 0.5f}) {
    scenery.add("bevelbox", g + rotated(r, x, 3.6f, 0), r, Vec3(0.9f, 7.2f, 0.9f), kWhite);
    glow.add("sphere", g + rotated(r, x, 7.6f, 0), r, Vec3(0.6f), Vec4(1.f, 0.85f, 0.2f, 1));
  }
  checker.add("box", g + rotated(r, 0, 6.6f, 0), r, Vec3(span + 0.9f, 1.6f, 0.5f), Vec4(1));
  // The line on the road is 4 cm thick and rests on g, so it stays above the surface. It stops 0.8
  // m short of each leg's centre.
  checker.add("box", g + rotated(r, 0, 0.02f, 0), r, Vec3(span - 1.6f, 0.04f, 1.6f), Vec4(1));
}

void sign(MeshBuilder& scenery, MeshBuilder& glow, const Vec3& g, float yaw, const Vec4& panel, int turn) {
  const Quat r = yawQuat(yaw);
  scenery.add("cylinder", g + Vec3(0, 1.2f, 0), r, Vec3(0.12f, 2.4f, 0.12f), Vec4(0.55f, 0.56f, 0.6f, 1));
  // The panel hangs in front of the post: its back is at -0.04 and its face at -0.10, where the
  // chevron bars begin.
  glow.add("box", g + rotated(r, 0, 2.6f, -0.07f), r, Vec3(1.5f, 1.1f, 0.06f), panel);
  // A black chevron on the panel, on the side the driver sees (local -Z). Seen from there +X
  // is on the right, so a bend to the right gets ">" and one to the left "<"; ahead is "^".
  const auto bar = [&](float x, float y, float degrees) {
    // A positive angle makes the bar rise towards +X, which is to the right as the driver sees it.
    scenery.add("box", g + rotated(r, x, 2.6f + y, -0.11f), r * glm::angleAxis(glm::radians(degrees), Vec3(0, 0, 1)), Vec3(0.72f, 0.2f, 0.02f),
                kDark);
  };
  if (turn == 0) {
    bar(-0.2f, 0.f, 35.f);
    bar(0.2f, 0.f, -35.f);
  } else {
    // two bars meeting at the tip, which stands on the side of the bend
    const float k = turn > 0 ? 1.f : -1.f;
    // Half a bar is 0.36 m long and climbs 0.22 m at 38 degrees, about the 0.21 m offset, so the
    // two bars meet at mid-height. k mirrors the tip from right to left.
    bar(0.f, 0.21f, -38.f * k);
    bar(0.f, -0.21f, 38.f * k);
  }
}

void shore(MeshBuilder& scenery, const Course& c, float s0, float s1, int side, float lat) {
  // Pieces of 6 m with the last one cut short: a 14 m shore gives 6, 6 and 2. Beyond the ends of
  // the course worldAt clamps, both ends fall together and beam() draws nothing.
  for (float s = s0; s < s1; s += 6.f) {
    const Vec3 a = c.worldAt(s, side * lat), b = c.worldAt(std::min(s1, s + 6.f), side * lat);
    // The height is fixed near ground level and the road's own height is ignored, so the stones do
    // not climb with a ramp.
    scenery.beam(Vec3(a.x, -0.35f, a.z), Vec3(b.x, -0.35f, b.z), 1.6f, 0.55f, Vec4(0.45f, 0.43f, 0.4f, 1), "bevelbox");
  }
}

// Fills the space under raised road with a row of boxes. Their flat tops follow the road in steps,
// so the step length depends on the slope.
void embankments(MeshBuilder& scenery, const Course& c, const std::vector<Vec2>& pieces, float halfWidth) {
  const Vec4 earth{0.5f, 0.44f, 0.36f, 1};
  for (const Vec2& piece : pieces) {
    float s = std::max(0.f, piece.x);
    const float end = std::min(c.length(), piece.y);
    while (s < end) {
      const float y0 = c.centreAt(s).y;
      const float steep = std::abs(c.centreAt(std::min(end, s + 2.f)).y - y0) / 2.f;
      // Above a 3 percent slope the boxes shrink to 1.5 m; longer ones would leave tall wedges
      // open beneath the road.
      const float step = steep > 0.03f ? 1.5f : 6.f;
      const float s1 = std::min(end, s + step);
      // Takes the lower end of the step and 8 cm less, so no box pokes through the asphalt. Road
      // close to the ground yields a top under 0.05 and gets no box.
      const float top = std::min(y0, c.centreAt(s1).y) - 0.08f;
      if (top > 0.05f) {
        const float mid = (s + s1) * 0.5f;
        const Vec3 m = c.centreAt(mid);
        // The box reaches 0.4 m below zero. With the road at 2.08, top is 2.0, h is 2.4 and the
        // centre lies at 0.8, which puts the underside at -0.4.
        const float h = top + 0.4f;
        // The extra 0.2 m makes neighbouring boxes overlap, which closes the cracks between them
        // on bends.
        scenery.add("box", Vec3(m.x, top - h * 0.5f, m.z), yawQuat(c.yawAt(mid)), Vec3(halfWidth * 2.f, h, s1 - s + 0.2f), earth);
      }
      s = s1;
    }
  }
}

// ------------------------------------------------------------------ scenery

namespace {

// Whether a spot `clear` metres round is off every part of the road and away from water.
bool freeSpot(const Course& c, const Vec3& p, float clear, float edge) {
  // No hint is passed, so the whole course is searched: a spot beside one stretch is refused when
  // another stretch passes close to it.
  const float s = c.project(p);
  const Vec3 q = c.centreAt(s);
  const float d = std::hypot(p.x - q.x, p.z - q.z);
  // edge and d are both measured from the centre line, so the spot needs its full clearance beyond
  // the roadside.
  if (d < edge + clear) return false;
  for (const CourseFeature& f : c.features) {
    // A jump keeps 22 m beyond the edge clear on both sides; a drop below keeps 40 m, but only on
    // its own side.
    if (f.kind == "jump" && s > f.s0 - 6.f && s < f.s1 + 6.f && d < edge + 22.f) return false;
    if (f.kind == "drop" && s > f.s0 - 8.f && s < f.s1 + 8.f && d < edge + 40.f) {
      const Vec3 r = c.rightAt(s);
      // Being on the right of the road gives +1 and on the left -1, the same signs as
      // CourseFeature::side.
      if ((glm::dot(p - q, r) > 0.f ? 1 : -1) == f.side) return false;
    }
  }
  return true;
}

void lamp(MeshBuilder& scenery, MeshBuilder& glow, MeshBuilder& pools, const Course& c, const Palette& pal, float s, int side,
          float edge) {
  const Vec3 base = c.worldAt(s, side * (edge + 1.4f));
  // The arm extends along local +Z, so a post on the right is turned 90 degrees to the left and
  // one on the left the other way.
  const Quat r = yawQuat(c.yawAt(s) + (side > 0 ? -90.f : 90.f));  // the arm reaches over the road
  const Vec4 pole{0.5f, 0.52f, 0.56f, 1};
  scenery.add("cylinder", base + Vec3(0, 3.6f, 0), kIdentity, Vec3(0.18f, 7.2f, 0.18f), pole);
  // Centred 1.1 m out and 2.4 m long, the arm begins just behind the post and ends at 2.3 m, past
  // the head's centre at 2.2 m.
  scenery.add("box", base + rotated(r, 0, 7.1f, 1.1f), r, Vec3(0.12f, 0.12f, 2.4f), pole);
  const Vec3 head = base + rotated(r, 0, 6.95f, 2.2f);
  if (pal.lampsOn)
    glow.add("box", head, r, Vec3(0.5f, 0.18f, 0.9f), pal.lampHead);
  else
    scenery.add("box", head, r, Vec3(0.5f, 0.18f, 0.9f), Vec4(0.85f, 0.86f, 0.88f, 1));
  if (pal.lightPools) {
    // Raised 6 cm so the disc does not lie in the same plane as the road.
    const Vec3 under = c.worldAt(s, side * (edge - 2.6f), 0.06f);
    pools.add("cylinder", under, kIdentity, Vec3(5.5f, 0.02f, 5.5f), Vec4(1));
  }
}

void tree(MeshBuilder& scenery, const Palette& pal, const Vec3& g, Dice& dice) {
  const float h = dice.range(4.f, 8.f);
  scenery.add("cylinder", g + Vec3(0, h * 0.18f, 0), kIdentity, Vec3(0.35f, h * 0.36f, 0.35f), pal.trunk);
  // Height, shade and shape each take one draw, in this order, for every tree, so swapping these
  // lines changes all the scenery that follows.
  const Vec4 leaf = dice.unit() < 0.5f ? pal.tree : pal.treeDark;
  if (dice.unit() < 0.6f) {
    // The crown starts at 0.22 of the height and the trunk ends at 0.36, so they overlap and no
    // gap shows at any size.
    scenery.add("cone", g + Vec3(0, h * 0.62f, 0), kIdentity, Vec3(h * 0.45f, h * 0.8f, h * 0.45f), leaf);
    if (pal.snowCaps) scenery.add("cone", g + Vec3(0, h * 0.86f, 0), kIdentity, Vec3(h * 0.2f, h * 0.32f, h * 0.2f), kWhite);
  } else {
    scenery.add("sphere", g + Vec3(0, h * 0.6f, 0), kIdentity, Vec3(h * 0.55f), leaf);
    if (pal.snowCaps) scenery.add("sphere", g + Vec3(0, h * 0.78f, 0), kIdentity, Vec3(h * 0.36f, h * 0.2f, h * 0.36f), kWhite);
  }
}

void block(MeshBuilder& scenery, MeshBuilder& glow, const Palette& pal, const Vec3& g, float yaw, Dice& dice) {
  const Quat r = yawQuat(yaw);
  // The three sizes are drawn in the order written, because the declarations are evaluated one
  // after another.
  const float w = dice.range(10.f, 20.f), d = dice.range(9.f, 16.f), h = dice.range(9.f, 34.f);
  const Vec4 wall = pal.block[dice.next() % 4];
  scenery.add("box", g + Vec3(0, h * 0.5f, 0), r, Vec3(w, h, d), wall);
  scenery.add("box", g + Vec3(0, h + 0.25f, 0), r, Vec3(w + 0.4f, 0.5f, d + 0.4f), pal.roof);
  // With the lamps on, the window strips join the glowing mesh; otherwise they are ordinary
  // scenery.
  MeshBuilder& windows = pal.lampsOn ? glow : scenery;
  // window strips on all four faces, one per floor of 3 m
  for (float y = 3.f; y < h - 1.5f; y += 3.f) {
    // Rows start at 3 m and stop 1.5 m below the roof: a block 10 m high gets strips at 3 and 6 m,
    // but none at 9.
    windows.add("box", g + rotated(r, 0, y, -d * 0.5f - 0.05f), r, Vec3(w * 0.86f, 1.1f, 0.12f), pal.window);
    windows.add("box", g + rotated(r, 0, y, d * 0.5f + 0.05f), r, Vec3(w * 0.86f, 1.1f, 0.12f), pal.window);
    windows.add("box", g + rotated(r, -w * 0.5f - 0.05f, y, 0), r, Vec3(0.12f, 1.1f, d * 0.8f), pal.window);
    windows.add("box", g + rotated(r, w * 0.5f + 0.05f, y, 0), r, Vec3(0.12f, 1.1f, d * 0.8f), pal.window);
  }
}

}  // namespace

// Three passes along the course: lamps, then trees and blocks, then bend signs. Only the middle
// pass draws from dice, so changing lamps or signs leaves the trees and blocks as they were.
void furniture(MeshBuilder& scenery, MeshBuilder& glow, MeshBuilder& pools, const Course& c, const Palette& pal, Dice& dice,
               float edge) {
  const float len = c.length();
  // lamp posts every 36 m, taking turns on each side
  int side = 1;
  // The side changes even when a post is left out, so the others keep their places.
  for (float s = 16.f; s < len - 8.f; s += 36.f, side = -side) {
    const Vec3 p = c.worldAt(s, side * (edge + 1.4f));
    if (c.roadAt(s) && freeSpot(c, p, 0.9f, edge)) lamp(scenery, glow, pools, c, pal, s, side, edge);
  }
  // trees near the road and blocks further back
  for (float s = 8.f; s < len + 30.f; s += 13.f) {
    for (int sd : {-1, 1}) {
      // Of the rolls, 45 percent plant one to three trees, 30 percent place a block and the rest
      // leave the spot empty.
      const float roll = dice.unit();
      if (roll < 0.45f) {
        const int n = 1 + static_cast<int>(dice.next() % 3);
        for (int k = 0; k < n; ++k) {
          // One draw a statement, the distance out first: a call's arguments are worked out in
          // the compiler's own order, and every build must lay the course out alike.
          const float out = dice.range(5.f, 20.f), along = dice.range(-5.f, 5.f);
          const Vec3 p = c.worldAt(s + along, sd * (edge + out));
          // The base is set 0.3 m below zero whatever the road's height, so trees beside a ramp
          // stand on the ground. A refused spot takes none of the tree's draws, which shifts what
          // is drawn after it.
          if (freeSpot(c, p, 3.f, edge)) tree(scenery, pal, Vec3(p.x, -0.3f, p.z), dice);
        }
      } else if (roll < 0.75f) {
        const Vec3 p = c.worldAt(s, sd * (edge + dice.range(26.f, 42.f)));
        if (freeSpot(c, p, 14.f, edge)) block(scenery, glow, pal, Vec3(p.x, -0.3f, p.z), c.yawAt(s), dice);
      }
    }
  }
  // chevron signs on the outside of bends
  for (float s = 20.f; s < len - 20.f; s += 18.f) {
    const float turn = c.yawAt(s + 10.f) - c.yawAt(s - 10.f);
    // Wraps the difference: going from 175 to -175 degrees gives -350, which becomes a right turn
    // of 10.
    const float t = std::remainder(turn, 360.f);
    // Less than 9 degrees over these 20 m counts as straight.
    if (std::abs(t) < 9.f) continue;
    // a rising yaw bends to the right; the sign stands on the outside and points into the bend
    const int outer = t > 0 ? -1 : 1;
    const Vec3 p = c.worldAt(s, outer * (edge + 1.9f));
    // For a right bend outer is -1, which puts the sign on the left and passes +1, the chevron
    // pointing right.
    if (freeSpot(c, p, 1.f, edge)) sign(scenery, glow, p, c.yawAt(s), Vec4(1.f, 0.8f, 0.1f, 1), -outer);
  }
}

}  // namespace patrol::courseLook
