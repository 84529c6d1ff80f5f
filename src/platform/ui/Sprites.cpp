// Icons from signed distances: each icon is a few shapes painted over one another in white
// and greys, in a square from -1 to 1 (y up), antialiased by the distance to the edge.
#include "platform/ui/Sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

#include "platform/engine/Math.h"

namespace patrol {

namespace {

using V = Vec2;

// Like the shapes below, returns the distance to the edge, negative inside; rasterizeIcon turns
// that into coverage.
float circle(V p, V c, float r) { return glm::length(p - c) - r; }
// half is the full half extent, corners included, since r is taken off first and added back at the
// end. With half 0.66 and r 0.14 the side still lies at 0.66.
float box(V p, V c, V half, float r) {
  const V q = glm::abs(p - c) - half + V(r);
  return glm::length(glm::max(q, V(0.f))) + std::min(std::max(q.x, q.y), 0.f) - r;
}
// Distance to the segment from a to b, less w, so w is half the thickness and the round ends reach
// w beyond both points. a and b must differ, or the division is 0 / 0.
float capsule(V p, V a, V b, float w) {
  const V pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.f, 1.f);
  return glm::length(pa - ba * h) - w;
}
// w is half the band: r 0.58 with w 0.12 covers radii 0.46 to 0.70.
float ring(V p, V c, float r, float w) { return std::abs(glm::length(p - c) - r) - w; }
// Keeps the smallest squared distance to an edge and takes a single root at the end. The points
// may run either way round, but neighbours must differ because each edge's squared length is a
// divisor.
float polygon(V p, std::initializer_list<V> pts) {
  const V* v = pts.begin();
  const int n = static_cast<int>(pts.size());
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.f;
  for (int i = 0, j = n - 1; i < n; j = i, ++i) {
    const V e = v[j] - v[i], w = p - v[i];
    const V b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.f, 1.f);
    d = std::min(d, glm::dot(b, b));
    // Each edge that a horizontal ray from p crosses flips the sign, so an odd count means inside.
    // Taking one end with >= and the other with < counts a shared corner once.
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}
float unite(float a, float b) { return std::min(a, b); }
// Takes b out of a: a point stays inside only if it is in a and outside b.
float cut(float a, float b) { return std::max(a, -b); }
// Turns the point counterclockwise, so a shape evaluated at the result appears turned clockwise by
// deg.
V rot(V p, float deg) {
  const float a = glm::radians(deg), c = std::cos(a), s = std::sin(a);
  return V(c * p.x - s * p.y, s * p.x + c * p.y);
}
// Uses polygon's distance and crossing test on points computed at run time. They are rebuilt on
// every call, which means for every pixel.
float star(V p, float outer, float inner) {
  // Five points, one straight up: a ten-cornered polygon.
  float sign = 1.f;
  std::vector<V> pts;
  for (int i = 0; i < 10; ++i) {
    // Starts at 90 degrees and steps by 36, so even corners are the tips and odd ones the notches.
    const float a = kPi / 2.f + static_cast<float>(i) * kPi / 5.f;
    const float r = i % 2 == 0 ? outer : inner;
    pts.push_back(V(std::cos(a) * r, std::sin(a) * r));
  }
  float d = glm::dot(p - pts[0], p - pts[0]);
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i, ++i) {
    const V e = pts[j] - pts[i], w = p - pts[i];
    const V b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.f, 1.f);
    d = std::min(d, glm::dot(b, b));
    const bool c1 = p.y >= pts[i].y, c2 = p.y < pts[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
  }
  return sign * std::sqrt(d);
}
// Points left, with its tip at (-0.32, 0); the four arrow icons mirror or turn the point before
// calling it.
float arrowChevron(V p) { return unite(capsule(p, V(0.3f, 0.62f), V(-0.32f, 0.f), 0.15f), capsule(p, V(-0.32f, 0.f), V(0.3f, -0.62f), 0.15f)); }
// The box ends at x -0.38 and the cone starts at -0.42, so the two overlap without a seam.
float speaker(V p) {
  return unite(box(p, V(-0.58f, 0.f), V(0.2f, 0.26f), 0.05f), polygon(p, {V(-0.42f, 0.26f), V(0.02f, 0.64f), V(0.02f, -0.64f), V(-0.42f, -0.26f)}));
}
// The slanted beam's ends line up with the outer sides of the stems, x -0.28 and 0.76, and with
// their tops, y 0.65 and 0.85.
float musicNote(V p) {
  float d = unite(circle(p, V(-0.42f, -0.55f), 0.24f), circle(p, V(0.5f, -0.38f), 0.24f));
  d = unite(d, box(p, V(-0.22f, 0.05f), V(0.06f, 0.6f), 0.f));
  d = unite(d, box(p, V(0.7f, 0.2f), V(0.06f, 0.6f), 0.f));
  d = unite(d, polygon(p, {V(-0.28f, 0.65f), V(0.76f, 0.85f), V(0.76f, 0.6f), V(-0.28f, 0.4f)}));
  return d;
}

