// Tilt steering: the wheel angle read from the phone's orientation however it is held, the
// steer measured from how it was held at the level's start, and the devices that steer instead
// of it (arrows, keys, the driver, a gamepad); in a level it turns the car and never stops the
// brake from stopping it.
#include <gtest/gtest.h>

#include "gameplay_fixture.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "platform/vehicle/TouchDrivingControls.h"

using namespace patrol;
using namespace patrol::test;

TEST(TiltSteering, WheelAngleFollowsHowThePhoneIsHeld) {
  struct Case {
    const char* what;
    DeviceTilt t;
    float wheel;
  };
  const Case cases[] = {
      {"flat, level", {0, 0, 0, true}, 0.f},
      {"portrait, flat, right side down", {0, 20, 0, true}, 20.f},
      {"portrait, upright: a turn about the top-bottom axis only shows its side part", {90, 30, 0, true}, 0.f},
      {"portrait, tilted back 45, right side down", {45, 30, 0, true}, 20.7f},
      {"landscape, top to the left, right side (the device's bottom) down", {20, 0, 90, true}, 20.f},
      {"landscape, held up at 60 degrees: the gamma of holding it up is not steering", {20, 60, 90, true}, 20.f},
      {"landscape the other way round", {20, 0, 270, true}, -20.f},
      {"portrait upside down", {0, 20, 180, true}, -20.f},
  };
  for (const Case& c : cases) EXPECT_NEAR(tiltWheelDegrees(c.t), c.wheel, 0.1f) << c.what;
}

TEST(TiltSteering, SteersFromNeutralPastTheNeutralZoneToFullLock) {
  struct Case {
    float wheel, neutral;
    int sensitivity;
    float steer;
  };
  const Case cases[] = {
      {12.9f, 10.f, 3, 0.f},            // inside the neutral zone around how it was held
      {-2.9f, 0.f, 3, 0.f},             // on the left too
      {24.f, 10.f, 3, 0.5f},            // halfway from the zone's edge (13) to full lock (35)
      {-14.f, 0.f, 3, -0.5f},           // the same to the left
      {60.f, 10.f, 3, 1.f},             // past full lock: held there
      {10.f + 14.f, 10.f, 5, 1.f},      // sharpest: full lock at 14 degrees
      {10.f + 21.5f, 10.f, 1, 0.5f},    // gentlest: halfway at 21.5
      {20.f, 0.f, 9, 1.f},              // an out-of-range setting reads as the sharpest
      {20.f, 0.f, -1, (17.f / 37.f)},   // ... or the gentlest
  };
  for (const Case& c : cases)
    EXPECT_NEAR(tiltSteer(c.wheel, c.neutral, c.sensitivity), c.steer, 1e-4f)
        << c.wheel << " from " << c.neutral << " at " << c.sensitivity;
}

// In process: the controls' input stage with a reading, against each device that steers instead.
TEST(TiltSteering, OtherDevicesSteerInsteadAndThePedalsAreUntouched) {
  Engine e;
  GameObject* canvas = e.createObject("Canvas");
  canvas->addComponent<Canvas>();
  auto* controls = canvas->addComponent<TouchDrivingControls>();
  auto button = [&](const char* name) { return controls->root()->findChild(name)->getComponent<Button>(); };
  Input& in = e.input();
  e.store().setInt("TiltSteering", 1);
  in.setLastDevice(InputDevice::Touch);

  auto hold = [&](float gamma) {
    in.setTilt({0.f, gamma, 0, true});
    controls->feed(in);
  };
  hold(10.f);  // how the phone is held as the level starts
  EXPECT_TRUE(controls->tiltCalibrated());
  EXPECT_EQ(in.getAxis("Horizontal"), 0.f);
  hold(40.f);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 1.f);
  EXPECT_EQ(in.getAxis("Vertical"), 0.f) << "tilt never drives or brakes";

  button("SteerLeft")->pressed = true;
  hold(40.f);
  EXPECT_EQ(in.getAxis("Horizontal"), -1.f) << "the steer arrow";
  button("SteerLeft")->pressed = false;
  hold(40.f);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 1.f) << "tilt again once the arrow is let go";

  in.setKey("a", true);
  hold(40.f);
  EXPECT_EQ(in.getAxis("Horizontal"), -1.f) << "a bound key";
  EXPECT_EQ(controls->tiltSteerNow(), 0.f);
  in.setKey("a", false);

  in.setDeviceAxis("Horizontal", -0.4f);  // a gamepad's stick, written by its device layer
  hold(40.f);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -0.4f) << "the stick, left as it wrote it";
  in.setLastDevice(InputDevice::Gamepad);
  in.setDeviceAxis("Horizontal", 0.f);
  hold(40.f);
  EXPECT_EQ(in.getAxis("Horizontal"), 0.f) << "a gamepad in use, stick centred: no tilt under it";
  in.setLastDevice(InputDevice::Touch);

  in.setHeldAxis("Horizontal", -0.25f);
  hold(40.f);
  EXPECT_EQ(in.getAxis("Horizontal"), -0.25f) << "the driver's held axis";
  in.clearHeldAxis("Horizontal");

  hold(40.f);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 1.f);
  e.store().setInt("TiltSteering", 0);
  hold(40.f);
  EXPECT_EQ(in.getAxis("Horizontal"), 0.f) << "switched off, released at once";

  // Enabled again (a new level): calibrated anew to how the phone is held then.
  e.store().setInt("TiltSteering", 1);
  controls->setEnabled(false);
  controls->setEnabled(true);
  EXPECT_FALSE(controls->tiltCalibrated());
  hold(40.f);
  EXPECT_FLOAT_EQ(controls->tiltNeutral(), 40.f);
  EXPECT_EQ(in.getAxis("Horizontal"), 0.f);
}

