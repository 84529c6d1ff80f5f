#pragma once
// Video players drawn over the 3D image (their camera's near plane) and under the UI: every
// active, enabled VideoPlayer with drawOnCameraNearPlane, at its targetCameraAlpha.
namespace patrol {

class Engine;
class UiRenderer;

void drawVideoOverlays(Engine& engine, int width, int height, UiRenderer* ui);

}  // namespace patrol
