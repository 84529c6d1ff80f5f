// Decorative props and showroom controls driven headless: propeller swaps, the gun's flash
// timing, the exploded view reversing mid-way, the orbit cameras' idle drift and pointer,
// the keyboard plane, and the Showroom scene itself.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/GameRun.h"

using namespace patrol::test;
using json = nlohmann::json;

namespace {

// The small Props scene under tests/content gives these tests fixed objects to name in their
// scripts. The Showroom and DemoCar tests further down leave contentDir unset and call runGame
// directly.
GameRun runProps(const std::string& script) {
  GameOptions o;
  o.contentDir = std::string(PATROL_SOURCE_DIR) + "/tests/content/props";
  o.scene = "Props";
  return runGame(script, o);
}

// Mostly used to repeat "frames 1\ndump\n", which gives one dump per frame, so a dump's index
// counts frames. Commands placed between two repeats add no dump and leave the numbering intact.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The path must have been named by a "watch" line in the script, because looking up a missing key
// in a const json object is undefined. The result refers into the dump, so the dump has to outlive
// it.
const json& pose(const json& dump, const std::string& path) { return dump["watched"][path]; }
// A local Euler angle in (-180, 180] (the dump gives 0..360).
float euler(const json& dump, const std::string& path, int axis) {
  // The remainder is taken to the nearest multiple of 360: 310 becomes -50, and 359.99 becomes
  // -0.01, so a tiny negative turn still compares as close to zero.
  return std::remainder(pose(dump, path)["localEuler"][axis].get<float>(), 360.f);
}
bool active(const json& dump, const std::string& path) { return pose(dump, path)["active"].get<bool>(); }

}  // namespace

