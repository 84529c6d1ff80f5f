/*
 * Eases a UI transition's progress and binds the fields of both components to names.
 */
#include "platform/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/content/Registry.h"
#include "platform/ui/UiTransition.h"

namespace patrol {

float UiTransition::progress() const {
  // A zero or negative duration counts as finished, which also avoids dividing by zero.
  if (duration <= 0.f) return 1.f;
  const float t = std::clamp(elapsed / duration, 0.f, 1.f);
  // Half the duration gives 1 - 0.5^3 = 0.875.
  return 1.f - std::pow(1.f - t, 3.f);  // ease out
}

PATROL_COMPONENT(CanvasGroup) {
  t.field("alpha", &CanvasGroup::alpha);
  t.field("interactable", &CanvasGroup::interactable);
  t.field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

PATROL_COMPONENT(UiTransition) {
  t.field("kind", &UiTransition::kind);
  t.field("duration", &UiTransition::duration);
  t.field("distance", &UiTransition::distance);
}

}  // namespace patrol
