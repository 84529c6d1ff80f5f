#pragma once
// Aircraft decorations whose propellers swap to a spinning blurred model while the engine
// runs: the plain propeller shows (motionless) when the engine is off.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace patrol {

class Plane : public Component {
 public:
  Ref<GameObject> prop, propBlured;
  bool engenOn = false;
  void update() override;  // blurred propeller: 1000 degrees a second about X
};

class Blimp : public Component {
 public:
  Ref<GameObject> prop1, prop2, prop1Blured, prop2Blured;
  bool engenOn = false;
  void update() override;  // both blurred propellers: 1000 degrees a second about X
};

class Spitfire : public Component {
 public:
  Ref<GameObject> prop, propBlured;
  bool engenOn = false;
  void update() override;  // blurred propeller: -1000 degrees a second about Y
};

}  // namespace patrol
