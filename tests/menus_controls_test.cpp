// The controls page, row by row, with real key events through the window's input: each row's
// box takes a new key (an action's gamepad box a pad button), the new key drives in a level,
// the key it replaced no longer does, and RESET DEFAULTS brings the game's keys back. A back
// key that gives up a capture leaves the page open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "gameplay_fixture.h"
#include "platform/engine/InputBindings.h"
#include "menus_support.h"

using namespace patrol::test;
using namespace patrol::test::menus;
using json = nlohmann::json;

namespace {

const char* const kOpen = "frames 2\npress Canvas/Main/Settings\nframes 2\npress Canvas/Settings/Card/Controls\nframes 20\n";

GameOptions window(const std::string& scene = "MainMenu") {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o = inScene(scene);
  o.args = {"--offscreen", "--width", "640", "--height", "360"};
  return o;
}

std::string text(const json& d, const std::string& path) {
  for (auto& l : d["render"]["labels"])
    if (l["path"] == path) return l["text"];
  return "(not on screen)";
}

json bindingsOf(const std::string& dataDir) {
  std::ifstream in(dataDir + "/input.json");
  return json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
}

bool holds(const json& d, const std::string& action) {
  for (auto& a : d["render"]["input"]["actions"])
    if (a == action) return true;
  return false;
}

std::string press(const std::string& key) { return "inject key down " + key + "\nframes 1\n"; }
std::string release(const std::string& key) { return "inject key up " + key + "\nframes 1\n"; }

struct Row {
  int row;
  const char* name;   // what the row binds
  const char* label;  // its key box with the defaults
  const char* key;    // the new key: SDL's name, in input.json, and as the box shows it
  const char* file;
  const char* shown;
  const char* old;    // a default key it replaces
  // A level driven with the new key: the script after the start, and what it must show.
  const char* drive;
  bool (*drove)(const json& dump);
};

float speed(const json& d) { return d["vehicle"]["speed"].get<float>(); }

const Row kRows[] = {
    {0, "Horizontal-", "LEFT / A", "J", "j", "J", "A", "inject key down W\ninject key down J\nframes 90\ndump\n",
     [](const json& d) { return d["vehicle"]["position"][0].get<float>() < -0.2f; }},
    {1, "Horizontal+", "RIGHT / D", "L", "l", "L", "D", "inject key down W\ninject key down L\nframes 90\ndump\n",
     [](const json& d) { return d["vehicle"]["position"][0].get<float>() > 0.2f; }},
    {2, "Vertical+", "UP / W", "I", "i", "I", "W", "inject key down I\nframes 90\ndump\n", [](const json& d) { return speed(d) > 8.f; }},
    {3, "Vertical-", "DOWN / S", "K", "k", "K", "S", "inject key down K\nframes 90\ndump\n", [](const json& d) { return speed(d) < -3.f; }},
    {4, "Boost", "SHIFT", "Q", "q", "Q", "\"Left Shift\"", "inject key down W\ninject key down Q\nframes 30\ndump\n",
     [](const json& d) { return d["vehicle"]["boost"].get<bool>(); }},
    {5, "Brake", "SPACE", "B", "b", "B", "Space", "inject key down W\nframes 60\ninject key down B\nframes 90\ndump\n",
     [](const json& d) { return std::abs(speed(d)) < 2.f; }},
    {6, "Pause", "ESC / P", "O", "o", "O", "P", "inject key down O\nframes 2\ndump\n", [](const json& d) { return active(d, "levelPausePanel"); }},
    {7, "Respawn", "R", "T", "t", "T", "R", "zone Courses/Mode1Level1/Checkpoint1\nframes 1\ninject key down T\nframes 1\ndump\n",
     [](const json& d) { return d["gameplay"]["carKinematic"].get<bool>(); }},
};

}  // namespace

