#pragma once
// How a UI panel appears: each time its object becomes visible it fades, slides or pops in
// over `duration` seconds of real time (so it also runs while the game is paused or
// slowed). Purely visual: the panel is active and clickable from the first frame.
//   kind: "fade", "slide-up", "slide-down", "slide-left", "slide-right", "pop"
//
//   { "type": "UiTransition", "kind": "slide-up", "duration": 0.3 }
#include <cstdint>
#include <string>

#include "platform/engine/Component.h"

namespace patrol {

class UiTransition : public Component {
 public:
  std::string kind = "fade";
  float duration = 0.25f;  // seconds, real time
  float distance = 120.f;  // slides: reference pixels travelled

  // Renderer side: seconds since the object last became visible.
  float elapsed = 0.f;
  std::int64_t seenFrame = -10;
  // 0 at the start of the transition, 1 when done (eased).
  float progress() const;
};

}  // namespace patrol
