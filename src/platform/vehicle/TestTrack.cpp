#include "platform/vehicle/TestTrack.h"

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/vehicle/Vehicle.h"
#include "platform/vehicle/VehicleTable.h"

namespace patrol {

void TestTrack::update() {
  const Input& in = Engine::get().input();
  const int n = static_cast<int>(VehicleTable::get().size());
  if (n == 0) return;
  for (int k = 0; k <= 9; ++k)
    if (in.getKeyDown(std::to_string(k))) selectVehicle(k == 0 ? 9 : k - 1);
  VehicleController* v = car.get() ? car->getComponent<VehicleController>() : nullptr;
  const int at = v ? v->vehicleIndex : 0;
  if (in.getKeyDown("]")) selectVehicle((at + 1) % n);
  if (in.getKeyDown("[")) selectVehicle((at + n - 1) % n);
}

void TestTrack::selectVehicle(int index) {
  VehicleController* v = car.get() ? car->getComponent<VehicleController>() : nullptr;
  if (!v) return;
  v->setVehicle(index);
  Engine::get().log().info("test track: vehicle " + std::to_string(index) + " (" + VehicleTable::get().row(index).name + ")");
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(TestTrack) {
  t.field("car", &TestTrack::car);
  t.field("startLine", &TestTrack::startLine);
  t.field("skidpad", &TestTrack::skidpad);
  t.field("wall", &TestTrack::wall);
  t.field("skidpadRadius", &TestTrack::skidpadRadius);
  t.field("straightLength", &TestTrack::straightLength);
  t.op("selectVehicle", &TestTrack::selectVehicle);
}
