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
  EXPECT_GE(seen.size(), 5u) << "the focus should move from button to button";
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
