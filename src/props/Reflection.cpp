/*
 * Keeps two kinds of reflection current: a probe moved under the ground each update, and a planar
 * mirror drawn as a camera is about to draw it. The mirror pass builds a reflection matrix,
 * multiplies it into the viewer's view, bends the projection so its near plane lies on the mirror,
 * then renders to a texture and hands that to the material. The hidden cameras and the texture are
 * kept between passes and dropped on disable.
 */
#include "props/Reflection.h"

#include <algorithm>
#include <cmath>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"

namespace patrol {

// ---------------------------------------------------------------- probe follows the camera

void RealtimeReflection::awake() { probe.reset(gameObject()->getComponent<ReflectionProbe>()); }

// The probe has to be moved before it renders, or its image would belong to the previous camera
// position.
void RealtimeReflection::update() {
  ReflectionProbe* p = probe.get();
  Camera* cam = Camera::main();
  if (!p || !cam || !cam->gameObject() || !p->gameObject()) return;
  const Vec3 c = cam->gameObject()->position();
  p->gameObject()->setPosition(Vec3(c.x, -c.y, c.z));
  p->RenderProbe();
}

// ---------------------------------------------------------------- planar mirror

Mat4 MirrorReflection::reflectionMatrix(const Vec4& p) {
  // Column-major: m[column][row].
  Mat4 m(1.f);
  // Each point p becomes p - 2(n.p + d)n, which holds only for a unit normal. For the plane y = 2,
  // (0, 1, 0, -2), m[1][1] is -1 and m[3][1] is 4, so a point at y = 5 lands at y = -1.
  m[0][0] = 1.f - 2.f * p.x * p.x;
  m[1][0] = -2.f * p.x * p.y;
  m[2][0] = -2.f * p.x * p.z;
  m[3][0] = -2.f * p.w * p.x;
  m[0][1] = -2.f * p.y * p.x;
  m[1][1] = 1.f - 2.f * p.y * p.y;
  m[2][1] = -2.f * p.y * p.z;
  m[3][1] = -2.f * p.w * p.y;
  m[0][2] = -2.f * p.z * p.x;
  m[1][2] = -2.f * p.z * p.y;
  m[2][2] = 1.f - 2.f * p.z * p.z;
  m[3][2] = -2.f * p.w * p.z;
  return m;
}

// The point is transformed with w = 1 and the normal with w = 0, so the view's translation moves
// only the point. With an identity view, a mirror at the origin facing +Y, offset 0.07 and side 1,
// the result is (0, 1, 0, -0.07).
Vec4 MirrorReflection::cameraSpacePlane(const Mat4& view, const Vec3& pos, const Vec3& normal, float side) const {
  const Vec3 offsetPos = pos + normal * clipPlaneOffset;
  const Vec3 cpos = Vec3(view * Vec4(offsetPos, 1.f));
  const Vec3 cnormal = glm::normalize(Vec3(view * Vec4(normal, 0.f))) * side;
  return Vec4(cnormal, -glm::dot(cpos, cnormal));
}

// Gives each viewing camera its own hidden one, after dropping entries whose viewer is gone. The
// returned pointer is owned by cameras_; growth of the vector does not move the Camera, but
// onDisable destroys it.
Camera* MirrorReflection::reflectionCameraFor(Camera& camera) {
  std::erase_if(cameras_, [](const auto& e) { return !e.first; });
  for (auto& [src, cam] : cameras_)
    if (src.get() == &camera) return cam.get();
  auto hidden = std::make_unique<Camera>();  // on no object: never drawn by the renderer itself
  Camera* raw = hidden.get();
  cameras_.emplace_back(Ref<Camera>(&camera), std::move(hidden));
  return raw;
}

void MirrorReflection::onWillRenderObject(Camera& camera, const ViewSetup& view) {
  RenderBackend* backend = RenderBackend::current;
  if (!backend || !isActiveAndEnabled() || insideRendering_) return;
  auto* mr = gameObject()->getComponent<MeshRenderer>();
  if (!mr || !mr->enabled() || mr->material.empty()) return;
  // Raised only after the last early return, so no return can leave it set and block later
  // mirrors.
  insideRendering_ = true;

  // A textureSize of 5000 gives 2048 and one of 4 gives 16; the texture is rebuilt only when the
  // clamped size changes.
  const int size = std::clamp(textureSize, 16, 2048);
  if (!texture_ || texture_->width() != size) texture_ = std::make_shared<RenderTexture>(size, size);
  Camera* reflection = reflectionCameraFor(camera);
  reflection->targetTexture = texture_;
  reflection->fieldOfView = camera.fieldOfView;
  reflection->nearClip = camera.nearClip;
  reflection->farClip = camera.farClip;

  // The mirror plane: through the object, facing its local up.
  const Vec3 pos = gameObject()->position();
  const Vec3 normal = glm::normalize(gameObject()->rotation() * Vec3(0, 1, 0));
  // The offset lifts the reflecting plane too: a mirror at y = 0 with offset 0.07 gives d = -0.07,
  // and an eye at y = 1.5 is mirrored to y = -1.36.
  const float d = -glm::dot(normal, pos) - clipPlaneOffset;
  const Mat4 reflect = reflectionMatrix(Vec4(normal, d));
  // The order matters: world points are mirrored first, then taken into the viewer's space.
  reflection->viewOverride = view.view * reflect;
  reflection->hasViewOverride = true;
  // Oblique near plane on the mirror: only what is in front of it is reflected.
  const Vec4 clip = cameraSpacePlane(reflection->viewOverride, pos, normal, 1.f);
  reflection->projectionOverride = Camera::obliqueProjection(view.projection, clip);
  reflection->hasProjectionOverride = true;

  ViewSetup mirrored;
  mirrored.view = reflection->viewOverride;
  mirrored.projection = reflection->projectionOverride;
  mirrored.eye = Vec3(reflect * Vec4(view.eye, 1.f));
  mirrored.pixelLights = !disablePixelLights;
  mirrored.drawMirrors = false;
  backend->renderToTexture(mirrored, *texture_);
  backend->setMaterialTexture(mr->material.name, "_ReflectionTex", texture_);
  ++renders;
  insideRendering_ = false;
}

void MirrorReflection::onDisable() {
  cameras_.clear();
  texture_.reset();
}

PATROL_COMPONENT(RealtimeReflection) { t.field("probe", &RealtimeReflection::probe); }

PATROL_COMPONENT(MirrorReflection) {
  t.field("disablePixelLights", &MirrorReflection::disablePixelLights);
  t.field("textureSize", &MirrorReflection::textureSize);
  t.field("clipPlaneOffset", &MirrorReflection::clipPlaneOffset);
  t.field("reflectLayers", &MirrorReflection::reflectLayers);
  t.field("renders", &MirrorReflection::renders);
}

}  // namespace patrol
