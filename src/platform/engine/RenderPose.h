#pragma once
// A component that supplies the pose an object is drawn at between two physics steps
// (interpolated rigid bodies). The renderer uses it, when present on an object, instead of the
// object's own world position and rotation; children follow it.
#include "platform/engine/Math.h"

namespace patrol {

class RenderPose {
 public:
  virtual ~RenderPose() = default;
  // alpha: fraction of a fixed step since the last one (Time::interpolation).
  virtual bool renderPose(float alpha, Vec3& position, Quat& rotation) const = 0;
};

}  // namespace patrol