// One painted shape of an icon, with p in the -1 to 1 square.
struct Layer {
  std::function<float(V)> shape;
  float grey;
  // Scales the coverage; a negative value instead selects the soft falloff in rasterizeIcon, as
  // "glow" does.
  float alpha;
};

// Layers are painted in order, so a later one covers those before it.
struct Icon {
  const char* name;
  std::vector<Layer> layers;
};

// Built once, on the first call. An icon's position here is the index that findSprite returns and
// rasterizeIcon takes, so inserting an entry shifts those after it.
const std::vector<Icon>& icons() {
  static const std::vector<Icon> list = {
      {"padlock",
       {{[](V p) {
          // Keeps the half of the ring above y 0.22. The two legs carry on from there at the same
          // radius and thickness, down to y -0.10, behind the body whose top is at 0.18.
          const float arch = std::max(ring(p, V(0, 0.22f), 0.36f, 0.11f), -(p.y - 0.22f));
          return unite(arch, unite(box(p, V(-0.36f, 0.06f), V(0.11f, 0.16f), 0), box(p, V(0.36f, 0.06f), V(0.11f, 0.16f), 0)));
        },
         0.82f, 1.f},
        {[](V p) { return box(p, V(0, -0.32f), V(0.66f, 0.5f), 0.14f); }, 1.f, 1.f},
        {[](V p) { return unite(circle(p, V(0, -0.22f), 0.13f), box(p, V(0, -0.46f), V(0.055f, 0.16f), 0.03f)); }, 0.3f, 1.f}}},
      {"coin",
       {{[](V p) { return circle(p, V(0), 0.96f); }, 0.72f, 1.f},
        {[](V p) { return circle(p, V(0, 0.03f), 0.84f); }, 1.f, 1.f},
        {[](V p) { return ring(p, V(0, 0.03f), 0.68f, 0.04f); }, 0.8f, 1.f},
        {[](V p) { return star(p - V(0, 0.05f), 0.46f, 0.2f); }, 0.78f, 1.f}}},
      {"tick", {{[](V p) { return unite(capsule(p, V(-0.62f, 0.02f), V(-0.2f, -0.42f), 0.15f), capsule(p, V(-0.2f, -0.42f), V(0.66f, 0.52f), 0.15f)); }, 1.f, 1.f}}},
      {"cross", {{[](V p) { return unite(capsule(p, V(-0.55f, -0.55f), V(0.55f, 0.55f), 0.15f), capsule(p, V(-0.55f, 0.55f), V(0.55f, -0.55f), 0.15f)); }, 1.f, 1.f}}},
      {"star", {{[](V p) { return star(p + V(0, 0.06f), 0.98f, 0.42f) - 0.02f; }, 1.f, 1.f}}},
      {"arrow-left", {{[](V p) { return arrowChevron(p); }, 1.f, 1.f}}},
      {"arrow-right", {{[](V p) { return arrowChevron(V(-p.x, p.y)); }, 1.f, 1.f}}},
      {"arrow-up", {{[](V p) { return arrowChevron(rot(p, 90.f)); }, 1.f, 1.f}}},
      {"arrow-down", {{[](V p) { return arrowChevron(rot(p, -90.f)); }, 1.f, 1.f}}},
      {"play", {{[](V p) { return polygon(p, {V(-0.42f, 0.66f), V(-0.42f, -0.66f), V(0.7f, 0.f)}) - 0.04f; }, 1.f, 1.f}}},
      {"pause", {{[](V p) { return unite(box(p, V(-0.3f, 0), V(0.17f, 0.62f), 0.06f), box(p, V(0.3f, 0), V(0.17f, 0.62f), 0.06f)); }, 1.f, 1.f}}},
      {"home",
       {{[](V p) {
          // The door reaches y -0.90, just below the wall's end at -0.88, so it is open at the
          // bottom.
          return cut(unite(polygon(p, {V(-0.9f, 0.02f), V(0.f, 0.86f), V(0.9f, 0.02f)}) - 0.02f, box(p, V(0, -0.42f), V(0.6f, 0.46f), 0.04f)),
                     box(p, V(0, -0.62f), V(0.17f, 0.28f), 0.03f));
        },
         1.f, 1.f}}},
      {"restart",
       {{[](V p) {
          const float a = std::atan2(p.y, p.x);
          float d = ring(p, V(0), 0.58f, 0.12f);
          // Opens a gap from about 20 to 77 degrees by forcing the distance to at least 0.2, which
          // is outside; the arrowhead is then added there.
          if (a > 0.35f && a < 1.35f) d = std::max(d, 0.2f);
          return unite(d, polygon(p, {V(0.25f, 0.78f), V(0.78f, 0.92f), V(0.62f, 0.32f)}));
        },
         1.f, 1.f}}},
      {"gear",
       {{[](V p) {
          float d = circle(p, V(0), 0.6f);
          // Turning the point by 45 degrees a step reuses one tooth box for all eight. Teeth start
          // at radius 0.54, inside the 0.6 disc, so they join it.
          for (int i = 0; i < 8; ++i) d = unite(d, box(rot(p, static_cast<float>(i) * 45.f), V(0, 0.72f), V(0.14f, 0.18f), 0.04f));
          return cut(d, circle(p, V(0), 0.26f));
        },
         1.f, 1.f}}},
      {"sound",
       {{[](V p) {
          float waves = unite(ring(p, V(0.02f, 0), 0.38f, 0.07f), ring(p, V(0.02f, 0), 0.68f, 0.07f));
          // Limits the rings to 0.8 radians, about 46 degrees, either side of the x axis. This
          // mixes an angle with distances: the sign is right, but the value is no true distance.
          waves = std::max(waves, std::abs(std::atan2(p.y, p.x - 0.02f)) - 0.8f);
          waves = std::max(waves, -(p.x - 0.18f));
          return unite(speaker(p), waves);
        },
         1.f, 1.f}}},
      {"sound-off",
       {{[](V p) { return unite(speaker(p), unite(capsule(p, V(0.3f, -0.3f), V(0.82f, 0.3f), 0.09f), capsule(p, V(0.3f, 0.3f), V(0.82f, -0.3f), 0.09f))); },
         1.f, 1.f}}},
      {"music", {{[](V p) { return musicNote(p); }, 1.f, 1.f}}},
      {"music-off",
       {{[](V p) { return cut(musicNote(p), capsule(p, V(-0.85f, 0.85f), V(0.85f, -0.85f), 0.2f)); }, 1.f, 1.f},
        {[](V p) { return capsule(p, V(-0.8f, 0.8f), V(0.8f, -0.8f), 0.09f); }, 1.f, 1.f}}},
      {"video",
       {{[](V p) { return unite(box(p, V(-0.18f, 0), V(0.58f, 0.42f), 0.12f), polygon(p, {V(0.32f, 0.f), V(0.9f, 0.42f), V(0.9f, -0.42f)}) - 0.02f); }, 1.f,
         1.f}}},
      {"share",
       {{[](V p) {
          float d = unite(circle(p, V(0.5f, 0.55f), 0.24f), unite(circle(p, V(0.5f, -0.55f), 0.24f), circle(p, V(-0.5f, 0), 0.24f)));
          d = unite(d, capsule(p, V(-0.5f, 0), V(0.5f, 0.55f), 0.07f));
          return unite(d, capsule(p, V(-0.5f, 0), V(0.5f, -0.55f), 0.07f));
        },
         1.f, 1.f}}},
      {"trophy",
       {{[](V p) {
          // The left handle is the part of a ring beyond x -0.5, so nothing of it shows inside the
          // cup; the right one mirrors it.
          float d = unite(polygon(p, {V(-0.55f, 0.8f), V(0.55f, 0.8f), V(0.42f, 0.2f), V(0.f, -0.08f), V(-0.42f, 0.2f)}) - 0.02f,
                    std::max(ring(p, V(-0.55f, 0.45f), 0.25f, 0.07f), p.x + 0.5f));
          d = unite(d, std::max(ring(p, V(0.55f, 0.45f), 0.25f, 0.07f), -(p.x - 0.5f)));
          d = unite(d, box(p, V(0, -0.3f), V(0.08f, 0.25f), 0.f));
          return unite(d, box(p, V(0, -0.7f), V(0.42f, 0.13f), 0.05f));
        },
         1.f, 1.f}}},
      {"glow", {{[](V p) { return glm::length(p) - 1.f; }, 1.f, -1.f}}},
  };
  return list;
}

}  // namespace