// The first dump shows planes with the engine on and off side by side. The second follows a
// switch-off of PlaneOn alone, three frames later.
TEST(Props, PropellersSwapToTheSpinningBlurWhileTheEngineRunsAndStandStillOtherwise) {
  const char* watched[] = {"PlaneOff/Prop", "PlaneOff/Blur", "PlaneOn/Prop", "PlaneOn/Blur", "BlimpOn/P1",
                           "BlimpOn/P2",    "BlimpOn/B1",    "BlimpOn/B2",   "SpitOn/Prop",  "SpitOn/Blur"};
  std::string script;
  // The watch lines go in ahead of the first dump, since pose() can only find watched paths.
  for (const char* w : watched) script += std::string("watch ") + w + "\n";
  // Three frames of 1/60 s at 1000 degrees a second: 50 degrees.
  script += "frames 3\ndump\nsetfield PlaneOn Plane.engenOn false\nframes 3\ndump\n";
  GameRun run = runProps(script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json& on = run.dumps[0];
  // The axis indexes localEuler: 0 is x, 1 is y, 2 is z.
  struct Row {
    const char* path;
    bool active;
    int axis;
    float angle;
  };
  // Only the blur that is shown turns; the hidden propeller beside it keeps angle 0. The
  // Spitfire's blur turns about y the other way, so the dump's 310 degrees is expected here as
  // -50.
  const Row rows[] = {
      {"PlaneOff/Prop", true, 0, 0.f}, {"PlaneOff/Blur", false, 0, 0.f}, {"PlaneOn/Prop", false, 0, 0.f},
      {"PlaneOn/Blur", true, 0, 50.f}, {"BlimpOn/P1", false, 0, 0.f},    {"BlimpOn/P2", false, 0, 0.f},
      {"BlimpOn/B1", true, 0, 50.f},   {"BlimpOn/B2", true, 0, 50.f},    {"SpitOn/Prop", false, 1, 0.f},
      {"SpitOn/Blur", true, 1, -50.f},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(active(on, r.path), r.active) << r.path;
    EXPECT_NEAR(euler(on, r.path, r.axis), r.angle, 0.01f) << r.path;
  }
  const json& off = run.dumps[1];
  EXPECT_TRUE(active(off, "PlaneOn/Prop"));
  EXPECT_FALSE(active(off, "PlaneOn/Blur"));
  // Three more frames have passed since the first dump. A blur that went on turning while hidden
  // would stand at 100 degrees, not 50.
  EXPECT_NEAR(euler(off, "PlaneOn/Blur", 0), 50.f, 0.01f) << "switched off: nothing turns";
  EXPECT_NEAR(euler(off, "PlaneOff/Prop", 0), 0.f, 1e-4f);
}

// One dump per frame makes the index a clock: 0 to 9 before firing, 10 to 49 firing, 50 to 79
// stopped, 80 to 84 firing again. The setfield lines take no frame, so each change first shows in
// the dump that follows it.
TEST(Props, GunFlashesOnlyWhileFiringAndAtOnceWhenFiringResumes) {
  const std::string frame = "frames 1\ndump\n";
  const std::string script = "watch Gun/Flash\nwatch Gun/Barrel\n" + repeat(frame, 10) +
                             "setfield Gun GatelingGun.gunFiring true\n" + repeat(frame, 40) +
                             "setfield Gun GatelingGun.gunFiring false\n" + repeat(frame, 30) +
                             "setfield Gun GatelingGun.gunFiring true\n" + repeat(frame, 5);
  GameRun run = runProps(script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // 10 + 40 + 30 + 5 dumps. The checks below index by frame number up to 80, so a shorter run has
  // to stop here.
  ASSERT_EQ(run.dumps.size(), 85u);
  std::vector<bool> lit;
  for (auto& d : run.dumps) lit.push_back(active(d, "Gun/Flash"));
  // One character per frame, '#' for lit and '.' for dark, so a failed timing check prints the
  // whole flash pattern.
  std::ostringstream trace;
  for (bool b : lit) trace << (b ? '#' : '.');

  for (int i = 0; i < 10; ++i) EXPECT_FALSE(lit[i]) << "not firing yet\n" << trace.str();
  EXPECT_TRUE(lit[10]) << "the first flash shows in the first frame of firing\n" << trace.str();
  // Flashes of 0.05 s (3 frames) every 0.05 + 0.2 s (15 frames): rising edges at 10, 25, 40.
  std::vector<int> rises;
  // A rise is a lit frame after a dark one. Frame 10 counts without a look back, as it is the
  // first frame of firing.
  for (int i = 10; i < 50; ++i)
    if (lit[i] && (i == 10 || !lit[i - 1])) rises.push_back(i);
  ASSERT_EQ(rises.size(), 3u) << trace.str();
  // One frame of slack, because steps of 1/60 s added up in floating point can reach 0.25 s a
  // frame early or late.
  for (size_t k = 1; k < rises.size(); ++k) EXPECT_NEAR(rises[k] - rises[k - 1], 15, 1) << trace.str();
  int litFrames = 0;
  for (int i = 10; i < 50; ++i) litFrames += lit[i];
  // Three flashes of three frames make 9 lit frames out of the 40; the slack of 2 absorbs the same
  // rounding at the flashes' ends.
  EXPECT_NEAR(litFrames, 9, 2) << trace.str();
  // Stopped at frame 50: a flash under way ends on its own, then darkness.
  for (int i = 54; i < 80; ++i) EXPECT_FALSE(lit[i]) << "frame " << i << "\n" << trace.str();
  EXPECT_TRUE(lit[80]) << "renewed firing flashes in its first frame\n" << trace.str();
  // The barrel turns (6 degrees a frame) only while firing.
  EXPECT_NEAR(euler(run.dumps[9], "Gun/Barrel", 2), 0.f, 1e-4f);
  // Dump 14 is the fifth frame of firing (10 to 14), so 5 times 6 degrees.
  EXPECT_NEAR(euler(run.dumps[14], "Gun/Barrel", 2), 30.f, 0.05f);
  // Both frames lie in the pause. Comparing them with each other shows the barrel at rest without
  // fixing the angle it stopped at.
  EXPECT_NEAR(euler(run.dumps[60], "Gun/Barrel", 2), euler(run.dumps[75], "Gun/Barrel", 2), 1e-4f);
}

// Dump 0 is the closed model, dumps 1 to 30 follow the first tap and 31 to 100 the second. Each
// tap also runs one frame with the key held that is not dumped; the release is acted on in the
// next dumped frame.
TEST(Props, ExplodedViewReversesMidWayWithoutAJump) {
  const std::string frame = "frames 1\ndump\n";
  const std::string tap = "input key:e 1\nframes 1\ninput key:e 0\n";  // the release is seen by the next frame
  const std::string script = "watch Model/PartA\nwatch Model/PartB\n" + frame + tap + repeat(frame, 30) + tap + repeat(frame, 70);
  GameRun run = runProps(script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 101u);
  auto progress = [&](size_t d) { return component(run.dumps[d], "ExplodePartManager")["m_animationProgress"].get<float>(); };
  auto height = [&](size_t d) { return pose(run.dumps[d], "Model/PartA")["localPosition"][1].get<float>(); };
  EXPECT_FLOAT_EQ(height(0), 0.f);
  EXPECT_EQ(component(run.dumps[0], "ExplodePartManager")["m_explodeParts"].size(), 2u) << "inactive parts count too";

  // Out: the progress grows by the frame time; the part follows the eased curve.
  const float pOut = progress(30);
  // Dump 1 sees the release and takes no step, so dump 30 is 29 steps in: 29 / 60 = 0.483.
  EXPECT_GT(pOut, 0.4f);
  EXPECT_LT(pOut, 0.6f);
  // PartA travels 2 m in all, eased by (1 - cos(pi p)) / 2. At p = 0.483 that gives about 0.95 m.
  EXPECT_NEAR(height(30), 2.f * (1.f - std::cos(3.14159265f * pOut)) / 2.f, 1e-3f);
  // Direction 0 is outwards and 1 is back.
  EXPECT_EQ(component(run.dumps[30], "ExplodePartManager")["m_currentDirection"], 0);

  // Back: from where it was, at the normal rate, no jump.
  float maxStep = 0.f;
  // Near p = 0.5 the eased curve is at its steepest, so a reversal here is the hardest case.
  // Starting the way back from the fully open pose would show as a step of about 1 m. The first
  // difference, dump 31 against 30, spans two frames because the tap's own frame lies between
  // them.
  for (size_t d = 31; d < 40; ++d) maxStep = std::max(maxStep, std::abs(height(d) - height(d - 1)));
  EXPECT_LT(maxStep, 0.06f) << "the fastest eased step of a 2 m move over 1 s is about 0.052 m a frame";
  EXPECT_LT(progress(36), progress(32));
  // Four frames between the dumps at 1/60 s each: the way back runs at the same rate as the way
  // out.
  EXPECT_NEAR(progress(32) - progress(36), 4.f / 60.f, 1e-3f);
  EXPECT_EQ(component(run.dumps[36], "ExplodePartManager")["m_currentDirection"], 1);

  const json& done = run.dumps.back();
  // About half a second of progress has to be undone and the 70 dumps last longer than that, so
  // the progress must have stopped at exactly 0 and not run below it.
  EXPECT_FLOAT_EQ(component(done, "ExplodePartManager")["m_animationProgress"].get<float>(), 0.f);
  EXPECT_NEAR(height(100), 0.f, 1e-5f);
  // PartB ends at x = 1 while PartA ends at height 0: each part returns to its own place, not to a
  // shared origin.
  EXPECT_NEAR(pose(done, "Model/PartB")["localPosition"][0].get<float>(), 1.f, 1e-5f);
  EXPECT_NEAR(pose(done, "Model/PartA")["localScale"][0].get<float>(), 1.f, 1e-5f);
}

// The routine started on the key release shows the start pose in that frame and takes its
// first step of the frame time in the next one.
TEST(Props, ExplodedViewTakesItsFirstStepInTheFrameAfterTheRelease) {
  const std::string frame = "frames 1\ndump\n";
  // The frame with the key held is not dumped, so dump 0 is the frame that sees the release.
  GameRun run = runProps("frames 1\ninput key:e 1\nframes 1\ninput key:e 0\n" + repeat(frame, 3));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 3u);
  auto progress = [&](size_t d) { return component(run.dumps[d], "ExplodePartManager")["m_animationProgress"].get<float>(); };
  EXPECT_EQ(component(run.dumps[0], "ExplodePartManager")["m_currentDirection"], 0) << "the release turned the view outwards";
  EXPECT_FLOAT_EQ(progress(0), 0.f) << "no step in the frame of the release";
  EXPECT_NEAR(progress(1), 1.f / 60.f, 1e-5f);
  EXPECT_NEAR(progress(2), 2.f / 60.f, 1e-5f);
}

// Dumps 0 to 59 are idle frames and 60 to 64 have the mouse button held. Of the scene's two
// CameraRotate components, index 0 may drift and index 1 has rotateOnOff 0.
TEST(Props, CameraRotateDriftsAfterFiftyIdleFramesUnlessSwitchedOffAndAPressStopsIt) {
  const std::string frame = "frames 1\ndump\n";
  GameRun run = runProps(repeat(frame, 60) + "input mouse:0 1\n" + repeat(frame, 5));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto cam = [&](size_t d, int which) { return run.dumps[d]["components"]["CameraRotate"][which]; };
  const float start = cam(0, 0)["xDeg"].get<float>();
  // Dump 48 is frame 49, the last one that must be still. The next check waits until dump 55, so
  // the exact frame in which the drift begins is left open.
  for (size_t d = 0; d < 49; ++d)
    EXPECT_FLOAT_EQ(cam(d, 0)["xDeg"].get<float>(), start) << "frame " << d + 1 << " is before the threshold";
  EXPECT_GT(cam(55, 0)["xDeg"].get<float>(), start) << "drifting after 50 idle frames";
  EXPECT_GT(cam(59, 0)["idleSmooth"].get<float>(), cam(55, 0)["idleSmooth"].get<float>()) << "and speeding up";
  for (size_t d = 0; d < 60; ++d)
    EXPECT_FLOAT_EQ(cam(d, 1)["xDeg"].get<float>(), cam(0, 1)["xDeg"].get<float>()) << "rotateOnOff 0 never drifts";
  // The press: idle clock and spin strength drop to zero in that frame; a still pointer turns nothing.
  EXPECT_FLOAT_EQ(cam(60, 0)["idleSmooth"].get<float>(), 0.f);
  EXPECT_FLOAT_EQ(cam(60, 0)["idleTimer"].get<float>(), 0.f);
  // The button stays down with no pointer movement, so the angle must hold through the last five
  // frames.
  EXPECT_FLOAT_EQ(cam(64, 0)["xDeg"].get<float>(), cam(60, 0)["xDeg"].get<float>());
}

TEST(Props, CameraDefaultOrbitsItsTargetAndWithoutOneDoesNothing) {
  GameRun run = runProps("watch Follow\nwatch NoTarget\nseconds 2\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json& f = pose(run.last(), "Follow")["position"];
  // Target (0, 0, 10), distance 6, pitched 10 degrees: (0, 6 sin 10, 10 - 6 cos 10).
  EXPECT_NEAR(f[0].get<float>(), 0.f, 0.02f);
  // 0.17453293 is 10 degrees in radians, which puts the camera at about y = 1.04 and z = 4.09.
  EXPECT_NEAR(f[1].get<float>(), 6.f * std::sin(0.17453293f), 0.02f);
  EXPECT_NEAR(f[2].get<float>(), 10.f - 6.f * std::cos(0.17453293f), 0.02f);
  EXPECT_NEAR(std::remainder(pose(run.last(), "Follow")["euler"][0].get<float>(), 360.f), 10.f, 0.2f)
      << "looks down at the target";
  const json& n = pose(run.last(), "NoTarget");
  // Compared exactly, without a tolerance: a camera with no target must leave its authored pose
  // untouched.
  EXPECT_EQ(n["position"], json::array({1.f, 2.f, 3.f}));
  EXPECT_EQ(n["euler"], json::array({0.f, 0.f, 0.f}));
}

TEST(Props, EdgePlaneFliesDeflectsItsSurfacesAndTogglesSmoke) {
  // The smoke toggles on a new press, so the script releases the key and runs a frame before
  // pressing again; without that frame the second press could not be told from a held key.
  GameRun run = runProps(
      "watch Edge\nwatch Edge/Smoke\nwatch Edge/PropOn\nwatch Edge/PropOff\nwatch Edge/WingBR\n"
      "seconds 1\ndump\n"                                                                        // 0: flying straight
      "input key:s 1\nframes 1\ndump\ninput key:s 0\nframes 1\ninput key:s 1\nframes 1\ndump\n"  // 1, 2: smoke on, off
      "input key:up 1\nseconds 1\ndump\n"                                                        // 3: elevators at the stop
      "input key:up 0\nseconds 0.5\ndump\n"                                                      // 4: back to neutral
      "setfield Edge EdgePlaneControl.propRunning false\nframes 1\ndump\nframes 10\ndump\n");    // 5, 6: parked
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 7u);
  EXPECT_NEAR(pose(run.dumps[0], "Edge")["position"][2].get<float>(), 40.f, 0.01f) << "40 m a second along its forward axis";
  EXPECT_TRUE(active(run.dumps[0], "Edge/PropOn"));
  EXPECT_FALSE(active(run.dumps[0], "Edge/PropOff"));
  EXPECT_TRUE(active(run.dumps[1], "Edge/Smoke"));
  EXPECT_TRUE(component(run.dumps[1], "EdgePlaneControl")["smokeIsOn"].get<bool>());
  EXPECT_FALSE(active(run.dumps[2], "Edge/Smoke"));

  json held = component(run.dumps[3], "EdgePlaneControl");
  // Swinging back 38 degrees in 0.38 s means 100 degrees a second. A full second of holding the
  // key would therefore pass 38 by far if there were no stop, and the half second after the
  // release is enough to reach neutral.
  EXPECT_FLOAT_EQ(held["elevatorAngle"].get<float>(), 38.f) << "deflection stops at 38 degrees";
  EXPECT_NEAR(euler(run.dumps[3], "Edge/WingBR", 0), 38.f, 0.01f);
  EXPECT_FLOAT_EQ(held["aileronAngle"].get<float>(), 0.f);
  EXPECT_TRUE(run.logged("EdgePlaneControl: elevators at 38.0 degrees"));
  EXPECT_FLOAT_EQ(component(run.dumps[4], "EdgePlaneControl")["elevatorAngle"].get<float>(), 0.f) << "swung back within 0.38 s";

  EXPECT_TRUE(active(run.dumps[5], "Edge/PropOff"));
  EXPECT_FALSE(active(run.dumps[5], "Edge/PropOn"));
  // Ten frames at 40 m a second would be almost 7 m, so an unchanged position shows that the
  // flight itself has stopped, not only the propeller.
  EXPECT_EQ(pose(run.dumps[5], "Edge")["position"], pose(run.dumps[6], "Edge")["position"]) << "parked: it stays";
}

TEST(Props, ShowroomSceneRunsWithItsKeys) {
  GameOptions o;
  o.scene = "Showroom";
  // Each control gets its turn in one run: the E tap for the exploded view, the left key for the
  // plane, then a drag with the button held for 20 frames. The checks look at what is left in the
  // last dump.
  GameRun run = runGame(
      "frames 30\ninput key:e 1\nframes 1\ninput key:e 0\nseconds 2\ninput key:left 1\nseconds 0.5\ninput key:left 0\n"
      "input mouse:0 1\ninput MouseX 0.5\nframes 20\ninput mouse:0 0\nframes 5\ndump\n",
      o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json& d = run.last();
  EXPECT_EQ(d["scene"], "Showroom");
  for (const char* type : {"EdgePlaneControl", "CameraDefault", "ExplodePartManager", "GatelingGun", "Plane", "Blimp", "Spitfire",
                           "Camera", "Light", "RenderSettings"})
    EXPECT_TRUE(d["components"].contains(type)) << type;
  EXPECT_EQ(component(d, "ExplodePartManager")["m_currentDirection"], 0) << "the key opened the exploded view";
  EXPECT_GT(component(d, "CameraDefault")["mouseX"].get<float>(), 0.f) << "a drag orbits the camera";
}

// The minimal demo car ships as its own scene in the game's content: the showroom's sky,
// light and airfield, a line of help, and the car driven by the input axes through its wheel
// colliders, the wheel models following them.
TEST(Props, DemoCarSceneDrivesWithItsWheelColliders) {
  GameOptions o;
  o.scene = "DemoCar";
  // The starting pose is taken after 30 frames without input, so movement while the car settles is
  // not counted as driving. Vertical is never reset, so the car steers under throttle in the last
  // second.
  GameRun run = runGame("watch DemoCar\nwatch WheelModels/FL\nwatch DemoCar/WheelFL\nframes 30\ndump\ninput Vertical 1\nseconds 2\n"
                        "input Horizontal 1\nseconds 1\ndump\n",
                        o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json& start = run.dumps[0];
  const json& d = run.last();
  EXPECT_EQ(d["scene"], "DemoCar");
  for (const char* type : {"CarScriptCgcs", "WheelCollider", "CameraDefault", "Camera", "Light", "RenderSettings", "Text"})
    EXPECT_TRUE(d["components"].contains(type)) << type;
  EXPECT_EQ(component(d, "RenderSettings")["skyboxMaterial"], "sky_day") << "the showroom's sky";
  bool help = false;
  for (auto& t : d["components"]["Text"]) help = help || t["text"].get<std::string>().find("drive") != std::string::npos;
  EXPECT_TRUE(help) << "a line of on-screen help";
  const float z0 = pose(start, "DemoCar")["position"][2].get<float>(), z1 = pose(d, "DemoCar")["position"][2].get<float>();
  EXPECT_GT(z1 - z0, 5.f) << "the throttle drove the car forwards";
  // The size of the sideways shift is what counts, not its side.
  EXPECT_GT(std::abs(pose(d, "DemoCar")["position"][0].get<float>() - pose(start, "DemoCar")["position"][0].get<float>()), 0.3f)
      << "steering turned it";
  // The wheel model stands where its collider's wheel is, not where it was authored.
  const json& wheel = pose(d, "WheelModels/FL")["position"];
  const json& collider = pose(d, "DemoCar/WheelFL")["position"];
  // Height is not compared, only the position on the ground plane, with half a metre of slack.
  EXPECT_NEAR(wheel[2].get<float>(), collider[2].get<float>(), 0.5f);
  EXPECT_NEAR(wheel[0].get<float>(), collider[0].get<float>(), 0.5f);
}
