#pragma once
// The 3D renderer: draws every active MeshRenderer and RoadMesh from the cameras, with the
// sun, hemisphere ambient, point lights, fog in the sky's horizon colour, the skybox
// material, textures, transparency, reflections, particles and blob shadows, then hands the
// frame to the UI renderer. GL 3.3 core or GLES 3.0; needs a current context.
//
// Two halves: the front end (DrawList.h, no GL) turns the scene into draw lists and vertex
// batches each frame; this back end uploads them and draws them, view by view.
//
// Cost model (Mesa llvmpipe): every draw call and every uniform change between draws costs
// tens of microseconds, so geometry is transformed on the CPU into world space and drawn in
// a handful of calls: one buffer for static geometry (rebuilt only when the static set
// changes), one streamed buffer per frame for moving geometry, one for transparent geometry
// (sorted back to front), one for effects. Colours travel as vertex attributes.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Materials.h"
#include "platform/render/RenderApi.h"

namespace patrol {

class Engine;
class GameObject;
class Camera;
class RenderTexture;
class UiRenderer;
class RenderFrontEnd;
struct FrameDrawList;

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int staticRebuilds = 0;
  double cpuMs = 0;      // wall time of drawFrame (with the driver's work on this thread)
  double prepareMs = 0;  // our own CPU work in it: the front end (gathering, batching) and UI layout
};

// One piece of the static batch as last built: its world bounds and triangles. The list is
// what the static scenery draws from; the same scene state must always give the same list.
struct StaticPiece {
  Vec3 lo, hi;
  int triangles = 0;
};

class Renderer : public RenderBackend {
 public:
  Renderer(Engine& engine, std::string contentDir);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  // Builds programs and textures on the current context. False with a reason.
  bool init(std::string& error);

  // Advances the UI's animation by the frame's real time (particles move in the engine's
  // advance stage, drawn or not).
  void advance();
  // Draws the current state into the bound default framebuffer of width x height pixels.
  void drawFrame(int width, int height);
  // The same, but only when the frame would differ from the last one drawn (the lists, the UI,
  // the videos, the size): true when it drew; false leaves the picture on screen as it is.
  bool drawFrameIfChanged(int width, int height);
  // Draws a view into a render texture now (mirrors). Safe to call inside drawFrame.
  void renderToTexture(const ViewSetup& view, RenderTexture& target) override;
  void setMaterialTexture(const std::string& material, const std::string& property, std::shared_ptr<RenderTexture> tex) override;
  int viewWidth() const override;
  int viewHeight() const override;
  // RGBA pixels of the default framebuffer, top row first.
  std::vector<std::uint8_t> readPixels(int width, int height) const;

  // The 3D view's resolution as a share of the window's: below 1 the cameras draw into a
  // smaller picture that is scaled up to the window, and the video and UI are drawn over it at
  // full size. At 1 (the default) they draw straight into the window.
  void setViewScale(float scale);
  float viewScale() const { return viewScale_; }

  const MaterialLibrary& materials() const { return materials_; }
  UiRenderer& ui() { return *ui_; }
  const UiRenderer& ui() const { return *ui_; }
  const RenderStats& stats() const { return stats_; }
  std::vector<StaticPiece> staticPieces() const;
  // The draw lists of the last frame drawn.
  const FrameDrawList& drawList() const;
  void releaseRenderTexture(std::uint64_t id);

  // Internal state (Renderer.cpp); public so the file's helpers can name it.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  Engine& engine_;
  std::string contentDir_;
  MaterialLibrary materials_;
  std::unique_ptr<RenderFrontEnd> front_;
  std::unique_ptr<UiRenderer> ui_;
  RenderStats stats_;
  std::uint64_t lastDrawn_ = 0;  // frameSignature of the last frame drawn
  float viewScale_ = 1.f;
  bool draw(int width, int height, bool onlyIfChanged);
};

}  // namespace patrol