// Names match exactly. The three kinds without an icon carry index -1, and an unknown name gives a
// default SpriteInfo.
SpriteInfo findSprite(const std::string& name) {
  if (name == "rounded") return {SpriteKind::Rounded, -1};
  if (name == "circle") return {SpriteKind::Circle, -1};
  if (name == "gradient") return {SpriteKind::Gradient, -1};
  const auto& list = icons();
  for (size_t i = 0; i < list.size(); ++i)
    if (name == list[i].name) return {SpriteKind::Icon, static_cast<int>(i)};
  return {};
}

// The three non-icon names come first, so a position here is not an icon index: "padlock" is 3
// here but icon 0.
const std::vector<std::string>& spriteNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"rounded", "circle", "gradient"};
    for (auto& i : icons()) n.push_back(i.name);
    return n;
  }();
  return names;
}

int iconCount() { return static_cast<int>(icons().size()); }

// Returns size * size RGBA pixels, top row first, with straight alpha. An index out of range is
// clamped, so -1 draws the first icon. size must not be negative.
std::vector<std::uint8_t> rasterizeIcon(int layer, int size) {
  std::vector<float> rgb(static_cast<size_t>(size) * size, 0.f), a(static_cast<size_t>(size) * size, 0.f);
  const Icon& icon = icons()[static_cast<size_t>(std::clamp(layer, 0, iconCount() - 1))];
  // The square is 2 units wide, so at size 64 a pixel spans 0.03125.
  const float unitsPerPx = 2.f / static_cast<float>(size);
  for (const Layer& l : icon.layers)
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Samples the pixel's centre and flips y, as rows run down while shapes have y up. At size
        // 64 the first pixel is (-0.984, 0.984).
        const V p((static_cast<float>(x) + 0.5f) * unitsPerPx - 1.f, 1.f - (static_cast<float>(y) + 0.5f) * unitsPerPx);
        const float d = l.shape(p);
        // An edge through the pixel's centre gives half coverage, fading to full or none half a
        // pixel either way. The glow uses the squared depth instead: 1 at the centre, 0.25 halfway
        // out.
        float cov;
        if (l.alpha < 0.f) cov = std::pow(std::clamp(-d, 0.f, 1.f), 2.f);  // soft radial glow
        else cov = std::clamp(0.5f - d / unitsPerPx, 0.f, 1.f) * l.alpha;
        const size_t i = static_cast<size_t>(y) * size + x;
        // "Over" with straight alpha.
        const float outA = cov + a[i] * (1.f - cov);
        // Divides the weighted greys by the new alpha to keep them straight; the check avoids 0 /
        // 0 where nothing is painted. Grey 0.3 at half coverage over opaque white gives 0.65.
        rgb[i] = outA > 0.f ? (l.grey * cov + rgb[i] * a[i] * (1.f - cov)) / outA : 0.f;
        // Stored last, because the line above still needs the old alpha.
        a[i] = outA;
      }
  std::vector<std::uint8_t> px(static_cast<size_t>(size) * size * 4);
  for (size_t i = 0; i < a.size(); ++i) {
    // Adding 0.5 rounds to the nearest step: grey 0.72 is 183.6 and becomes 184, not 183.
    const auto g = static_cast<std::uint8_t>(std::clamp(rgb[i], 0.f, 1.f) * 255.f + 0.5f);
    px[i * 4 + 0] = px[i * 4 + 1] = px[i * 4 + 2] = g;
    px[i * 4 + 3] = static_cast<std::uint8_t>(std::clamp(a[i], 0.f, 1.f) * 255.f + 0.5f);
  }
  return px;
}

}  // namespace patrol
