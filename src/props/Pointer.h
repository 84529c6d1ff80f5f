#pragma once
// Pointer motion for the showroom cameras, in the units their factors were tuned for: a
// tenth of a unit per pixel of mouse or touch drag (positive x to the right, positive y
// upwards) and a tenth per notch of the wheel. The automation driver can also move the
// pointer through the axes "MouseX", "MouseY" and "MouseScroll" (`input MouseX 0.5`).
#include "platform/engine/Engine.h"

namespace patrol::pointer {

inline float dx() { return Engine::get().input().mouseDelta().x * 0.1f + Engine::get().input().getAxis("MouseX"); }
inline float dy() { return -Engine::get().input().mouseDelta().y * 0.1f + Engine::get().input().getAxis("MouseY"); }
inline float scroll() { return Engine::get().input().scrollDelta() * 0.1f + Engine::get().input().getAxis("MouseScroll"); }

// Wraps by 360 (once) and clamps, as the orbit cameras limit their vertical angle.
inline float clampAngleOnce(float a, float lo, float hi) {
  if (a < -360.f) a += 360.f;
  if (a > 360.f) a -= 360.f;
  return a < lo ? lo : (a > hi ? hi : a);
}

}  // namespace patrol::pointer
