#pragma once
// Named materials and textures of content/materials.json (see that file for the list):
//   - skyboxes (shader "skybox"): a vertical gradient with sun, stars and clouds, and the fog
//     and ambient colours that go with it;
//   - surface materials (shader "lit", "unlit" or "mirror"): a colour, an optional main
//     texture, transparency and reflectivity;
//   - procedural textures by name ("asphalt", "grass", "sand", "tex_rock", "tex_mud",
//     "tex_snow", "checker", "stripes", "windows"): a pattern, its colours and the size in
//     metres of one repeat on a surface.
// Plain data, no GL: the renderer turns it into GPU resources.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace patrol {

class Log;

struct SkyParams {
  Vec4 top{0.2f, 0.45f, 0.85f, 1.f}, horizon{0.75f, 0.86f, 0.95f, 1.f}, bottom{0.45f, 0.5f, 0.55f, 1.f};
  Vec3 sunDirection{0.3f, 0.5f, 0.8f};  // towards the sun
  Vec4 sunColor{1.f, 0.96f, 0.85f, 1.f};
  float sunSize = 0.04f;  // angular radius, radians
  float stars = 0.f;      // 0..1 density
  float clouds = 0.f;     // 0..1 cover
  Vec4 cloudColor{1.f, 1.f, 1.f, 1.f};
  bool hasFog = false, hasAmbient = false;
  Vec4 fog{0.75f, 0.86f, 0.95f, 1.f};
  float fogStart = -1.f, fogEnd = -1.f;  // metres; -1 keeps RenderSettings'
  Vec4 ambientSky{0.5f, 0.55f, 0.65f, 1.f}, ambientGround{0.3f, 0.28f, 0.25f, 1.f};
  Vec4 light{1.f, 1.f, 1.f, 1.f};  // tint of the directional light under this sky (night: dim blue)
};

struct MaterialDef {
  std::string name;
  std::string shader = "lit";  // lit, unlit, mirror, skybox
  Vec4 color{1.f};             // times the mesh renderer's colour
  std::string mainTexture;     // used when the renderer names none
  bool transparent = false;
  float reflectivity = 0.f;    // 0..1: mirror of the reflection probe, or of _ReflectionTex
  SkyParams sky;
};

struct TextureDef {
  std::string name;
  std::string pattern;      // asphalt, grass, sand, rock, mud, snow, checker, stripes, windows, noise, plain
  float tile = 4.f;         // metres of surface per repeat
  std::vector<Vec4> colors; // pattern colours (each pattern has defaults)
};

class MaterialLibrary {
 public:
  MaterialLibrary();
  // Reads a materials file over the built-in defaults. Problems are logged naming the file,
  // the entry and the field, and that entry keeps its default; never throws.
  void load(const std::string& file, Log& log);
  const MaterialDef* material(const std::string& name) const;
  const TextureDef* texture(const std::string& name) const;
  int textureIndex(const std::string& name) const;  // layer of the texture array, -1 unknown
  const std::vector<TextureDef>& textures() const { return textures_; }
  std::vector<std::string> materialNames() const;

 private:
  std::map<std::string, MaterialDef> materials_;
  std::vector<TextureDef> textures_;
};

// RGBA8 pixels of a size x size tile that repeats seamlessly.
std::vector<std::uint8_t> generateTexture(const TextureDef& def, int size);
// The next smaller mipmap level of a square RGBA8 image (each pixel the mean of four).
// Made on the CPU: llvmpipe's glGenerateMipmap takes far longer for a texture array.
std::vector<std::uint8_t> halveImage(const std::vector<std::uint8_t>& rgba, int size);

}  // namespace patrol
