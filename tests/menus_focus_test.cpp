// The menus without a pointer: keyboard arrows and Return, or the gamepad's d-pad and A, move
// the focus over the main menu's buttons and press the focused one, as real SDL events in an
// offscreen run. Each step prints a dump, so the test can follow the focus to "Play".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameRun.h"

using namespace patrol::test;
using json = nlohmann::json;

namespace {

struct Device {
  const char* name;
  std::string step;   // moves the focus one button on
  std::string press;  // presses the focused button
};

void PrintTo(const Device& d, std::ostream* os) { *os << d.name; }

std::string focused(const json& dump) {
  for (auto& b : dump["render"]["buttons"])
    if (b["focused"].get<bool>()) return b["path"];
  return "";
}

class MenuFocus : public ::testing::TestWithParam<Device> {};

TEST_P(MenuFocus, StepsToPlayAndPressesIt) {
  const Device& d = GetParam();
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o;
  o.args = {"--offscreen", "--width", "640", "--height", "360"};
  o.scene = "MainMenu";
  std::string script = "frames 10\n";
  // Twelve steps visit every button of the main menu at least once.
  for (int i = 0; i < 12; ++i) script += d.step + "frames 2\ndump\n";
  const GameRun steps = runGame(script, o);
  ASSERT_EQ(steps.exitCode, 0) << steps.err;
  ASSERT_EQ(steps.dumps.size(), 12u);
  std::vector<std::string> seen;
  int toPlay = -1;
  for (size_t i = 0; i < steps.dumps.size(); ++i) {
    const std::string f = focused(steps.dumps[i]);
    ASSERT_FALSE(f.empty()) << "no button focused after step " << i + 1;
    if (seen.empty() || seen.back() != f) seen.push_back(f);
    if (toPlay < 0 && f == "Canvas/Main/Play") toPlay = static_cast<int>(i) + 1;
  }
  // The first step shows the focus on Play; the next ones move it on from there.
  EXPECT_EQ(seen.front(), "Canvas/Main/Play");
  EXPECT_GE(seen.size(), 3u) << "the focus should move from button to button";
  ASSERT_GT(toPlay, 0) << "the focus never reached Play";

  // Again, stopping on Play, then the press: the garage opens.
  script = "frames 10\n";
  for (int i = 0; i < toPlay; ++i) script += d.step + "frames 2\n";
  script += d.press + "until-scene Garage 600\ndump\n";
  const GameRun play = runGame(script, o);
  ASSERT_EQ(play.exitCode, 0) << play.err;
  EXPECT_EQ(play.last()["scene"], "Garage");
}

INSTANTIATE_TEST_SUITE_P(
    Devices, MenuFocus,
    ::testing::Values(Device{"Keyboard", "inject key down Right\ninject key up Right\n", "inject key down Return\nframes 1\ninject key up Return\n"},
                      Device{"Gamepad", "inject pad button dpright down\ninject pad button dpright up\n",
                             "inject pad button a down\nframes 1\ninject pad button a up\n"}),
    [](const ::testing::TestParamInfo<Device>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

json focusedRect(const json& dump) {
  for (auto& b : dump["render"]["buttons"])
    if (b["focused"].get<bool>()) return b["rect"];
  return nullptr;
}

std::string keyTap(const std::string& k) { return "inject key down " + k + "\ninject key up " + k + "\nframes 2\n"; }
std::string padTap(const std::string& b) { return "inject pad button " + b + " down\ninject pad button " + b + " up\nframes 2\n"; }

struct Keys {
  const char* name;
  std::string left, right, up, press;
};
void PrintTo(const Keys& k, std::ostream* os) { *os << k.name; }

class FirstFocusAndPaging : public ::testing::TestWithParam<Keys> {};

// The main menu's focus appears on PLAY: an arrow shows it there, Return or A presses it.
TEST_P(FirstFocusAndPaging, MainMenuFocusStartsOnPlay) {
  const Keys& k = GetParam();
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o;
  o.args = {"--offscreen", "--width", "640", "--height", "360"};
  o.scene = "MainMenu";
  for (const std::string& first : {k.right, k.left, k.up}) {
    const GameRun run = runGame("frames 10\n" + first + "dump\n", o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(focused(run.last()), "Canvas/Main/Play") << first;
    EXPECT_EQ(run.last()["scene"], "MainMenu") << first;
  }
  // Return or A as the very first key presses PLAY, the button the focus starts on.
  const GameRun run = runGame("frames 10\n" + k.press + "until-scene Garage 600\ndump\n", o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.last()["scene"], "Garage");
}

// In the garage ← and → page the vehicles as the on-screen arrows do; the focus stays put.
TEST_P(FirstFocusAndPaging, GarageArrowsPageTheVehicles) {
  const Keys& k = GetParam();
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o;
  o.args = {"--offscreen", "--width", "640", "--height", "360"};
  o.scene = "Garage";
  const GameRun run = runGame("frames 10\n" + k.up + "dump\n" + k.right + k.right + "dump\n" + k.left + "dump\n" + k.left + k.left + "dump\n", o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  const int expected[] = {0, 2, 1, 0};  // the left arrow is gone at the first vehicle
  EXPECT_EQ(focused(run.dumps[0]), "Canvas/Action/Play");
  const json start = focusedRect(run.dumps[0]);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(run.dumps[i]["components"]["VehicleSelection"][0]["activeObjectIdx"], expected[i]) << "step " << i;
    // Where DRIVE was: BUY on a vehicle not owned, DRIVE again on an owned one.
    EXPECT_EQ(focusedRect(run.dumps[i]), start) << "step " << i << ": " << focused(run.dumps[i]);
  }
  EXPECT_EQ(focused(run.dumps[1]), "Canvas/Action/Buy");
}

INSTANTIATE_TEST_SUITE_P(Devices, FirstFocusAndPaging,
                         ::testing::Values(Keys{"Keyboard", keyTap("Left"), keyTap("Right"), keyTap("Up"), keyTap("Return")},
                                           Keys{"Gamepad", padTap("dpleft"), padTap("dpright"), padTap("dpup"), padTap("a")}),
                         [](const ::testing::TestParamInfo<Keys>& i) { return std::string(i.param.name); });

}  // namespace