TEST(ControlsPage, EveryRowTakesARealKeyThatDrivesAndResets) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    const std::string box = "Canvas/Controls/Card/Row" + std::to_string(r.row) + "/Key";
    GameOptions o = window();
    o.dataDir = freshDir();
    // The box, then the new key; then the new key and the old one held in the menu.
    const GameRun set = runGame(std::string(kOpen) + "dump\npress " + box + "\nframes 1\ndump\n" + press(r.key) + release(r.key) +
                                    "frames 2\ndump\n" + press(r.key) + "dump\n" + release(r.key) + press(r.old) + "dump\n" + release(r.old),
                                o);
    ASSERT_EQ(set.exitCode, 0) << set.err;
    ASSERT_EQ(set.dumps.size(), 5u);
    EXPECT_EQ(text(set.dumps[0], box + "/Label"), r.label);
    EXPECT_EQ(text(set.dumps[1], box + "/Label"), "PRESS A KEY");
    EXPECT_EQ(text(set.dumps[2], box + "/Label"), r.shown);
    EXPECT_TRUE(set.logged(std::string("controls: ") + r.name + " is now"));
    const std::string dir = r.name;
    if (dir.back() == '+' || dir.back() == '-') {
      const std::string axis = dir.substr(0, dir.size() - 1);
      const float sign = dir.back() == '+' ? 1.f : -1.f;
      EXPECT_EQ(set.dumps[3]["render"]["input"][axis], sign) << "the new key drives";
      EXPECT_EQ(set.dumps[4]["render"]["input"][axis], 0.f) << "the old key no longer does";
      EXPECT_EQ(bindingsOf(o.dataDir)["axes"][axis][sign > 0 ? "positive" : "negative"], json::array({r.file}));
    } else {
      EXPECT_TRUE(holds(set.dumps[3], r.name)) << "the new key drives";
      EXPECT_FALSE(holds(set.dumps[4], r.name)) << "the old key no longer does";
      EXPECT_EQ(bindingsOf(o.dataDir)["actions"][r.name]["keys"], json::array({r.file}));
    }
    EXPECT_EQ(component(set.last(), "ControlsPage")["capturing"], -1);

    // A level in a window, driven with the new key.
    GameOptions level = window();
    level.dataDir = o.dataDir;
    level.scene.clear();
    const GameRun drive = playLevel({1, 1, {}}, std::string("frames 3\n") + r.drive, level);
    ASSERT_EQ(drive.exitCode, 0) << drive.err;
    EXPECT_TRUE(r.drove(drive.last())) << drive.last()["vehicle"].dump();

    // RESET DEFAULTS: the old key again, saved.
    GameOptions again = window();
    again.dataDir = o.dataDir;
    const GameRun reset = runGame(std::string(kOpen) + "dump\npress Canvas/Controls/Card/Reset\nframes 2\ndump\n", again);
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_EQ(text(reset.dumps[0], box + "/Label"), r.shown) << "read back from input.json";
    EXPECT_EQ(text(reset.dumps[1], box + "/Label"), r.label);
    EXPECT_EQ(bindingsOf(o.dataDir), patrol::InputBindings::defaults().toJson());
  }
}

// An action's gamepad box takes the pad's next button (a key does not end the wait); the
// button it took leaves the action that had it. A back key (Escape, the pad's B) gives a
// capture up and leaves the page open; the next Escape closes it.
TEST(ControlsPage, GamepadBoxesTakeAPadButtonAndBackGivesUpWithoutClosing) {
  GameOptions o = window();
  o.dataDir = freshDir();
  const std::string boost = "Canvas/Controls/Card/Row4/Pad", pause = "Canvas/Controls/Card/Row6/Pad";
  const GameRun run =
      runGame(std::string(kOpen) + "press " + pause + "\nframes 1\n" + press("M") + "dump\ninject pad button a down\nframes 1\n" +
                  "inject pad button a up\nframes 2\ndump\n" +
                  // Escape, then the pad's B, each give up a capture: the page stays.
                  "press Canvas/Controls/Card/Row0/Key\nframes 1\n" + press("Escape") + release("Escape") + "dump\n" +
                  "press " + boost + "\nframes 1\ninject pad button b down\nframes 1\ninject pad button b up\nframes 1\ndump\n" +
                  press("Escape") + release("Escape") + "frames 20\ndump\n",
              o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 5u);
  EXPECT_EQ(text(run.dumps[0], pause + "/Label"), "PRESS A BUTTON") << "a key does not end the wait for a button";
  EXPECT_EQ(text(run.dumps[1], pause + "/Label"), "A");
  EXPECT_EQ(text(run.dumps[1], boost + "/Label"), "NONE") << "A left boost";
  EXPECT_EQ(bindingsOf(o.dataDir)["actions"]["Pause"]["buttons"], json::array({"a"}));
  EXPECT_EQ(bindingsOf(o.dataDir)["actions"]["Pause"]["keys"], json::array({"escape", "p"}));
  for (int i : {2, 3}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(component(run.dumps[static_cast<size_t>(i)], "ControlsPage")["capturing"], -1);
    EXPECT_TRUE(visible(ref(run.dumps[static_cast<size_t>(i)], "ControlsPage", "panel"))) << "giving up the capture closed the page";
  }
  EXPECT_EQ(text(run.dumps[2], "Canvas/Controls/Card/Row0/Key/Label"), "LEFT / A");
  EXPECT_EQ(text(run.dumps[3], boost + "/Label"), "NONE");
  EXPECT_FALSE(visible(ref(run.dumps[4], "ControlsPage", "panel"))) << "an Escape with no capture closes the page";
}
