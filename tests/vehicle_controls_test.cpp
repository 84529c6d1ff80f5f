// Driving controls and the vehicle table: the touch buttons feed the input axes only while
// held, the demo car drives on its wheel colliders, and a broken table is reported, not fatal.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/Engine.h"
#include "platform/engine/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "platform/vehicle/TouchDrivingControls.h"
#include "platform/vehicle/VehicleTable.h"
#include "vehicle_support.h"

using namespace patrol;
using namespace patrol::test;

TEST(TouchControls, HeldButtonsFeedTheAxesAndReleaseThem) {
  Engine e;
  GameObject* canvas = e.createObject("Canvas");
  canvas->addComponent<Canvas>();
  auto* controls = canvas->addComponent<TouchDrivingControls>();
  // Checked fatally because the button lookup below goes through root() for each press.
  ASSERT_NE(controls->root(), nullptr);
  auto button = [&](const char* name) { return controls->root()->findChild(name)->getComponent<Button>(); };
  Input& in = e.input();

  struct Case {
    const char* held;
    float horizontal, vertical, boost;
  };
  // A row lists all three axes, so a button that also moved an axis it should not, such as Boost
  // adding throttle, would fail on the zeros.
  const Case cases[] = {
      {"SteerRight", 1.f, 0.f, 0.f}, {"SteerLeft", -1.f, 0.f, 0.f}, {"Accelerate", 0.f, 1.f, 0.f},
      {"Brake", 0.f, -1.f, 0.f},     {"Boost", 0.f, 0.f, 1.f},
  };
  for (const Case& c : cases) {
    button(c.held)->pressed = true;
    controls->feed(in);
    EXPECT_EQ(in.getAxis("Horizontal"), c.horizontal) << c.held;
    EXPECT_EQ(in.getAxis("Vertical"), c.vertical) << c.held;
    EXPECT_EQ(in.getAxis("Boost"), c.boost) << c.held;
    // A second feed with the button up must bring the axis back to 0; it also gives the next row a
    // clean start, since one Engine and one Input serve the whole test.
    button(c.held)->pressed = false;
    controls->feed(in);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.f) << c.held << " released";
    EXPECT_EQ(in.getAxis("Vertical"), 0.f) << c.held << " released";
    EXPECT_EQ(in.getAxis("Boost"), 0.f) << c.held << " released";
  }

  // Not held, the buttons leave a keyboard's value alone.
  in.setDeviceAxis("Vertical", 0.5f);
  // The last release has already been fed, so this feed finds nothing held. If the controls wrote
  // 0 whenever their buttons were up, the 0.5 would be lost here.
  controls->feed(in);
  EXPECT_EQ(in.getAxis("Vertical"), 0.5f);
  in.setDeviceAxis("Vertical", 0.f);

  // Auto-accelerate drives on until the brake is held; the setting is saved.
  controls->ToggleAutoAccelerate();
  EXPECT_EQ(e.store().getInt("AutoAccelerate"), 1);
  in.setLastDevice(InputDevice::Touch);
  controls->feed(in);
  EXPECT_EQ(in.getAxis("Vertical"), 1.f);
  // The brake has to replace the automatic throttle, not add to it: 1 and -1 summed would read 0
  // and the car would merely coast.
  button("Brake")->pressed = true;
  controls->feed(in);
  EXPECT_EQ(in.getAxis("Vertical"), -1.f);
  button("Brake")->pressed = false;

  // A gamepad hides the steering and pedals; AUTO, being on, stays and still drives.
  in.setLastDevice(InputDevice::Gamepad);
  // No feed has run since the brake was let go, so this one handles both that release and the
  // change of device, and Vertical goes from -1 straight back to 1.
  controls->feed(in);
  EXPECT_FALSE(controls->root()->findChild("Accelerate")->activeSelf());
  EXPECT_TRUE(controls->root()->findChild("AutoAccelerate")->activeSelf());
  EXPECT_EQ(in.getAxis("Vertical"), 1.f);
  controls->ToggleAutoAccelerate();
  controls->feed(in);
  EXPECT_FALSE(controls->root()->findChild("AutoAccelerate")->activeSelf()) << "off: nothing to show a gamepad player";
  EXPECT_EQ(in.getAxis("Vertical"), 0.f);
}

