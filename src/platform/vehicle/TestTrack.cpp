/*
 * Swaps the driven car by key press and shows its name. Starting only writes the label for the
 * index the car already has; after that each frame polls the keys, and changes go through
 * selectVehicle, which the registered op calls too. The controller is looked up from the car
 * reference at every use, so none is cached.
 */
#include "platform/vehicle/TestTrack.h"

#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/vehicle/Vehicle.h"
#include "platform/vehicle/VehicleTable.h"

namespace patrol {

namespace {

void showVehicle(Text* label, int index) {
  if (!label) return;
  const int n = static_cast<int>(VehicleTable::get().size());
  label->text = "Vehicle " + std::to_string(index + 1) + " / " + std::to_string(n) + ": " + VehicleTable::get().row(index).name;
}

}  // namespace

void TestTrack::start() {
  VehicleController* v = car.get() ? car->getComponent<VehicleController>() : nullptr;
  if (v && VehicleTable::get().size() > 0) showVehicle(vehicleLabel.get(), v->vehicleIndex);
}

void TestTrack::update() {
  Engine& engine = Engine::get();
  const Input& in = engine.input();
  // Escape (a gamepad's B, Back or Start arrive as Escape too) leaves the test track.
  if (in.getKeyDown("escape")) {
    engine.log().info("test track: Escape, quitting");
    engine.requestQuit();
    return;
  }
  const int n = static_cast<int>(VehicleTable::get().size());
  // An empty table must stop here, because the steps below take a remainder by n.
  if (n == 0) return;
  for (int k = 0; k <= 9; ++k)
    if (in.getKeyDown(std::to_string(k))) selectVehicle(k == 0 ? 9 : k - 1);
  VehicleController* v = car.get() ? car->getComponent<VehicleController>() : nullptr;
  const int at = v ? v->vehicleIndex : 0;
  if (in.getKeyDown("]")) selectVehicle((at + 1) % n);
  // Adding n first keeps the remainder from going negative: from 0 with 15 vehicles, 14 % 15 gives
  // 14, the last row.
  if (in.getKeyDown("[")) selectVehicle((at + n - 1) % n);
}

void TestTrack::selectVehicle(int index) {
  VehicleController* v = car.get() ? car->getComponent<VehicleController>() : nullptr;
  // Without a controller the label and log stay unchanged too.
  if (!v) return;
  v->setVehicle(index);
  showVehicle(vehicleLabel.get(), index);
  Engine::get().log().info("test track: vehicle " + std::to_string(index) + " (" + VehicleTable::get().row(index).name + ")");
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(TestTrack) {
  t.field("car", &TestTrack::car);
  // The three places and two lengths are only published: no method of this component reads them.
  t.field("startLine", &TestTrack::startLine);
  t.field("skidpad", &TestTrack::skidpad);
  t.field("wall", &TestTrack::wall);
  t.field("skidpadRadius", &TestTrack::skidpadRadius);
  t.field("straightLength", &TestTrack::straightLength);
  t.field("vehicleLabel", &TestTrack::vehicleLabel);
  t.op("selectVehicle", &TestTrack::selectVehicle);
}
