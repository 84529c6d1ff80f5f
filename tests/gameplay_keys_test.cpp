// The keys, the gamepad and the mouse while a level is driven, as real SDL events in an
// offscreen run of the gameplay scene: the arrows steer and never move a focus over the HUD
// (Return presses nothing), the panels take the focus back, the respawn button is switched
// off until a checkpoint, the "DRIVE!" caption takes no press, auto-accelerate drives with
// every device, and keys drive headless through the same bindings as in a window.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "gameplay_fixture.h"

using namespace patrol::test;
using json = nlohmann::json;

namespace {

GameOptions offscreen() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o;
  o.args = {"--offscreen", "--width", "960", "--height", "540"};
  return o;
}

std::string focused(const json& dump) {
  for (auto& b : dump["render"]["buttons"])
    if (b["focused"].get<bool>()) return b["path"];
  return "";
}

const json& button(const json& dump, const std::string& path) {
  static const json none;
  for (auto& b : dump["render"]["buttons"])
    if (b["path"] == path) return b;
  return none;
}

// Centre of a laid-out button, "X Y" in drawable pixels.
std::string centre(const json& dump, const std::string& path) {
  const json& b = button(dump, path);
  if (b.is_null()) return "0 0";
  const auto& r = b["rect"];
  return std::to_string(std::lround(r[0].get<float>() + r[2].get<float>() / 2)) + " " + std::to_string(std::lround(r[1].get<float>() + r[3].get<float>() / 2));
}

std::string click(const std::string& at) {
  return "inject mouse move " + at + "\ninject mouse down " + at + "\nframes 1\ninject mouse up " + at + "\nframes 2\n";
}

float axis(const json& dump, const char* name) { return dump["render"]["input"][name].get<float>(); }

struct Device {
  const char* name;
  std::string steer;  // holds right
  std::string nav;    // the four focus directions
  std::string press;  // Return or A
  std::string pause;  // Escape or Start
  std::string down;   // one focus step down
};
void PrintTo(const Device& d, std::ostream* os) { *os << d.name; }

std::string tap(const std::string& key) { return "inject key down " + key + "\ninject key up " + key + "\nframes 2\n"; }
std::string padTap(const std::string& b) { return "inject pad button " + b + " down\nframes 1\ninject pad button " + b + " up\nframes 2\n"; }

const Device kKeyboard{"Keyboard", "inject key down Right\n", tap("Right") + tap("Left") + tap("Up") + tap("Down"), tap("Return"),
                       tap("Escape"), tap("Down")};
const Device kGamepad{"Gamepad", "inject pad axis leftx 1\n", padTap("dpright") + padTap("dpleft") + padTap("dpup") + padTap("dpdown"),
                      padTap("a"), padTap("start"), padTap("dpdown")};

class DrivingKeys : public ::testing::TestWithParam<Device> {};

TEST_P(DrivingKeys, SteerAndNeverFocusOrPressTheHud) {
  const Device& d = GetParam();
  const GameRun run = playLevel({1, 1, {}}, "frames 3\n" + d.steer + "frames 3\n" + d.nav + "dump\n" + d.press + "frames 2\ndump\n", offscreen());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 2u);
  EXPECT_NEAR(axis(run.dumps[0], "Horizontal"), 1.f, 1e-3f) << "held right steers";
  for (const json& dump : run.dumps) EXPECT_EQ(focused(dump), "") << "no focus ring over the HUD while driving";
  const json& after = run.dumps[1];
  EXPECT_FALSE(active(after, "gameplayCarsPanel")) << "Return / A pressed no HUD button";
  EXPECT_FALSE(active(after, "levelPausePanel"));
  EXPECT_EQ(after["timeScale"], 1.0);
}

