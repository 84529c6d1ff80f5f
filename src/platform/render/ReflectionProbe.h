#pragma once
// A reflection probe: the scene seen from the probe object's position, rendered into a cube
// map on request. Materials with a reflectivity (content/materials.json, e.g. "car_paint")
// mirror the most recently rendered probe. Rendering happens in the renderer's next render
// stage after RenderProbe(); a headless run only counts the requests.
#include "platform/engine/Component.h"

namespace patrol {

class ReflectionProbe : public Component {
 public:
  int resolution = 64;     // cube face size in pixels (16 to 512)
  float intensity = 1.f;   // brightness of what it reflects
  int requests = 0;        // RenderProbe() calls so far
  int renders = 0;         // cube maps actually drawn (the renderer counts)

  // Asks for the probe to be drawn again from where its object is now.
  void RenderProbe() {
    ++requests;
    pending = true;
  }
  bool pending = false;  // the renderer clears it when it draws
};

}  // namespace patrol