// A level on a flat test course, the phone held in landscape: tilted right from how it was
// held, the car turns right; a key steers over the tilt; the brake stops the car with the tilt
// still held. Switched off, the same tilt does nothing.
TEST(TiltSteering, TurnsTheCarInALevelAndTheBrakeStillStopsIt) {
  const std::string script =
      "input tilt:screen 90\ninput tilt:beta 10\nframes 2\n"
      "input key:w 1\nseconds 1.5\ninput tilt:beta 30\nseconds 1\ndump\n"
      "input key:a 1\nframes 30\ndump\ninput key:a 0\n"
      "input key:w 0\ninput key:space 1\nseconds 5\ndump\n";
  const GameRun on = playLevel({1, 1, {{"TiltSteering", 1}}}, script);
  ASSERT_EQ(on.exitCode, 0) << on.err;
  ASSERT_EQ(on.dumps.size(), 3u);
  EXPECT_FLOAT_EQ(on.dumps[0]["tilt"]["neutral"].get<float>(), 10.f) << "calibrated at the start";
  EXPECT_GT(on.dumps[0]["vehicle"]["steering"].get<float>(), 0.5f) << "tilted right";
  EXPECT_GT(on.dumps[0]["vehicle"]["speed"].get<float>(), 5.f);
  EXPECT_LT(on.dumps[1]["vehicle"]["steering"].get<float>(), 0.f) << "the key steers left over the tilt";
  EXPECT_LT(on.dumps[2]["vehicle"]["speed"].get<float>(), 1.f) << "braked to a stop with the phone still tilted";
  EXPECT_GT(on.dumps[2]["tilt"]["steer"].get<float>(), 0.5f);

  const GameRun off = playLevel({1, 1, {}}, script);
  ASSERT_EQ(off.exitCode, 0) << off.err;
  EXPECT_EQ(off.dumps[0]["vehicle"]["steering"].get<float>(), 0.f) << "off by default";
  // Where the car went: turned right with the tilt, straight without it.
  const auto& a = on.dumps[0]["vehicle"]["position"];
  const auto& b = off.dumps[0]["vehicle"]["position"];
  EXPECT_GT(std::hypot(a[0].get<float>() - b[0].get<float>(), a[2].get<float>() - b[2].get<float>()), 0.5f);
}

// The settings rows: off by default, saved at once, and the sensitivity stays within 1..5.
TEST(TiltSteering, SettingsRowsSaveTheSwitchAndSensitivity) {
  GameOptions o;
  o.scene = "MainMenu";
  const std::string row = "press Canvas/Settings/Card/";
  const GameRun run = runGame("frames 1\npress Canvas/Main/Settings\ndump\n" + row + "TiltRow/On\n" + row +
                                  "SensitivityRow/More\n" + row + "SensitivityRow/More\n" + row + "SensitivityRow/More\ndump\n" +
                                  "press Canvas/Settings/Card/SensitivityRow/Less\ndump\n" + row + "TiltRow/Off\ndump\n",
                              o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  const auto glow = [&](const nlohmann::json& d, const char* which) {
    return component(d, "TiltSetting")[which]["active"].get<bool>();
  };
  EXPECT_EQ(key(run.dumps[0], "TiltSteering"), 0);
  EXPECT_TRUE(glow(run.dumps[0], "offGlow"));
  EXPECT_FALSE(glow(run.dumps[0], "onGlow"));
  EXPECT_EQ(key(run.dumps[1], "TiltSteering"), 1);
  EXPECT_TRUE(glow(run.dumps[1], "onGlow"));
  EXPECT_EQ(key(run.dumps[1], "TiltSensitivity"), 5) << "3 when missing, up three, held at 5";
  EXPECT_EQ(key(run.dumps[2], "TiltSensitivity"), 4);
  EXPECT_EQ(key(run.dumps[3], "TiltSteering"), 0);
}
