#pragma once
// A single raycast wheel on the Rigidbody above it (on a parent object): suspension, tyre
// grip, motor torque, brake torque and a steer angle. The wheel hangs from its object's
// position, pointing down the body's -Y and rolling along the body's +Z. For cars driven by
// code of their own (the demo car); the game's vehicles use VehicleController instead, and a
// body carries one or the other.
#include "platform/engine/Collider.h"
#include "platform/engine/Math.h"

namespace patrol {

class Rigidbody;

class WheelCollider : public Collider {
 public:
  float radius = 0.35f;              // metres
  float suspensionDistance = 0.3f;   // metres of travel at rest length
  float suspensionSpring = 30.f;     // stiffness per unit of the body's mass (1/s^2)
  float suspensionDamper = 0.4f;     // fraction of critical damping
  float grip = 1.5f;                 // tyre friction
  float motorTorque = 0.f;           // N m, + drives forward
  float brakeTorque = 0.f;           // N m
  float steerAngle = 0.f;            // degrees, + turns right

  // Where the wheel is now (world), spinning and steered, for a wheel model to copy.
  void getWorldPose(Vec3& position, Quat& rotation) const;
  bool isGrounded() const;
  float rpm() const;

  void fixedUpdate() override;
  void onDisable() override;

 private:
  Rigidbody* body() const;
  void* vehicle_ = nullptr;  // the Bullet vehicle the wheel was added to
  int wheel_ = -1;
};

}  // namespace patrol
