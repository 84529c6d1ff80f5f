// Procedural textures: every pattern is built from tileable lattice noise so it repeats
// without seams. Colours come from the texture's entry in materials.json or the defaults.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/render/Materials.h"

namespace patrol {

namespace {

std::uint32_t hash3(int x, int y, std::uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so large products are well defined. Different
  // multipliers keep (x, y) and (y, x) apart.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float lattice(int x, int y, int period, std::uint32_t seed) {
  // Wraps negatives as well: with period 8, -1 becomes 7 and 8 becomes 0. Both sides of a tile
  // edge thus read the same lattice values, which is what makes the noise seamless.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  // The low 24 bits over 2^24 - 1 give a value from 0 to 1, both ends included.
  return static_cast<float>(hash3(x, y, seed) & 0xffffff) / 16777215.f;
}

// Smooth value noise in [0, 1] at u, v in [0, 1) with `period` cells per tile.
float noise(float u, float v, int period, std::uint32_t seed) {
  const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
  const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
  // Eases the blend so its slope is zero at lattice points; a straight blend would show the cell
  // grid as creases. A fraction of 0.4 becomes 0.352.
  fx = fx * fx * (3.f - 2.f * fx);
  fy = fy * fy * (3.f - 2.f * fy);
  const float a = lattice(xi, yi, period, seed), b = lattice(xi + 1, yi, period, seed);
  const float c = lattice(xi, yi + 1, period, seed), d = lattice(xi + 1, yi + 1, period, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float fbm(float u, float v, int basePeriod, int octaves, std::uint32_t seed) {
  float sum = 0.f, amp = 0.5f, norm = 0.f;
  int p = basePeriod;
  for (int o = 0; o < octaves; ++o) {
    // Each octave takes its own seed, so the layers don't repeat one lattice at different scales.
    sum += noise(u, v, p, seed + static_cast<std::uint32_t>(o) * 17u) * amp;
    norm += amp;
    amp *= 0.5f;
    // Doubling keeps a whole number of cells per tile, so the sum still repeats without seams.
    p *= 2;
  }
  // Brings the sum back to 0..1: two octaves weigh 0.5 + 0.25 = 0.75. At least one octave is
  // needed, or this is 0 / 0.
  return sum / norm;
}

// The clamp is relied on by shade, which passes factors below 0 and above 1 to widen the contrast.
Vec4 mix(const Vec4& a, const Vec4& b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }

Vec4 colorOr(const TextureDef& d, size_t i, Vec4 fallback) { return i < d.colors.size() ? d.colors[i] : fallback; }

Vec4 shade(const TextureDef& d, float u, float v, int size) {
  const std::string& p = d.pattern;
  if (p == "asphalt") {
    const float n = fbm(u, v, 8, 4, 11u);
    // With the period equal to the texture size, each texel gets its own random value.
    const float grit = lattice(static_cast<int>(u * size), static_cast<int>(v * size), size, 5u);
    // Stretches the noise about its middle: 0.5 stays 0.5, while values under about 0.083 are
    // entirely colour 1 and above about 0.917 entirely colour 0.
    Vec4 c = mix(colorOr(d, 1, {0.27f, 0.28f, 0.3f, 1.f}), colorOr(d, 0, {0.4f, 0.41f, 0.44f, 1.f}), n * 1.2f - 0.1f);
    if (grit > 0.93f) c = mix(c, {0.62f, 0.62f, 0.64f, 1.f}, 0.5f);
    if (grit < 0.04f) c *= 0.75f;
    return c;
  }
  if (p == "grass") {
    const float n = fbm(u, v, 4, 4, 21u);
    // Halving v gives two texels in a column the same value, so the grain looks like short upright
    // blades.
    const float blade = lattice(static_cast<int>(u * size), static_cast<int>(v * size * 0.5f), size, 9u);
    Vec4 c = mix(colorOr(d, 1, {0.22f, 0.45f, 0.16f, 1.f}), colorOr(d, 0, {0.42f, 0.66f, 0.26f, 1.f}), n * 1.3f - 0.15f);
    return c * (0.88f + 0.2f * blade);
  }
  if (p == "sand") {
    const float n = fbm(u, v, 4, 3, 31u);
    // Ten whole waves per tile make the ripples meet at the edges; a fractional count would show a
    // seam. The noise bends them by up to 1.5 waves.
    const float ripple = 0.5f + 0.5f * std::sin((v * 10.f + n * 1.5f) * 6.2831853f);
    const float grain = lattice(static_cast<int>(u * size), static_cast<int>(v * size), size, 3u);
    return mix(colorOr(d, 1, {0.78f, 0.66f, 0.45f, 1.f}), colorOr(d, 0, {0.93f, 0.83f, 0.6f, 1.f}), 0.35f + 0.45f * ripple * n + 0.2f * grain);
  }
  if (p == "rock") {
    const float n = fbm(u, v, 4, 5, 41u);
    // Near zero where the noise crosses its midpoint, which traces thin winding lines; the
    // threshold below sets their width.
    const float cracks = std::abs(fbm(u, v, 8, 3, 43u) - 0.5f);
    Vec4 c = mix(colorOr(d, 1, {0.36f, 0.33f, 0.3f, 1.f}), colorOr(d, 0, {0.6f, 0.57f, 0.52f, 1.f}), n * 1.4f - 0.2f);
    if (cracks < 0.025f) c *= 0.6f;
    return c;
  }
  if (p == "mud") {
    const float n = fbm(u, v, 4, 4, 51u);
    const float wet = fbm(u, v, 2, 2, 53u);
    Vec4 c = mix(colorOr(d, 1, {0.25f, 0.18f, 0.11f, 1.f}), colorOr(d, 0, {0.45f, 0.34f, 0.22f, 1.f}), n * 1.3f - 0.15f);
    // The blend starts from 0 at the threshold, so puddles have no hard rim, and is complete at
    // about 0.79.
    if (wet > 0.62f) c = mix(c, {0.2f, 0.17f, 0.15f, 1.f}, (wet - 0.62f) * 6.f);
    return c;
  }
  if (p == "snow") {
    const float n = fbm(u, v, 4, 4, 61u);
    const float sparkle = lattice(static_cast<int>(u * size), static_cast<int>(v * size), size, 7u);
    Vec4 c = mix(colorOr(d, 1, {0.8f, 0.85f, 0.93f, 1.f}), colorOr(d, 0, {0.97f, 0.98f, 1.f, 1.f}), n * 1.4f - 0.1f);
    if (sparkle > 0.985f) c = {1.f, 1.f, 1.f, 1.f};
    return c;
  }
  if (p == "checker") {
    // An even number of squares per tile keeps the alternation going across the edges.
    const int cx = static_cast<int>(u * 4.f), cy = static_cast<int>(v * 4.f);
    return ((cx + cy) % 2 == 0) ? colorOr(d, 0, {0.96f, 0.96f, 0.96f, 1.f}) : colorOr(d, 1, {0.08f, 0.08f, 0.1f, 1.f});
  }
  if (p == "stripes") {
    // Diagonal bands. Moving one tile in u or v shifts the sum by two whole periods of 0.5, so the
    // bands join up.
    const float s = std::fmod(u + v, 0.5f);
    return s < 0.25f ? colorOr(d, 0, {0.98f, 0.78f, 0.1f, 1.f}) : colorOr(d, 1, {0.1f, 0.1f, 0.12f, 1.f});
  }
  if (p == "windows") {
    // Four floors of four windows per repeat, lit at random.
    const float fu = std::fmod(u * 4.f, 1.f), fv = std::fmod(v * 4.f, 1.f);
    const bool glass = fu > 0.2f && fu < 0.8f && fv > 0.25f && fv < 0.8f;
    if (!glass) return colorOr(d, 0, {0.92f, 0.92f, 0.9f, 1.f});
    // One value per window, so a whole pane is either lit or dark; about 30% would be lit on
    // average.
    const float lit = lattice(static_cast<int>(u * 4.f), static_cast<int>(v * 4.f), 4, 71u);
    return lit > 0.7f ? colorOr(d, 2, {1.f, 0.86f, 0.55f, 1.f}) : colorOr(d, 1, {0.22f, 0.3f, 0.42f, 1.f});
  }
  if (p == "noise") {
    return mix(colorOr(d, 1, {0.5f, 0.5f, 0.5f, 1.f}), colorOr(d, 0, {1.f, 1.f, 1.f, 1.f}), fbm(u, v, 4, 4, 81u));
  }
  // An unknown pattern name ends here as a plain fill, without an error.
  return colorOr(d, 0, {1.f, 1.f, 1.f, 1.f});
}

}  // namespace

std::vector<std::uint8_t> generateTexture(const TextureDef& def, int size) {
  std::vector<std::uint8_t> px(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Samples at texel centres: for size 4 the first is 0.125 and the last 0.875. Staying below
      // 1 keeps cell numbers such as the checker's within 0..3.
      const Vec4 c = shade(def, (static_cast<float>(x) + 0.5f) / size, (static_cast<float>(y) + 0.5f) / size, size);
      std::uint8_t* o = &px[(static_cast<size_t>(y) * size + x) * 4];
      // Clamped before the cast because shade can exceed 1 (grass scales by up to 1.08), and a
      // float outside the byte's range has no defined conversion.
      for (int k = 0; k < 4; ++k) o[k] = static_cast<std::uint8_t>(std::clamp(c[k], 0.f, 1.f) * 255.f + 0.5f);
    }
  return px;
}

std::vector<std::uint8_t> halveImage(const std::vector<std::uint8_t>& src, int size) {
  // A 1 x 1 image stays 1 x 1. An odd size drops its last row and column: 5 becomes 2, built from
  // texels 0 to 3.
  const int half = std::max(1, size / 2);
  std::vector<std::uint8_t> out(static_cast<size_t>(half) * half * 4);
  for (int y = 0; y < half; ++y)
    for (int x = 0; x < half; ++x)
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int xx, int yy) {
          // Matters for a 1 x 1 source, where the second column and row would lie outside the
          // image.
          xx = std::min(xx, size - 1);
          yy = std::min(yy, size - 1);
          return static_cast<int>(src[(static_cast<size_t>(yy) * size + xx) * 4 + c]);
        };
        const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
        // Adding 2 rounds to nearest: a sum of 2 gives 1, where plain division would give 0.
        out[(static_cast<size_t>(y) * half + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
  return out;
}

}  // namespace patrol
