/*
 * Turns sky parameters into a coloured mesh on the CPU. One function gives the colour of a single
 * direction; the dome builder samples it over rings of elevation, then appends stars and the sun's
 * disc, whose place at the end of the index list puts them over the gradient. A hash of the same
 * parameters tells a caller when the dome is out of date. Star positions come from a fixed seed,
 * so rebuilding with equal parameters gives the same sky.
 */
#include "platform/render/SkyMesh.h"

#include <algorithm>
#include <cmath>

namespace patrol {

namespace {


// Cloud noise: the same tiling value noise the textures use, sampled bilinearly.
float cloudNoise(Vec2 uv) {
  // Built on the first call and kept. The colours run from black to white, so the red byte is the
  // noise value itself.
  static const std::vector<std::uint8_t> px = generateTexture(TextureDef{"sky_noise", "noise", 1.f, {Vec4(1.f), Vec4(0.f, 0.f, 0.f, 1.f)}}, 128);
  // Texel centres lie at half steps, hence the 0.5: uv.x = 0 gives x = -0.5, halfway between texel
  // 127 of the neighbouring tile and texel 0.
  const float x = (uv.x - std::floor(uv.x)) * 128.f - 0.5f, y = (uv.y - std::floor(uv.y)) * 128.f - 0.5f;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // Adding 128 first keeps the remainder positive: -1 becomes 127, not -1.
  auto at = [&](int i, int j) { return px[(static_cast<size_t>((j + 128) % 128) * 128 + static_cast<size_t>((i + 128) % 128)) * 4] / 255.f; };
  const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  return (a + (b - a) * fx) * (1.f - fy) + (c + (d - c) * fx) * fy;
}

float smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}

std::uint8_t skyUnorm(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

void skyHash(std::uint64_t& h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    // Works on raw bytes in order, so swapping two values changes the hash.
    h ^= p[i];
    h *= 1099511628211ull;
  }
}

}  // namespace

Vec3 skyColor(const SkyParams& s, const Vec3& d) {
  const float h = d.y;
  // A power below 1 leaves the horizon colour quickly: h = 0.1 is already 28% of the way to the
  // top colour. Below the horizon the bottom colour is reached at h = -1/3.
  Vec3 c = h > 0.f ? glm::mix(Vec3(s.horizon), Vec3(s.top), std::pow(std::clamp(h, 0.f, 1.f), 0.55f))
                   : glm::mix(Vec3(s.horizon), Vec3(s.bottom), std::pow(std::clamp(-h * 3.f, 0.f, 1.f), 0.6f));
  const float sd = std::max(glm::dot(d, glm::normalize(s.sunDirection)), 0.f);
  // A tight glow plus a wide one, adding up to 0.47 of the sun's colour. The result may pass 1;
  // skyUnorm clamps it.
  c += Vec3(s.sunColor) * (0.35f * std::pow(sd, 24.f) + 0.12f * std::pow(sd, 4.f));
  if (s.clouds > 0.f && h > 0.02f) {
    // Projects the direction onto a flat layer overhead, so clouds shrink towards the horizon. The
    // 0.12 bounds the stretch there.
    const Vec2 uv = Vec2(d.x, d.z) / (h + 0.12f) * 0.4f;
    const float n = cloudNoise(uv) * 0.62f + cloudNoise(uv * 2.3f + Vec2(0.31f)) * 0.38f;
    // With clouds = 0.4, noise below 0.6 stays clear and 0.95 is full cover. The second factor
    // fades clouds in from h = 0.02 to 0.25, hiding the cut-off.
    const float cover = smooth(1.f - s.clouds, 1.f - s.clouds + 0.35f, n) * smooth(0.02f, 0.25f, h);
    c = glm::mix(c, Vec3(s.cloudColor), cover * 0.85f);
  }
  return c;
}

std::uint64_t skyHash(const SkyParams& s) {
  std::uint64_t h = 1469598103934665603ull;
  // Lists the values the dome is built from. A new parameter must be added here, or changing it
  // won't trigger a rebuild.
  const float f[] = {s.top.x,           s.top.y,           s.top.z,           s.horizon.x,  s.horizon.y,  s.horizon.z, s.bottom.x,
                     s.bottom.y,        s.bottom.z,        s.sunDirection.x,  s.sunDirection.y, s.sunDirection.z, s.sunColor.x, s.sunColor.y,
                     s.sunColor.z,      s.sunSize,         s.stars,           s.clouds,     s.cloudColor.x, s.cloudColor.y, s.cloudColor.z};
  skyHash(h, f, sizeof f);
  return h;
}