// Each panel brings the focus back, starting on its main button, and Return / A presses it.
TEST_P(DrivingKeys, PanelsTakeTheFocusBack) {
  const Device& d = GetParam();
  struct Case {
    const char* what;
    std::string open;
    const char* first;
    std::function<bool(const json&)> pressed;
  };
  const Case cases[] = {
      {"pause", d.pause, "Canvas/PausePanel/Card/ResumeButton", [](const json& j) { return !active(j, "levelPausePanel") && j["timeScale"] == 1.0; }},
      {"completion", "call GamePlayManager.LevelComplete\n", "Canvas/CompletePanel/Card/NextButton",
       [](const json& j) { return active(j, "loadingPanel") && j["statics"]["LevelSelection.mode1lvlno"] == 2; }},
      {"failure", "call GamePlayManager.levelFailed\n", "Canvas/FailPanel/Card/RestartButton",
       [](const json& j) { return active(j, "loadingPanel") && j["statics"]["GamePlayManager.loadingreplay"] == true; }},
      {"trial cars", "press Canvas/HUD/TrialButton\n", "Canvas/TrialCarsPanel/Card/Cars/Trial3",
       [](const json& j) { return j["statics"]["GamePlayManager.car1gpreward"] == true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GameRun run = playLevel({1, 1, {}}, "frames 3\n" + c.open + "frames 2\n" + d.down + "dump\n" + d.press + "frames 2\ndump\n", offscreen());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.dumps.size(), 2u);
    EXPECT_EQ(focused(run.dumps[0]), c.first);
    EXPECT_TRUE(c.pressed(run.dumps[1])) << "the focused button was pressed";
  }
  // Back to driving after the pause: no focus again.
  const GameRun resumed = playLevel({1, 1, {}}, "frames 3\n" + d.pause + d.down + d.press + d.nav + "dump\n", offscreen());
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_FALSE(active(resumed.last(), "levelPausePanel"));
  EXPECT_EQ(focused(resumed.last()), "");
}

INSTANTIATE_TEST_SUITE_P(Devices, DrivingKeys, ::testing::Values(kKeyboard, kGamepad),
                         [](const ::testing::TestParamInfo<Device>& i) { return std::string(i.param.name); });

TEST(HudLooks, RespawnIsOffUntilACheckpointAndTheDriveCaptionTakesNoPress) {
  const GameRun probe = playLevel({1, 1, {}}, "frames 3\ndump\n", offscreen());
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  const std::string respawn = centre(probe.last(), "Canvas/HUD/RespawnButton");
  const std::string caption = centre(probe.last(), "Canvas/HUD/ControlsHint/HintButton");
  ASSERT_NE(respawn, "0 0");
  const std::string zone = "zone " + zonePath(1, 1, "Checkpoint1") + "\nframes 2\n";
  const GameRun run = playLevel({1, 1, {}}, "frames 3\ndump\n" + click(respawn) + "dump\n" + zone + "dump\n" + click(respawn) + "dump\n" +
                                                "inject mouse move " + caption + "\ninject mouse down " + caption + "\nframes 2\ndump\n",
                                offscreen());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 5u);
  const auto& d = run.dumps;
  // Drawn switched off (greyed) before any checkpoint, and a click does nothing.
  EXPECT_EQ(button(d[0], "Canvas/HUD/RespawnButton")["interactable"], false);
  EXPECT_EQ(d[1]["gameplay"]["carKinematic"], false);
  // Collected: the button is live and the click respawns.
  EXPECT_EQ(button(d[2], "Canvas/HUD/RespawnButton")["interactable"], true);
  EXPECT_EQ(d[3]["gameplay"]["carKinematic"], true);
  // The caption: a held mouse over it neither presses nor highlights it.
  const json& cap = button(d[4], "Canvas/HUD/ControlsHint/HintButton");
  EXPECT_EQ(cap.value("pressed", false), false);
  EXPECT_EQ(cap.value("hovered", false), false);
}

