/*
 * Passes input to the wheel colliders in the physics step and copies their resulting poses to the
 * models in the frame update. Models and colliders are paired by list index, so both lists must
 * use the same wheel order.
 */
#include "props/CarScriptCgcs.h"

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/WheelCollider.h"

namespace patrol {

void CarScriptCgcs::start() {
  r_Rigidbody.reset(gameObject()->getComponent<Rigidbody>());
  // Without a body or a marker object the centre of mass is left alone.
  if (Rigidbody* rb = r_Rigidbody.get(); rb && t_CenterOfMass.get()) {
    rb->centerOfMass = t_CenterOfMass->localPosition();
    rb->setEnabled(false);  // the body is made again around its new centre of mass
    rb->setEnabled(true);
  }
}

void CarScriptCgcs::fixedUpdate() {
  const Input& in = Engine::get().input();
  const float steer = in.getAxis("Horizontal") * maxSteerAngle;
  const float torque = in.getAxis("Vertical") * maxTorque;
  // Shorter lists are accepted, entries past the fourth are ignored, and an empty slot skips just
  // that wheel.
  for (size_t i = 0; i < wheelCollider.size() && i < 4; ++i) {
    WheelCollider* w = wheelCollider[i].get();
    if (!w) continue;
    if (i < 2) w->steerAngle = steer;
    // The torque is not shared out: each wheel gets the full axis value times maxTorque.
    w->motorTorque = torque;
  }
}

void CarScriptCgcs::update() {
  for (size_t i = 0; i < wheelMesh.size() && i < wheelCollider.size() && i < 4; ++i) {
    GameObject* mesh = wheelMesh[i].get();
    WheelCollider* w = wheelCollider[i].get();
    if (!mesh || !w) continue;
    Vec3 p;
    Quat q;
    // The pose is in world space, so it goes to the model's world position and rotation whatever
    // its parent.
    w->getWorldPose(p, q);
    mesh->setPosition(p);
    mesh->setRotation(q);
  }
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(CarScriptCgcs) {
  t.field("maxTorque", &CarScriptCgcs::maxTorque);
  t.field("maxSteerAngle", &CarScriptCgcs::maxSteerAngle);
  t.field("t_CenterOfMass", &CarScriptCgcs::t_CenterOfMass);
  t.field("wheelMesh", &CarScriptCgcs::wheelMesh);
  t.field("wheelCollider", &CarScriptCgcs::wheelCollider);
  t.field("r_Rigidbody", &CarScriptCgcs::r_Rigidbody);
}
