#pragma once
// What game code may ask of the renderer: draw an extra view into a texture (mirrors), bind
// a texture to a material property, and be told before a camera draws an object. In a
// headless run there is no renderer: RenderBackend::current is null and hooks are never
// called, so game components that use this simply do nothing.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/RenderTexture.h"

namespace patrol {

class Camera;

// What one pass draws: a view of the scene from a camera or from a reflection.
struct ViewSetup {
  Mat4 view{1.f}, projection{1.f};  // world to GL view space, view to clip space
  Vec3 eye{0.f};                    // world position of the viewer (fog, reflections)
  bool pixelLights = true;  // sun and point lights; off: ambient light only
  bool drawEffects = true;  // particles
  bool drawMirrors = true;  // mirror materials show their reflection (off inside reflections)
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // The running renderer, or null (headless, or before the window exists).
  static inline RenderBackend* current = nullptr;
  // Draws the scene as `view` sees it into `target`, now. Main thread, render stage only.
  virtual void renderToTexture(const ViewSetup& view, RenderTexture& target) = 0;
  // Materials sample this texture under the property name (e.g. "_ReflectionTex").
  virtual void setMaterialTexture(const std::string& material, const std::string& property, std::shared_ptr<RenderTexture> tex) = 0;
  // The pixel size of what is being drawn now (the screen, or a texture inside a pass).
  virtual int viewWidth() const = 0;
  virtual int viewHeight() const = 0;
};

// A component that wants to know, each render stage, which camera is about to draw the
// scene (to render its own pass first). Construction registers it, destruction removes it.
class RenderObjectHook {
 public:
  RenderObjectHook();
  virtual ~RenderObjectHook();
  RenderObjectHook(const RenderObjectHook&) = delete;
  RenderObjectHook& operator=(const RenderObjectHook&) = delete;
  // Called before `camera` draws, while the hook's object is active and the component
  // enabled. `view` is what that camera will draw (its matrices this frame).
  virtual void onWillRenderObject(Camera& camera, const ViewSetup& view) = 0;
  static const std::vector<RenderObjectHook*>& all();
};

}  // namespace patrol
