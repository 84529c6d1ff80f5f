#include "platform/render/Scene3D.h"

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"

namespace patrol {

Camera* Camera::main() {
  Engine& e = Engine::get();
  Camera* first = nullptr;
  Camera* tagged = nullptr;
  e.forEachObject([&](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    Camera* c = o->getComponent<Camera>();
    if (!c || !c->enabled()) return;
    if (!first) first = c;
    if (!tagged && o->tag() == "MainCamera") tagged = c;
  });
  return tagged ? tagged : first;
}

void RenderSettings::awake() {
  skybox = skyboxMaterial;
  ambient = ambientColor;
  fog = fogColor;
  fogNear = fogStart;
  fogFar = fogEnd;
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
}
PATROL_COMPONENT(MeshRenderer) {
  t.field("mesh", &MeshRenderer::mesh);
  t.field("color", &MeshRenderer::color);
  t.field("material", &MeshRenderer::material);
  t.field("mainTexture", &MeshRenderer::mainTexture);
  t.field("castShadow", &MeshRenderer::castShadow);
  t.field("isStatic", &MeshRenderer::isStatic);
}
PATROL_COMPONENT(RenderSettings) {
  t.field("skyboxMaterial", &RenderSettings::skyboxMaterial);
  t.field("ambientColor", &RenderSettings::ambientColor);
  t.field("fogColor", &RenderSettings::fogColor);
  t.field("fogStart", &RenderSettings::fogStart);
  t.field("fogEnd", &RenderSettings::fogEnd);
}

}  // namespace patrol
