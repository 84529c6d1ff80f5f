#pragma once
// The types a component's header names for its scene-bound fields, without the JSON library:
// the asset names (MaterialRef, TextureRef, SpriteRef, AudioClipRef), the argument of a bound
// operation, and what a header needs to declare a FieldTraits specialisation of its record. The traits themselves (and
// nlohmann/json.hpp) are in FieldTraits.h, which the .cpp registering the component includes.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace patrol {

using json = nlohmann::json;

class GameObject;
class LoadContext;

// How a kind of field is read and dumped (FieldTraits.h): load(const json&, LoadContext&, T&)
// and dump(const T&) -> json.
template <class T, class = void>
struct FieldTraits;

// Names of content assets (materials, textures, sprites, audio clips, meshes).
struct AssetName {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const AssetName&) const = default;
};
struct MaterialRef : AssetName {};
struct TextureRef : AssetName {};
struct SpriteRef : AssetName {};
struct AudioClipRef : AssetName {};

// The argument a registered operation takes (Registry.h), as a button binding holds it.
enum class ArgKind { None, Int, String, Object };
const char* argKindName(ArgKind k);

struct OpArg {
  ArgKind kind = ArgKind::None;
  int i = 0;
  std::string s;
  GameObject* obj = nullptr;
};

}  // namespace patrol
