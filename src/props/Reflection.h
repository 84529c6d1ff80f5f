#pragma once
// Reflections for showroom scenes.
//
// RealtimeReflection: every frame moves its object's reflection probe to the main camera's
// position mirrored in the ground plane, (x, -y, z), and asks it to render again, so shiny
// paint reflects the room as seen from below the floor.
//
// MirrorReflection: a flat mirror (the garage's showroom floor). Before each camera draws,
// the scene is drawn again as seen in the mirror (the plane through the object, facing its
// local up) by a hidden reflection camera of that camera, with an oblique near plane just off
// the mirror so nothing behind it shows, into a 256 x 256 texture that the mirror's material
// samples as "_ReflectionTex". The object needs a MeshRenderer with a "mirror" material.
// Costly: one extra view per camera per frame; use it only where its look is wanted.
// Nothing happens in a headless run.
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/render/ReflectionProbe.h"
#include "platform/render/RenderApi.h"
#include "platform/render/Scene3D.h"

namespace patrol {

class RealtimeReflection : public Component {
 public:
  Ref<ReflectionProbe> probe;
  void awake() override;
  void update() override;
};

class MirrorReflection : public Component, public RenderObjectHook {
 public:
  bool disablePixelLights = true;  // no sun or lamps while the reflection draws (cheaper)
  int textureSize = 256;           // pixels, square
  float clipPlaneOffset = 0.07f;   // metres between the mirror and the reflection's near plane
  int reflectLayers = -1;          // every layer (the game has one)
  int renders = 0;                 // reflection passes drawn (automation reads it)

  void onWillRenderObject(Camera& camera, const ViewSetup& view) override;
  void onDisable() override;

  // The mirror of a plane (a, b, c, d with a unit normal): world points to their images.
  static Mat4 reflectionMatrix(const Vec4& plane);
  // A plane through `pos` facing `normal` in the view space of `view`, pushed out by the clip
  // offset; `side` +1 keeps what is in front of it.
  Vec4 cameraSpacePlane(const Mat4& view, const Vec3& pos, const Vec3& normal, float side) const;

 private:
  Camera* reflectionCameraFor(Camera& camera);
  std::vector<std::pair<Ref<Camera>, std::unique_ptr<Camera>>> cameras_;
  std::shared_ptr<RenderTexture> texture_;
  static inline bool insideRendering_ = false;  // process-wide: no mirror renders inside a reflection pass
};

}  // namespace patrol
