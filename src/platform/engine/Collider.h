#pragma once
// Base of the physics colliders. The physics layer (platform/physics) implements the shapes;
// game code only needs to know a collider's object, whether it is a trigger, and to switch it
// off (a disabled collider reports nothing).
#include "platform/engine/Component.h"

namespace patrol {

class Collider : public Component {
 public:
  bool isTrigger = false;
};

}  // namespace patrol
