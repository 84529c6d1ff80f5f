#pragma once
// The minimal demonstration car: four wheel colliders driven straight from the input axes.
// Before the first frame it takes its object's rigid body and puts the body's centre of mass
// at `t_CenterOfMass`'s local position; every physics step the steer angle ("Horizontal" x
// maxSteerAngle) goes to wheels 0 and 1 and the motor torque ("Vertical" x maxTorque) to all
// four; every frame each wheel model copies its wheel collider's world pose.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace patrol {

class Rigidbody;
class WheelCollider;

class CarScriptCgcs : public Component {
 public:
  float maxTorque = 0.f;      // N m
  float maxSteerAngle = 0.f;  // degrees
  Ref<GameObject> t_CenterOfMass;
  std::vector<Ref<GameObject>> wheelMesh;           // four wheel models
  std::vector<Ref<WheelCollider>> wheelCollider;    // four wheels, 0 and 1 steer
  Ref<Rigidbody> r_Rigidbody;

  void start() override;
  void fixedUpdate() override;
  void update() override;
};

}  // namespace patrol
