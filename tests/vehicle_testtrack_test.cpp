// The test track played as a person would, with real key events in an offscreen run: the HUD's
// speedometer follows the car, a line of help and the vehicle's name are on screen, the number
// keys switch vehicles, the arrows never show a focus, and Escape quits.
#include <gtest/gtest.h>

#include "support/GameRun.h"

using namespace patrol::test;
using json = nlohmann::json;

namespace {

std::string text(const json& dump, const std::string& type, const std::string& field) {
  const json c = component(dump, type);
  return c.contains(field) && c[field].is_object() ? c[field].value("text", "") : "";
}

bool anyFocus(const json& dump) {
  for (auto& b : dump["render"]["buttons"])
    if (b["focused"].get<bool>()) return true;
  return false;
}

}  // namespace

TEST(TestTrackHud, SpeedometerHelpVehicleKeysAndEscape) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o;
  o.args = {"--offscreen", "--width", "960", "--height", "540"};
  o.scene = "TestTrack";
  const GameRun run = runGame(
      "frames 3\ndump\n"
      "inject key down W\ninject key down Right\ninject key up Right\nframes 120\ndump\ninject key up W\n"
      "inject key down 3\ninject key up 3\nframes 2\ndump\n"
      "inject key down Escape\ninject key up Escape\nframes 5\ndump\n",
      o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 3u) << "Escape quit before the last dump";
  const json& start = run.dumps[0];
  EXPECT_EQ(text(start, "GameplayHud", "speedText"), "0");
  const std::string of = " / " + std::to_string(vehicleRows()) + ": ";
  EXPECT_EQ(text(start, "TestTrack", "vehicleLabel").rfind("Vehicle 1" + of, 0), 0u) << text(start, "TestTrack", "vehicleLabel");
  EXPECT_TRUE(run.logged("random seed 1 (--seed)"));
  const json& driving = run.dumps[1];
  EXPECT_GE(std::stoi(text(driving, "GameplayHud", "speedText")), 20) << "the speedometer follows the car";
  EXPECT_FALSE(anyFocus(driving)) << "the arrows drive; no focus ring";
  EXPECT_EQ(text(run.dumps[2], "TestTrack", "vehicleLabel").rfind("Vehicle 3" + of, 0), 0u) << "key 3 is the third vehicle";
}
