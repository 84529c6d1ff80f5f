#pragma once
// 3D scene data the game reads and writes: cameras, lights, mesh renderers, blob shadows and
// the scene-wide render settings (skybox, ambient light, fog). The renderer draws them; in a
// headless run they are plain data.
//
// Axes: +X right, +Y up, +Z forward (an object looks along its local +Z). Metres, degrees.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/FieldTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/Mesh.h"
#include "platform/engine/MeshSource.h"
#include "platform/render/RenderTexture.h"

namespace patrol {

class Camera : public Component {
 public:
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.3f, farClip = 1000.f;
  int depth = 0;  // cameras draw in rising depth order; the lowest clears to the skybox

  static Camera* main();  // the first active enabled camera tagged "MainCamera", else the first camera
  // The same, without a walk of the scene while only one camera is enabled (stages that run
  // every frame, headless too).
  static Camera* mainQuick();
  ~Camera() override;
  void onEnable() override;
  void onDisable() override;

  // --- set by code (not scene fields)
  // Draw into this texture instead of the screen (the renderer skips such cameras in its
  // own pass; whoever owns the texture asks for the view to be drawn).
  std::shared_ptr<RenderTexture> targetTexture;
  // Explicit matrices replace the ones computed from the object's pose and the fields above.
  bool hasViewOverride = false, hasProjectionOverride = false;
  Mat4 viewOverride{1.f}, projectionOverride{1.f};

  // World to view space: GL convention (the camera looks down view -Z, +Y up), built from the
  // camera object's world pose unless overridden.
  Mat4 worldToCameraMatrix() const;
  // View to clip space for a width / height aspect, unless overridden.
  Mat4 projectionMatrix(float aspect) const;
  // A projection whose near plane is replaced by `clipPlane` (view space, a x + b y + c z + d = 0
  // with the kept side positive): the oblique near plane of planar reflections.
  static Mat4 obliqueProjection(const Mat4& projection, const Vec4& clipPlane);
  // View matrix for a camera at `position` with world rotation `rotation` (+Z forward).
  static Mat4 viewFromPose(const Vec3& position, const Quat& rotation);
};

// The sun (lightType "directional": shines along the object's +Z) or a street lamp
// (lightType "point": lights within `range` metres of the object). The first active
// directional light lights the scene; the eight point lights nearest the camera add to it.
class Light : public Component {
 public:
  Vec4 color{1.f, 0.96f, 0.88f, 1.f};
  float intensity = 1.f;  // changed at run time (0.6 in the storm and snow modes)
  std::string lightType = "directional";
  float range = 12.f;  // point lights, metres
};

// Draws a mesh: a built-in primitive named by `mesh` (see Mesh.h: "box", "bevelbox", "wedge",
// "ramp", "cylinder", "cone", "sphere", "plane", "quad", "ring") or a mesh built by code
// (setMesh), coloured per vertex, with an optional material (content/materials.json) and
// main texture (a texture name; replaceable at run time). Colour alpha below 1 (or a
// transparent material) draws it see-through, after the solid scene.
// It is also a MeshSource: a MeshCollider on the object gets its triangles.
class MeshRenderer : public Component, public MeshSource {
 public:
  std::string mesh = "box";
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  MaterialRef material;
  TextureRef mainTexture;
  bool castShadow = true;
  bool isStatic = false;  // never moves: batched with other static geometry
  bool unlit = false;     // full colour whatever the light (lamps, glowing rings, signs)

  void awake() override;
  // Replaces the primitive with a mesh built by code (nullptr: back to `mesh`).
  void setMesh(std::shared_ptr<const MeshData> m);
  // The mesh drawn: the code-built one, else the primitive (a box for an unknown name).
  std::shared_ptr<const MeshData> meshData() const;
  const std::vector<Vec3>& triangles() const override;
  // The version of the mesh drawn (MeshSource.h): the primitive's own, or a fresh one for
  // each mesh given to setMesh.
  std::uint64_t meshVersion() const override;

  // Levels of detail, set by code: simpler meshes drawn instead of the mesh once the eye is
  // `from` metres or more from the object's box (rising distances, at most three), and a
  // distance past which nothing is drawn (0: none). Colliders keep the mesh.
  struct Lod {
    std::shared_ptr<const MeshData> mesh;
    float from = 0.f;
    std::uint64_t version = 0;
  };
  void setLods(std::vector<std::pair<std::shared_ptr<const MeshData>, float>> lods, float drawDistance = 0.f);
  // Two simpler meshes switched where the scene's fog starts and at 60% of its range (the
  // renderer reads the fog each frame), so they change only what the fog already veils.
  void setFogLods(std::shared_ptr<const MeshData> middle, std::shared_ptr<const MeshData> far);
  const std::vector<Lod>& lods() const { return lods_; }
  float drawDistance() const { return drawDistance_; }
  bool lodsByFog() const { return lodsByFog_; }

 private:
  std::vector<Lod> lods_;
  float drawDistance_ = 0.f;
  bool lodsByFog_ = false;
  std::shared_ptr<const MeshData> custom_;
  std::uint64_t customVersion_ = 0;
  mutable std::shared_ptr<const MeshData> cached_;
  mutable std::string cachedName_;
  mutable std::uint64_t cachedVersion_ = 0;
  mutable std::vector<Vec3> triangles_;
  mutable std::uint64_t trianglesVersion_ = 0;
};

// A soft dark ellipse on the ground under an object (vehicles): `size` metres across (X, Z
// of the object), drawn `height` metres below the object's origin, turning with the object.
class BlobShadow : public Component {
 public:
  Vec2 size{2.2f, 4.6f};
  float height = 0.f;
  float opacity = 0.55f;
};

// Scene-wide settings, process-wide like the engine's: the scene file's RenderSettings
// component sets them when the scene starts; game code changes them at run time.
// The skybox is a material of content/materials.json ("sky_day", "sky_evening", "sky_storm",
// "sky_snow", "sky_night"); when it names its own fog and ambient colours those win over
// `fog` and `ambient`, so switching the skybox dresses the whole scene for the mode.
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