// AUTO switched with the mouse, then the keys or the gamepad: the car drives itself until the
// player brakes or reverses.
TEST(AutoAccelerate, DrivesWithEveryDeviceUntilThePlayerSlows) {
  const GameRun probe = playLevel({1, 1, {}}, "frames 3\ndump\n", offscreen());
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  const std::string autoButton = centre(probe.last(), "Canvas/DrivingControls/DrivingControls/AutoAccelerate");
  ASSERT_NE(autoButton, "0 0");
  const GameRun keys = playLevel({1, 1, {}}, "frames 3\n" + click(autoButton) + "frames 60\ndump\n" + "inject key down S\nframes 2\ndump\n" +
                                                 "inject key up S\ninject key down Space\nframes 2\ndump\ninject key up Space\nframes 2\ndump\n",
                                 offscreen());
  ASSERT_EQ(keys.exitCode, 0) << keys.err;
  ASSERT_EQ(keys.dumps.size(), 4u);
  EXPECT_EQ(key(keys.dumps[0], "AutoAccelerate"), 1) << "saved";
  EXPECT_EQ(keys.dumps[0]["render"]["input"]["lastDevice"], "keyboard");
  EXPECT_EQ(axis(keys.dumps[0], "Vertical"), 1.f);
  EXPECT_GT(keys.dumps[0]["vehicle"]["speed"].get<float>(), 3.f) << "the car drove itself";
  EXPECT_EQ(axis(keys.dumps[1], "Vertical"), -1.f) << "S still reverses";
  EXPECT_EQ(axis(keys.dumps[2], "Vertical"), 0.f) << "space brakes with no gas";
  EXPECT_EQ(axis(keys.dumps[3], "Vertical"), 1.f) << "released: on again";

  const GameRun pad = playLevel({1, 1, {{"AutoAccelerate", 1}}},
                                "frames 3\ninject pad axis leftx 0.5\nframes 60\ndump\ninject pad axis lefttrigger 1\nframes 2\ndump\n", offscreen());
  ASSERT_EQ(pad.exitCode, 0) << pad.err;
  ASSERT_EQ(pad.dumps.size(), 2u);
  EXPECT_EQ(pad.dumps[0]["render"]["input"]["lastDevice"], "gamepad");
  EXPECT_EQ(axis(pad.dumps[0], "Vertical"), 1.f);
  EXPECT_GT(pad.dumps[0]["vehicle"]["speed"].get<float>(), 3.f);
  EXPECT_FALSE(button(pad.dumps[0], "Canvas/DrivingControls/DrivingControls/AutoAccelerate").is_null()) << "AUTO ON stays in sight";
  EXPECT_TRUE(button(pad.dumps[0], "Canvas/DrivingControls/DrivingControls/Accelerate").is_null()) << "the pedals are hidden";
  EXPECT_EQ(axis(pad.dumps[1], "Vertical"), -1.f) << "the left trigger brakes";
}