TEST(DemoCar, WheelCollidersDriveAndSteer) {
  GameOptions o;
  o.contentDir = vehicleContent("vehicle");
  o.scene = "DemoCar";
  // Zones: Ahead on the straight, RightSide and LeftSide beyond it.
  GameRun run = runGame("frames 60\ninput Vertical 1\nseconds 3\ndump\ninput Horizontal 1\nseconds 3\ndump\n", o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The first index picks the dump, the second the probe within it. A probe that is not there
  // gives {}, whose "entries" is null and equals neither 1 nor 0, so a missing zone fails the test
  // either way.
  auto probe = [&](size_t d, size_t i) { return component(run.dumps[d], "TriggerProbe", i); };
  EXPECT_EQ(probe(0, 1)["entries"], 1) << "the torque drives the car forward into the zone ahead";
  EXPECT_EQ(probe(0, 2)["entries"], 0);
  // The script never resets Vertical, so the second leg is steered under power. The left zone is
  // checked too, to catch steering with its sign reversed.
  EXPECT_EQ(probe(1, 2)["entries"], 1) << "steering right turns it right";
  EXPECT_EQ(probe(1, 3)["entries"], 0);
  const auto& wheels = run.last()["components"]["WheelCollider"];
  // Both inputs are still held at the last dump, so the exact lock and torque can be compared.
  EXPECT_EQ(wheels[0]["steerAngle"].get<float>(), 30.f) << "front wheels steer";
  EXPECT_EQ(wheels[2]["steerAngle"].get<float>(), 0.f) << "rear wheels do not";
  EXPECT_EQ(wheels[3]["motorTorque"].get<float>(), 900.f);
}

TEST(VehicleTableFile, BadFieldsAreNamedAndDefaultsKept) {
  const std::string dir = freshDir("table");
  const std::string file = dir + "/vehicles.json";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // load() reads it.
  std::ofstream(file) << R"({"vehicles": [
    {"name": "Ok", "price": 100, "tuning": {"mass": 900}},
    {"name": "Bent", "tuning": {"mass": "heavy", "drive": "sideways", "gears": 40}, "build": {"paint": "#zz0000"}},
    7
  ]})";
  std::vector<std::string> errors;
  const VehicleTable t = VehicleTable::load(file, errors);
  // The bare 7 still takes a row, so row numbers stay equal to positions in the file.
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t.row(0).tuning.mass, 900.f);
  // The expected mass comes from a default VehicleTuning, so changing that default does not break
  // the test.
  EXPECT_EQ(t.row(1).tuning.mass, VehicleTuning{}.mass);
  EXPECT_EQ(t.row(1).tuning.drive, "rear");
  auto has = [&](const std::string& needle) {
    // The needle and the file's path must be in the same message; an error that does not say which
    // file it is about does not count.
    for (auto& e : errors)
      if (e.find(needle) != std::string::npos && e.find(file) != std::string::npos) return true;
    return false;
  };
  // Vehicles are counted from 0, so 'Bent', second in the file, is vehicle 1.
  EXPECT_TRUE(has("vehicle 1 ('Bent'), field 'tuning.mass'"));
  EXPECT_TRUE(has("field 'tuning.drive'"));
  EXPECT_TRUE(has("field 'tuning.gears'"));
  EXPECT_TRUE(has("field 'build.paint'"));
  EXPECT_TRUE(has("vehicle 2: expected an object"));

  std::vector<std::string> none;
  // A separate list keeps the errors above out of the count: a missing file gives an empty table
  // and exactly one message.
  EXPECT_TRUE(VehicleTable::load(dir + "/missing.json", none).empty());
  EXPECT_EQ(none.size(), 1u);
}

TEST(VehicleTableFile, TheGameDrivesOnWithABrokenTable) {
  GameOptions o;
  o.contentDir = vehicleContent("vehicle");
  // This overwrites the copy in the fresh folder, not the game's own table. The JSON breaks off
  // inside the first vehicle, so no row can be read from it.
  std::ofstream(o.contentDir + "/vehicles.json") << "{\"vehicles\": [ {\"name\": ";
  o.scene = "FinalScene";
  GameRun run = runGame("input Vertical 1\nseconds 3\ndump\n", o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.logged("vehicles.json: not valid JSON"));
  EXPECT_GT(run.last()["vehicle"]["speed"].get<float>(), 20.f) << "a default vehicle drives";
}
