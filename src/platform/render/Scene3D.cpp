/*
 * Chooses the main camera, builds view and projection matrices, and resolves which mesh a renderer
 * shows. Cameras join and leave one process-wide list as they are enabled, disabled and destroyed;
 * the quick lookup reads that list and falls back to a walk of the scene when the list can't
 * settle the answer. Renderers pair a mesh with a version number, and the cached triangle list is
 * rebuilt when that number changes. Scene settings are copied from component fields into statics
 * on awake, and game code may change those afterwards.
 */
#include "platform/render/Scene3D.h"

#include <algorithm>
#include <atomic>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"

namespace patrol {

// ---------------------------------------------------------------- cameras

namespace {
// The cameras that are enabled and active (told so by onEnable), in the order they became so.
std::vector<Camera*>& liveCameras() {
  static std::vector<Camera*> v;
  return v;
}
}  // namespace

// The list holds plain pointers, so a camera destroyed without onDisable would leave a dangling
// entry. Erasing one that is already gone does nothing.
Camera::~Camera() { std::erase(liveCameras(), this); }
void Camera::onEnable() {
  // A duplicate entry would make the list's size 2 and lose mainQuick its shortcut.
  if (std::find(liveCameras().begin(), liveCameras().end(), this) == liveCameras().end()) liveCameras().push_back(this);
}
void Camera::onDisable() { std::erase(liveCameras(), this); }

Camera* Camera::mainQuick() {
  Engine* e = Engine::current();
  const auto& live = liveCameras();
  // With exactly one candidate the tag can't change the answer, so no walk is needed. No engine,
  // suspended activation, or zero or several cameras go to main().
  if (e && !e->activationSuspended() && live.size() == 1) {
    Camera* c = live.front();
    GameObject* o = c->gameObject();
    // Repeats main's tests on the candidate. The getComponent comparison matters because the walk
    // sees just the camera getComponent returns for an object.
    if (c->isAlive() && c->enabled() && o && o->isAlive() && o->activeInHierarchy() && o->getComponent<Camera>() == c) return c;
  }
  return main();
}

Camera* Camera::main() {
  Engine& e = Engine::get();
  // One captured reference, so the walk's function is stored without an allocation.
  struct {
    Camera *first = nullptr, *tagged = nullptr;
  } found;
  e.forEachObject([&found](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    Camera* c = o->getComponent<Camera>();
    if (!c || !c->enabled()) return;
    if (!found.first) found.first = c;
    if (!found.tagged && o->tag() == "MainCamera") found.tagged = c;
  });
  // A tagged camera wins even when an untagged one came earlier in the walk. Null when no camera
  // qualifies.
  return found.tagged ? found.tagged : found.first;
}

Mat4 Camera::viewFromPose(const Vec3& position, const Quat& rotation) {
  // Our +Z forward becomes GL's -Z: flip Z after the inverse pose.
  const Mat4 pose = glm::translate(Mat4(1.f), position) * glm::mat4_cast(rotation);
  // With an identity pose, a point 5 m ahead at z = 5 ends at z = -5, in front of a GL camera. The
  // flip also mirrors the space, so triangle winding reverses.
  return glm::scale(Mat4(1.f), Vec3(1.f, 1.f, -1.f)) * glm::inverse(pose);
}

Mat4 Camera::worldToCameraMatrix() const {
  if (hasViewOverride) return viewOverride;
  if (!gameObject()) return Mat4(1.f);
  return viewFromPose(gameObject()->position(), gameObject()->rotation());
}

Mat4 Camera::projectionMatrix(float aspect) const {
  if (hasProjectionOverride) return projectionOverride;
  // Far stays at least 0.1% beyond near, so the projection doesn't divide by zero: near 1 with far
  // 0.5 gives 1 and 1.001.
  const float n = std::max(0.01f, nearClip), f = std::max(n * 1.001f, farClip);
  return glm::perspective(glm::radians(std::clamp(fieldOfView, 1.f, 179.f)), aspect > 0.f ? aspect : 1.f, n, f);
}

Mat4 Camera::obliqueProjection(const Mat4& proj, const Vec4& clipPlane) {
  // Moves the near plane onto clipPlane while keeping the far plane's corner: the point of
  // the frustum opposite the plane is found, and the third row is rebuilt through it.
  Mat4 m = proj;
  const Mat4 inv = glm::inverse(proj);
  const Vec4 q = inv * Vec4(glm::sign(clipPlane.x), glm::sign(clipPlane.y), 1.f, 1.f);
  // Scaled so that c·q = 2. The new depth row is c minus the w row, and q has w = 1, so its depth
  // is 2 - 1 = 1, still the far plane. Points on clipPlane have c·p = 0, hence depth -w, the near
  // plane. The plane must not pass through q.
  const Vec4 c = clipPlane * (2.f / glm::dot(clipPlane, q));
  // glm is column-major: row 2 is m[0][2], m[1][2], m[2][2], m[3][2].
  m[0][2] = c.x - m[0][3];
  m[1][2] = c.y - m[1][3];
  m[2][2] = c.z - m[2][3];
  m[3][2] = c.w - m[3][3];
  return m;
}

// ---------------------------------------------------------------- meshes

void MeshRenderer::awake() {
  if (!custom_ && !builtinMesh(mesh)) {
    std::string known;
    for (auto& n : builtinMeshNames()) known += (known.empty() ? "" : ", ") + n;
    Engine::get().log().error("object '" + (gameObject() ? gameObject()->path() : std::string()) + "': MeshRenderer.mesh: unknown mesh '" +
                              mesh + "' (known: " + known + "); drawing a box");
  }
}

void MeshRenderer::setMesh(std::shared_ptr<const MeshData> m) {
  custom_ = std::move(m);
  // Each call takes a new version, even for the same mesh, so triangles() rebuilds its list.
  customVersion_ = custom_ ? newMeshVersion() : 0;
}

void MeshRenderer::setLods(std::vector<std::pair<std::shared_ptr<const MeshData>, float>> lods, float drawDistance) {
  // Null meshes are skipped and nothing past the third is kept. The order is taken as given, not
  // sorted.
  lods_.clear();
  for (auto& [m, from] : lods)
    if (m && lods_.size() < 3) lods_.push_back({std::move(m), from, newMeshVersion()});
  drawDistance_ = std::max(0.f, drawDistance);
  lodsByFog_ = false;
}

void MeshRenderer::setFogLods(std::shared_ptr<const MeshData> middle, std::shared_ptr<const MeshData> far) {
  setLods({{std::move(middle), 0.f}, {std::move(far), 0.f}});
  // Must follow setLods, which clears the flag. The zero distances are placeholders, as the fog
  // decides the switch points.
  lodsByFog_ = lods_.size() == 2;
}

std::shared_ptr<const MeshData> MeshRenderer::meshData() const {
  if (custom_) return custom_;
  if (!cached_ || cachedName_ != mesh) {
    cached_ = builtinMesh(mesh, &cachedVersion_);
    if (!cached_) cached_ = builtinMesh("box", &cachedVersion_);
    // The box is cached under the unknown name too, so a bad name is looked up once and not on
    // each call.
    cachedName_ = mesh;
  }
  return cached_;
}

std::uint64_t MeshRenderer::meshVersion() const {
  if (custom_) return customVersion_;
  // Called for its side effect: it refreshes cachedVersion_ if `mesh` was renamed since the last
  // call.
  meshData();
  return cachedVersion_;
}

const std::vector<Vec3>& MeshRenderer::triangles() const {
  const auto m = meshData();
  const std::uint64_t v = meshVersion();
  if (v != trianglesVersion_) {
    triangles_ = m->triangleList();
    trianglesVersion_ = v;
  }
  return triangles_;
}

// ---------------------------------------------------------------- settings

void RenderSettings::awake() {
  // Overwrites whatever the statics held. Later edits to the component's fields don't reach them
  // until awake runs again.
  skybox = skyboxMaterial;
  ambient = ambientColor;
  fog = fogColor;
  fogNear = fogStart;
  fogFar = fogEnd;
}

// ---------------------------------------------------------------- render textures

std::uint64_t RenderTexture::nextId() {
  // Counting starts at 1, so 0 is free to mean no texture; atomic, so threads may create textures
  // at once.
  static std::atomic<std::uint64_t> n{1};
  return n++;
}

RenderTexture::~RenderTexture() {
  // Passes the id alone, since the object is already being destroyed.
  if (onRelease) onRelease(id_);
}

PATROL_COMPONENT(Camera) {
  t.field("fieldOfView", &Camera::fieldOfView);
  t.field("nearClip", &Camera::nearClip);
  t.field("farClip", &Camera::farClip);
  t.field("depth", &Camera::depth);
}
PATROL_COMPONENT(Light) {
  t.field("color", &Light::color);
  t.field("intensity", &Light::intensity);
  t.field("lightType", &Light::lightType);
  t.field("range", &Light::range);
}
PATROL_COMPONENT(MeshRenderer) {
  t.field("mesh", &MeshRenderer::mesh);
  t.field("color", &MeshRenderer::color);
  t.field("material", &MeshRenderer::material);
  t.field("mainTexture", &MeshRenderer::mainTexture);
  t.field("castShadow", &MeshRenderer::castShadow);
  t.field("isStatic", &MeshRenderer::isStatic);
  t.field("unlit", &MeshRenderer::unlit);
}
PATROL_COMPONENT(BlobShadow) {
  t.field("size", &BlobShadow::size);
  t.field("height", &BlobShadow::height);
  t.field("opacity", &BlobShadow::opacity);
}
PATROL_COMPONENT(RenderSettings) {
  t.field("skyboxMaterial", &RenderSettings::skyboxMaterial);
  t.field("ambientColor", &RenderSettings::ambientColor);
  t.field("fogColor", &RenderSettings::fogColor);
  t.field("fogStart", &RenderSettings::fogStart);
  t.field("fogEnd", &RenderSettings::fogEnd);
}

}  // namespace patrol
