#pragma once
// An exploded view: on each release of its key the model's parts move (eased) between
// their assembled and exploded poses, or back; pressing again mid-way reverses the motion
// from where it is.
#include <string>
#include <vector>

#include "platform/content/FieldTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace patrol {

// A pose relative to the part's parent. In content files:
//   {"Position": [x, y, z], "Rotation": [x, y, z] (Euler degrees) or [x, y, z, w], "Scale": [x, y, z]}
// Missing members keep their defaults (origin, no rotation, unit scale).
struct TransformParams {
  Vec3 Position{0.f};
  Quat Rotation{1.f, 0.f, 0.f, 0.f};
  Vec3 Scale{1.f};
};

template <>
struct FieldTraits<TransformParams> {
  static void load(const json& j, LoadContext& ctx, TransformParams& out);
  static json dump(const TransformParams& t);
};

enum class AnimationDirection : std::int32_t { Forward = 0, Reverse = 1 };

// One moving part: where it sits assembled and exploded.
class ExplodePart : public Component {
 public:
  TransformParams m_finalTransform, m_initialTransform;
  const TransformParams& FinalTransform() const { return m_finalTransform; }
  const TransformParams& InitialTransform() const { return m_initialTransform; }
  // Places the part at the eased fraction e of its move (clamped to 0..1).
  void applyOffset(float e);
};

class ExplodePartManager : public Component {
 public:
  float m_animationTime = 1.f;      // game seconds for a full move
  std::string m_key;                // key name, lower case ("e", "space")
  float m_animationProgress = 0.f;  // game seconds into the move
  AnimationDirection m_currentDirection = AnimationDirection::Reverse;
  std::vector<Ref<ExplodePart>> m_explodeParts;  // every part below this object, inactive ones too

  void awake() override;
  void update() override;

 private:
  Routine animate();
  void applyProgress();
  RoutineId routine_ = 0;
};

}  // namespace patrol
