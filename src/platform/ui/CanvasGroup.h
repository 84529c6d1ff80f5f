#pragma once
// Group settings for a UI subtree: fade it (alpha), switch its buttons off (interactable) or
// let pointer presses pass through it (blocksRaycasts). Nested groups multiply.
#include "platform/engine/Component.h"

namespace patrol {

class CanvasGroup : public Component {
 public:
  float alpha = 1.f;  // 0..1, multiplies everything drawn beneath
  bool interactable = true;
  bool blocksRaycasts = true;
};

}  // namespace patrol
