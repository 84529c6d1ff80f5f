/*
 * Fills two tables from a JSON file: textures, which start with the built-in set, and materials,
 * which start empty. load() parses the whole document first, then reads textures and materials one
 * entry at a time into a local definition that is stored only once complete. A bad entry is logged
 * and skipped, leaving any earlier definition of that name in place. Lookups afterwards go by
 * name, and a texture's position in its vector doubles as its index.
 */
#include "platform/render/Materials.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/content/FieldTraits.h"
#include "platform/engine/Log.h"
#include "platform/os/DataFile.h"

namespace patrol {

namespace {

// Name used by materials, then the pattern that draws it; the two differ only for the "tex_"
// names.
const char* const kTextureNames[][2] = {{"asphalt", "asphalt"}, {"grass", "grass"},     {"sand", "sand"},
                                        {"tex_rock", "rock"},   {"tex_mud", "mud"},     {"tex_snow", "snow"},
                                        {"checker", "checker"}, {"stripes", "stripes"}, {"windows", "windows"}};

// Reads optional fields: a missing key leaves the target's default untouched. The key is noted in
// the context before loading, so an error raised then or just afterwards names that field.
struct Reader {
  LoadContext ctx;
  const json* obj;
  template <class T>
  void get(const char* key, T& out) {
    if (!obj->contains(key)) return;
    ctx.field = key;
    FieldTraits<T>::load((*obj)[key], ctx, out);
  }
};

void readSky(Reader& r, SkyParams& s) {
  r.get("top", s.top);
  r.get("horizon", s.horizon);
  r.get("bottom", s.bottom);
  // Must stand after the horizon is read and before "fog" is, so that a named fog colour can still
  // replace it.
  s.fog = s.horizon;
  if (r.obj->contains("sun")) {
    r.get("sun", s.sunDirection);
    // Normalizing a zero vector would divide by zero, so it is refused first.
    if (glm::length(s.sunDirection) < 1e-4f) r.ctx.fail("the sun direction must not be zero");
  }
  // Runs for the default direction as well, whose length is about 0.99.
  s.sunDirection = glm::normalize(s.sunDirection);
  r.get("sunColor", s.sunColor);
  r.get("sunSize", s.sunSize);
  r.get("stars", s.stars);
  r.get("clouds", s.clouds);
  r.get("cloudColor", s.cloudColor);
  s.hasFog = true;  // the fog takes the horizon colour unless named
  r.get("fog", s.fog);
  r.get("fogStart", s.fogStart);
  r.get("fogEnd", s.fogEnd);
  // Either colour is enough to switch the sky's ambient on; the one not named keeps its default.
  if (r.obj->contains("ambientSky") || r.obj->contains("ambientGround")) s.hasAmbient = true;
  r.get("ambientSky", s.ambientSky);
  r.get("ambientGround", s.ambientGround);
  r.get("light", s.light);
}

}  // namespace

MaterialLibrary::MaterialLibrary() {
  for (auto& n : kTextureNames) textures_.push_back(TextureDef{n[0], n[1], 4.f, {}});
}

void MaterialLibrary::load(const std::string& file, Log& log) {
  const std::string shortName = file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
  const os::FileText read = os::readRegularFile(file, 16u << 20);
  if (read.status != os::FileStatus::Ok) {
    log.warning(shortName + ": " + (read.status == os::FileStatus::Missing ? "cannot open '" + file + "'" : read.why) +
                "; using the built-in materials");
    return;
  }
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // test catches.
  json doc = json::parse(read.text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    log.error(shortName + ": not valid JSON (an object with \"materials\" and \"textures\"); using the built-in materials");
    return;
  }
  if (doc.contains("textures") && doc["textures"].is_object()) {
    for (auto& [name, j] : doc["textures"].items()) {
      if (name.rfind("_", 0) == 0) continue;  // comments
      TextureDef def{name, name, 4.f, {}};
      // A built-in name falls back to its own pattern, so "tex_rock" without a "pattern" uses
      // "rock". A new name falls back to a pattern of the same name.
      for (auto& n : kTextureNames)
        if (name == n[0]) def.pattern = n[1];
      try {
        Reader r{{}, &j};
        r.ctx.file = shortName;
        r.ctx.objectPath = "textures/" + name;
        if (!j.is_object()) r.ctx.fail("expected an object");
        r.get("pattern", def.pattern);
        r.get("tile", def.tile);
        if (def.tile <= 0.f) r.ctx.fail("the tile size must be above 0 metres");
        r.get("colors", def.colors);
      } catch (const ContentError& e) {
        log.error(e.what());
        continue;
      }
      bool replaced = false;
      // Overwrites in place so that the texture keeps its index; only a new name is added at the
      // end.
      for (auto& t : textures_)
        if (t.name == name) {
          t = def;
          replaced = true;
        }
      if (!replaced) {
        // The nine built-in textures count towards the limit, which leaves room for 55 new names.
        // Replacing an existing one is still possible when the table is full.
        if (textures_.size() >= 64) {
          log.error(shortName + ": texture '" + name + "': too many textures (64 at most)");
          continue;
        }
        textures_.push_back(def);
      }
    }
  }
  if (doc.contains("materials") && doc["materials"].is_object()) {
    for (auto& [name, j] : doc["materials"].items()) {
      if (name.rfind("_", 0) == 0) continue;
      MaterialDef m;
      m.name = name;
      try {
        Reader r{{}, &j};
        r.ctx.file = shortName;
        r.ctx.objectPath = "materials/" + name;
        if (!j.is_object()) r.ctx.fail("expected an object");
        r.get("shader", m.shader);
        if (m.shader != "lit" && m.shader != "unlit" && m.shader != "mirror" && m.shader != "skybox") {
          r.ctx.field = "shader";
          r.ctx.fail("unknown shader '" + m.shader + "' (lit, unlit, mirror, skybox)");
        }
        r.get("color", m.color);
        r.get("mainTexture", m.mainTexture);
        r.get("transparent", m.transparent);
        r.get("reflectivity", m.reflectivity);
        // The sky fields are read for skyboxes only; other materials keep the SkyParams defaults.
        if (m.shader == "skybox") readSky(r, m.sky);
      } catch (const ContentError& e) {
        log.error(e.what());
        continue;
      }
      materials_[name] = m;
    }
  }
}

// The pointer leads into the map, so adding other materials does not move it, but loading the same
// name again changes what it shows.
const MaterialDef* MaterialLibrary::material(const std::string& name) const {
  auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : &it->second;
}

// The pointer leads into a vector, so a later load() that adds textures can leave it dangling.
// Look the texture up again after loading.
const TextureDef* MaterialLibrary::texture(const std::string& name) const {
  for (auto& t : textures_)
    if (t.name == name) return &t;
  return nullptr;
}

int MaterialLibrary::textureIndex(const std::string& name) const {
  for (size_t i = 0; i < textures_.size(); ++i)
    if (textures_[i].name == name) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> MaterialLibrary::materialNames() const {
  std::vector<std::string> out;
  for (auto& [n, m] : materials_) out.push_back(n);
  return out;
}

}  // namespace patrol