SkyDome buildSkyDome(const SkyParams& s) {
  SkyDome dome;
  // Rings of elevation, close together near the horizon where the colours change fastest.
  static const float elevations[] = {-90, -40, -15, -6, -2, 0, 1.5f, 3, 5, 8, 12, 17, 23, 30, 38, 47, 57, 68, 79, 90};
  constexpr int kSegments = 96;
  const int rings = static_cast<int>(sizeof elevations / sizeof elevations[0]);
  auto add = [&](const Vec3& d, const Vec3& c) {
    dome.vertices.push_back({d.x, d.y, d.z, skyUnorm(c.x), skyUnorm(c.y), skyUnorm(c.z), 255});
    return static_cast<std::uint32_t>(dome.vertices.size() - 1);
  };
  for (int r = 0; r < rings; ++r) {
    const float el = glm::radians(elevations[r]);
    // Inclusive, so the seam column is stored twice and each ring has 97 vertices.
    for (int a = 0; a <= kSegments; ++a) {
      const float az = 2.f * kPi * static_cast<float>(a) / kSegments;
      const Vec3 d(std::cos(el) * std::cos(az), std::sin(el), std::cos(el) * std::sin(az));
      add(d, skyColor(s, d));
    }
  }
  for (int r = 0; r + 1 < rings; ++r)
    for (int a = 0; a < kSegments; ++a) {
      // Relies on the rings being the first vertices added: ring 1, column 0 is vertex 97.
      const auto i0 = static_cast<std::uint32_t>(r * (kSegments + 1) + a), i1 = i0 + 1;
      const auto j0 = i0 + kSegments + 1, j1 = j0 + 1;
      dome.indices.insert(dome.indices.end(), {i0, j0, i1, i1, j0, j1});
    }
  // Stars: small squares scattered over the upper sky (the same stars every night).
  if (s.stars > 0.f) {
    // Must not be zero, or the xorshift below would return zero forever.
    std::uint32_t rng = 0x1234567u;
    auto rnd = [&] {
      rng ^= rng << 13;
      rng ^= rng >> 17;
      rng ^= rng << 5;
      // 24 bits fit a float exactly, and dividing by 2^24 keeps the result below 1.
      return static_cast<float>(rng >> 8) / 16777216.f;
    };
    const int count = static_cast<int>(900.f * std::clamp(s.stars, 0.f, 1.f));
    for (int i = 0; i < count; ++i) {
      const float az = rnd() * 2.f * kPi, y = 0.04f + 0.96f * rnd();
      const float rxz = std::sqrt(1.f - y * y);
      const Vec3 d(rxz * std::cos(az), y, rxz * std::sin(az));
      // The helper axis switches near the zenith, where a cross product with +Y would shrink to
      // nothing.
      const Vec3 t1 = glm::normalize(glm::cross(d, std::abs(d.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0)));
      const Vec3 t2 = glm::cross(d, t1);
      const float size = 0.0016f + 0.0022f * rnd();
      // Stars fade into the sky below y = 1/6; at y = 0.1 their strength is scaled by 0.6.
      const Vec3 c = glm::mix(skyColor(s, d), Vec3(0.9f + 0.1f * rnd(), 0.92f, 1.f), (0.45f + 0.55f * rnd()) * std::min(1.f, y * 6.f));
      const auto a0 = add(d + (-t1 - t2) * size, c), a1 = add(d + (t1 - t2) * size, c), a2 = add(d + (t1 + t2) * size, c), a3 = add(d + (-t1 + t2) * size, c);
      dome.indices.insert(dome.indices.end(), {a0, a1, a2, a0, a2, a3});
    }
  }
  // The sun's disc.
  const Vec3 sunC = Vec3(s.sunColor);
  if (s.sunSize > 0.f && (sunC.x + sunC.y + sunC.z) > 0.01f) {
    const Vec3 d = glm::normalize(s.sunDirection);
    const Vec3 t1 = glm::normalize(glm::cross(d, std::abs(d.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0)));
    const Vec3 t2 = glm::cross(d, t1);
    const auto centre = add(d, skyColor(s, d) + sunC);
    constexpr int kRim = 28;
    std::uint32_t first = 0, prev = 0;
    for (int i = 0; i <= kRim; ++i) {
      const float a = 2.f * kPi * static_cast<float>(i) / kRim;
      // The rim lies on the plane touching the unit sphere at d, so sunSize is the disc's angular
      // radius in radians. Rim points are longer than 1, hence the normalize before skyColor.
      const Vec3 dir = d + (t1 * std::cos(a) + t2 * std::sin(a)) * std::tan(s.sunSize);
      // The last step reuses the first rim vertex to close the fan.
      const auto v = i == kRim ? first : add(dir, skyColor(s, glm::normalize(dir)) + sunC * 0.92f);
      if (i == 0) first = v;
      else dome.indices.insert(dome.indices.end(), {centre, prev, v});
      prev = v;
    }
  }
  return dome;
}

}  // namespace patrol