// input.json rebinds "drive" to J: the keyboard in a window and the driver's key headless both
// follow it (and W no longer drives); the default keys drive headless too.
TEST(KeyBindings, KeysDriveHeadlessThroughTheSameBindingsAsInAWindow) {
  struct Case {
    const char* what;
    std::string keys;
    bool rebound;
    float minSpeed, maxSpeed;  // km/h after 1.5 s
  };
  const Case cases[] = {
      {"W", "input key:w 1\n", false, 8, 1000},
      {"up arrow", "input key:up 1\n", false, 8, 1000},
      {"S reverses", "input key:s 1\n", false, -1000, -3},
      {"rebound J", "input key:j 1\n", true, 8, 1000},
      {"W after the rebinding", "input key:w 1\n", true, -0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameOptions o;
    o.dataDir = freshDir();
    if (c.rebound) std::ofstream(o.dataDir + "/input.json") << R"({"axes": {"Vertical": {"positive": ["j"]}}})";
    const GameRun run = playLevel({1, 1, {}}, "frames 2\n" + c.keys + "frames 90\ndump\n", o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const float speed = run.last()["vehicle"]["speed"].get<float>();
    EXPECT_GE(speed, c.minSpeed);
    EXPECT_LE(speed, c.maxSpeed);
  }
  // Steering headless: W and A turn the car left.
  const GameRun turn = playLevel({1, 1, {}}, "frames 2\ninput key:w 1\ninput key:a 1\nframes 90\ndump\n");
  ASSERT_EQ(turn.exitCode, 0) << turn.err;
  EXPECT_LT(turn.last()["vehicle"]["position"][0].get<float>(), -0.2f);
  // The same file in a window: the J key (a real key event) drives.
  GameOptions w = offscreen();
  w.dataDir = freshDir();
  std::ofstream(w.dataDir + "/input.json") << R"({"axes": {"Vertical": {"positive": ["j"]}}})";
  const GameRun window = playLevel({1, 1, {}}, "frames 2\ninject key down J\nframes 90\ndump\n", w);
  ASSERT_EQ(window.exitCode, 0) << window.err;
  EXPECT_GT(window.last()["vehicle"]["speed"].get<float>(), 8.f);
}

// The loading screen's tip promises only what a checkpoint does: the respawn button (or R)
// goes back to it, and a crash still ends the level (only Try again is offered).
TEST(LoadingTip, SaysWhatACheckpointDoes) {
  const GameRun run = playLevel({1, 1, {}}, "frames 2\nzone " + zonePath(1, 1, "Checkpoint1") + "\nframes 1\n" +
                                                "input key:r 1\nframes 1\ndump\ninput key:r 0\nzone " + zonePath(1, 1, "Crash1") +
                                                "\nframes 100\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.dumps[0]["gameplay"]["carKinematic"], true) << "R went back to the checkpoint";
  EXPECT_TRUE(active(run.last(), "levelFailPanel")) << "a crash ends the level";
  for (const char* file : {"/scenes/parts/finalscene_ui.json", "/scenes/LevelSelection.json"}) {
    std::ifstream in(std::string(PATROL_CONTENT_DIR) + file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string tip = "Tip: \u21ba or R takes you back to the last checkpoint. A crash ends the level.";
    EXPECT_NE(text.find(tip), std::string::npos) << file;
    EXPECT_EQ(text.find("save your place"), std::string::npos) << file;
  }
}

}  // namespace

namespace {

// A full-screen ad over the pause panel (pausing shows one), closable after a second: the back key and the pad's B
// close it once its countdown allows (not before; Return does not), the panel under it stays
// (the back key was the ad's), and the focus is on the panel's first button, so the next Down
// moves on from RESUME.
TEST(KeyBindings, BackClosesAFullScreenAdAndThePanelTakesTheFocus) {
  struct Case {
    const char* what;
    std::string back;
  };
  const Case cases[] = {
      {"Escape", "inject key down Escape\nframes 1\ninject key up Escape\n"},
      {"the pad's B", "inject pad button b down\nframes 1\ninject pad button b up\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameOptions o = offscreen();
    const std::string settings = freshDir("ads") + "/ads.json";
    std::ofstream(settings) << R"({"mode": "auto", "fullScreenSeconds": 1000, "closeCountdown": 1})";
    o.args.insert(o.args.end(), {"--ads", settings});
    const std::string enter = "inject key down Return\nframes 1\ninject key up Return\n";
    // From the start, as a player comes to a level: the ad service runs from the splash on.
    const std::string toLevel =
        "until-scene MainMenu 600\nframes 2\ncall MainMenu.Play\nuntil-scene Garage 100\nframes 2\ncall VehicleSelection.Play\n"
        "until-scene LevelSelection 100\nframes 2\ncall LevelSelection.modeSelectionPanel 1\ncall LevelSelection.levelSelected 1\n"
        "until-scene FinalScene 400\nframes 30\n";
    o.scene.clear();
    const GameRun run = runGame(toLevel + "inject key down P\nframes 1\ninject key up P\nframes 10\n" +
                                                  std::string("dump\n") + c.back +
                                                  "frames 3\ndump\nframes 80\n" + enter + "frames 3\ndump\n" + c.back + "frames 10\ndump\n" +
                                                  "inject key down Down\nframes 1\ninject key up Down\nframes 1\ndump\n",
                                  o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.dumps.size(), 5u);
    // Pausing shows the second network's full-screen ad.
    auto showing = [&](size_t i) { return run.dumps[i]["ads"]["second"]["showing"].is_string(); };
    ASSERT_TRUE(showing(0)) << "the ad is up";
    EXPECT_TRUE(showing(1)) << "not before its close countdown";
    EXPECT_TRUE(showing(2)) << "Return does not close it";
    EXPECT_FALSE(showing(3)) << "the back key closed it";
    EXPECT_TRUE(active(run.dumps[3], "levelPausePanel")) << "and did not also resume";
    EXPECT_EQ(focused(run.dumps[3]), "Canvas/PausePanel/Card/ResumeButton");
    EXPECT_NE(focused(run.dumps[4]), "Canvas/PausePanel/Card/ResumeButton") << "the first Down moves on";
    EXPECT_NE(focused(run.dumps[4]), "");
  }
}

}  // namespace
