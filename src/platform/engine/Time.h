#pragma once
// The engine clock. Real frame time comes in; game time is real time times the time scale.
// The time scale is process-wide and survives scene loads.
#include <cstdint>

namespace patrol {

struct Time {
  float timeScale = 1.f;
  float deltaTime = 0.f;          // game seconds of this frame (fixed step inside fixedUpdate)
  float unscaledDeltaTime = 0.f;  // real seconds of this frame
  float fixedDeltaTime = 1.f / 60.f;  // game seconds per physics step
  double time = 0.0;               // game seconds since start
  double realtimeSinceStartup = 0.0;
  std::int64_t frameCount = 0;     // frames run since start
  double fixedAccumulator = 0.0;   // game seconds not yet stepped
  float interpolation = 0.f;       // fraction of a fixed step left over, for rendering
};

}  // namespace patrol
