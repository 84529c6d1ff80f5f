#pragma once
// 3D scene data the game reads and writes: cameras, the directional light, mesh renderers and
// the scene-wide render settings (skybox, ambient light, fog). The renderer draws them; in a
// headless run they are plain data.
#include <string>

#include "platform/content/FieldTraits.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace patrol {

class Camera : public Component {
 public:
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.3f, farClip = 1000.f;
  int depth = 0;  // cameras draw in rising depth order
  static Camera* main();  // the first active enabled camera tagged "MainCamera", else the first camera
};

class Light : public Component {
 public:
  Vec4 color{1.f, 0.96f, 0.88f, 1.f};
  float intensity = 1.f;
};

// Draws a mesh: a procedural primitive named by `mesh` ("box", "cylinder", "ramp", "sphere",
// "cone", "plane", ...) or a mesh built by code, coloured per vertex, with an optional material
// and main texture (replaceable at run time).
class MeshRenderer : public Component {
 public:
  std::string mesh = "box";
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  MaterialRef material;
  TextureRef mainTexture;
  bool castShadow = true;
  bool isStatic = false;  // never moves: may be batched
};

// Scene-wide settings, process-wide like the engine's: the scene file's RenderSettings
// component sets them when the scene starts; game code changes them at run time.
class RenderSettings : public Component {
 public:
  MaterialRef skyboxMaterial;
  Vec4 ambientColor{0.45f, 0.5f, 0.6f, 1.f};
  Vec4 fogColor{0.7f, 0.8f, 0.9f, 1.f};
  float fogStart = 60.f, fogEnd = 400.f;  // metres
  void awake() override;

  static inline MaterialRef skybox;
  static inline Vec4 ambient{0.45f, 0.5f, 0.6f, 1.f};
  static inline Vec4 fog{0.7f, 0.8f, 0.9f, 1.f};
  static inline float fogNear = 60.f, fogFar = 400.f;
};

}  // namespace patrol
