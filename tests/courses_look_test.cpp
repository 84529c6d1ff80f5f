// How course signs look: a bend sign's chevron points into the bend as the driver sees it
// (">" for a bend to the right, "<" to the left), a jump sign's points up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gameplay/CourseLook.h"

using namespace patrol;

namespace {

// The chevron's corners, in the sign's space seen from the driver's side (x right, y up).
std::vector<Vec2> chevron(int turn) {
  courseLook::MeshBuilder scenery, glow;
  courseLook::sign(scenery, glow, Vec3(0.f), 0.f, Vec4(1.f, 0.8f, 0.1f, 1.f), turn);
  std::vector<Vec2> out;
  const MeshData& m = *scenery.data;
  for (size_t i = 0; i < m.positions.size(); ++i)
    if (m.colors[i].x < 0.2f) out.push_back(Vec2(m.positions[i].x, m.positions[i].y - 2.6f));  // the dark bars, not the post
  return out;
}

}  // namespace

TEST(CourseLook, SignChevronsPointIntoTheBendOrUp) {
  struct Case {
    int turn;
    Vec2 way;  // where the tip is
  } cases[] = {{1, Vec2(1, 0)}, {-1, Vec2(-1, 0)}, {0, Vec2(0, 1)}};
  for (const Case& c : cases) {
    SCOPED_TRACE("turn " + std::to_string(c.turn));
    const auto pts = chevron(c.turn);
    ASSERT_FALSE(pts.empty());
    const auto along = [&](const Vec2& p) { return glm::dot(p, c.way); };
    const auto across = [&](const Vec2& p) { return glm::dot(p, Vec2(c.way.y, -c.way.x)); };
    const auto tip = *std::max_element(pts.begin(), pts.end(), [&](const Vec2& a, const Vec2& b) { return along(a) < along(b); });
    const float back = along(*std::min_element(pts.begin(), pts.end(), [&](const Vec2& a, const Vec2& b) { return along(a) < along(b); }));
    // The tip is in the middle across the chevron; its two arms spread out behind it.
    EXPECT_LT(std::abs(across(tip)), 0.15f);
    float spread = 0.f;
    for (const Vec2& p : pts)
      if (along(p) < back + 0.15f) spread = std::max(spread, std::abs(across(p)));
    EXPECT_GT(spread, 0.3f) << "the arms do not open away from the tip";
  }
}
