/*
 * Walks the engine's objects and passes each qualifying player's current frame to
 * UiRenderer::drawImage, which draws at once, so overlapping videos stack in walk order.
 */
#include "platform/render/VideoOverlay.h"

#include "platform/engine/Engine.h"
#include "platform/render/UiRenderer.h"
#include "platform/video/VideoPlayer.h"

namespace patrol {

void drawVideoOverlays(Engine& engine, int width, int height, UiRenderer* ui) {
  if (!ui) return;
  engine.forEachObject([&](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    auto* vp = o->getComponent<VideoPlayer>();
    if (!vp || !vp->enabled() || !vp->drawOnCameraNearPlane || vp->targetCameraAlpha <= 0.f) return;
    const VideoFrame* f = vp->currentImage();
    // Four bytes per pixel must be present; the cast makes the product size_t, beyond int's range.
    if (!f || f->width <= 0 || f->height <= 0 || f->rgba.size() < static_cast<size_t>(f->width) * f->height * 4) return;
    ui->drawImage(f->rgba.data(), f->width, f->height, f->serial, vp->targetCameraAlpha, width, height);
  });
}

}  // namespace patrol
