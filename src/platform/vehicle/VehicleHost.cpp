// The vehicle package's automation: the dump member "vehicle" of the current vehicle.
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/render/Scene3D.h"
#include "platform/vehicle/Vehicle.h"

namespace patrol {

namespace {

nlohmann::json dumpVehicle() {
  VehicleController* v = VehicleController::current();
  if (!v) return nullptr;
  const GameObject* o = v->gameObject();
  const Vec3 p = o->position();
  const Quat q = o->rotation();
  return {{"index", v->vehicleIndex},
          {"position", {p.x, p.y, p.z}},
          {"speed", v->speedKmh()},
          {"gear", v->gear()},
          {"kinematic", v->kinematic()},
          // Beyond the contract, for checks of the whole pose and the controls.
          {"rotation", {q.w, q.x, q.y, q.z}},
          {"boost", v->boosting()},
          {"siren", v->sirenOn},
          {"touchingWall", v->touchingWall()},
          {"steering", v->steering()}};
}

// The first chase camera: where it is, whether it follows, its field of view.
nlohmann::json dumpChaseCamera() {
  Engine* e = Engine::current();
  if (!e) return nullptr;
  ChaseCamera* c = e->findObjectOfType<ChaseCamera>(true);
  if (!c) return nullptr;
  const Vec3 p = c->gameObject()->position();
  nlohmann::json j = {{"position", {p.x, p.y, p.z}}, {"enabled", c->enabled()}, {"following", c->following()}, {"shake", c->shake()}, {"fovKick", c->fovKick()}};
  if (auto* cam = c->gameObject()->getComponent<Camera>()) j["fieldOfView"] = cam->fieldOfView;
  return j;
}

}  // namespace

}  // namespace patrol

PATROL_HOST_INIT(vehicle) {
  patrol::Host::get().addDumpMember("vehicle", patrol::dumpVehicle);
  patrol::Host::get().addDumpMember("chaseCamera", patrol::dumpChaseCamera);
}
