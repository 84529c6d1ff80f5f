#pragma once
// The sky as a dome of coloured vertices around the eye: the gradient, the sun's glow and
// disc, stars and clouds are worked out on the CPU once per skybox, so drawing the sky costs
// no more per pixel than passing a colour on (it covers half the screen every frame).
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Materials.h"

namespace patrol {

struct SkyVertex {
  float x, y, z;  // direction from the eye
  std::uint8_t r, g, b, a;
};

struct SkyDome {
  std::vector<SkyVertex> vertices;
  std::vector<std::uint32_t> indices;
};

// The colour of the sky in direction d (unit), without the sun's disc and the stars.
Vec3 skyColor(const SkyParams& s, const Vec3& d);
// The whole dome for a skybox: drawn in index order (stars and the sun's disc come last).
SkyDome buildSkyDome(const SkyParams& s);
// A hash of what the dome depends on: build again when it changes.
std::uint64_t skyHash(const SkyParams& s);

}  // namespace patrol
