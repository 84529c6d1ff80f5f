// The player's devices, as SDL events pushed into the event queue (the same road real events
// take) in an offscreen run: taps and fingers on the Demo's buttons, the mouse, keys and
// gamepad driving the axes, gamepad focus and click, window focus, changed key bindings.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "support/GameRun.h"

using namespace patrol::test;
using json = nlohmann::json;

namespace {

// Plays a script in the Demo scene at a fixed 640 by 360, after two frames that come before the
// script's first line. The fixed size and scene let a position measured in one run be used in the
// next.
GameRun offscreen(const std::string& script) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o;
  o.args = {"--offscreen", "--width", "640", "--height", "360"};
  o.scene = "Demo";
  return runGame("frames 2\n" + script, o);
}

// Centre of a button, in drawable pixels, from a dump.
std::string centre(const json& dump, const std::string& path) {
  for (auto& b : dump["render"]["buttons"])
    if (b["path"] == path) {
      const auto& r = b["rect"];
      // The rect is x, y, width, height, so 100, 40, 50, 20 gives "125 50". The text goes straight
      // into an inject command as its two coordinates.
      return std::to_string(std::lround(r[0].get<float>() + r[2].get<float>() / 2)) + " " + std::to_string(std::lround(r[1].get<float>() + r[3].get<float>() / 2));
    }
  // A button that is not in the dump gives the corner and no error, so a caller that relies on the
  // button has to compare with this value or check what the click did.
  return "0 0";
}

// False means either not pressed or not in the dump, so a check for false says something only
// beside one that found the same button pressed.
bool pressed(const json& dump, const std::string& path) {
  for (auto& b : dump["render"]["buttons"])
    if (b["path"] == path) return b["pressed"].get<bool>();
  return false;
}

// The count runs on through a script, so the expected values in later dumps are totals and not
// clicks since the dump before.
int clicks(const json& dump) { return component(dump, "DemoPanel")["clicks"].get<int>(); }

}  // namespace

TEST(RenderDevices, FingersAndTheMouseClickWhereTheButtonsAreDrawn) {
  // This first run only measures where the buttons are drawn; the second one taps there.
  const GameRun probe = offscreen("dump\n");
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  const std::string boost = centre(probe.last(), "Hud/Boost"), slow = centre(probe.last(), "Hud/Drain");
  // Makes four dumps: after one tap, while two fingers hold a button each, after both are lifted,
  // and after a mouse click. Fingers 2 and 3 go up only after the second dump, so that dump sees
  // both buttons held.
  const GameRun run = offscreen("inject finger down 1 " + boost + "\nframes 1\ninject finger up 1 " + boost +
                                "\nframes 1\ndump\n"
                                // Two fingers hold two buttons.
                                "inject finger down 2 " + boost + "\ninject finger down 3 " + slow + "\nframes 2\ndump\n" +
                                "inject finger up 2 " + boost + "\ninject finger up 3 " + slow + "\nframes 1\ndump\n" +
                                // The mouse.
                                "inject mouse move " + boost + "\ninject mouse down " + boost + "\ninject mouse up " + boost + "\nframes 1\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  EXPECT_EQ(clicks(run.dumps[0]), 1);
  EXPECT_EQ(run.dumps[0]["render"]["input"]["lastDevice"], "touch");
  EXPECT_TRUE(pressed(run.dumps[1], "Hud/Boost"));
  EXPECT_TRUE(pressed(run.dumps[1], "Hud/Drain"));
  EXPECT_EQ(run.dumps[1]["render"]["input"]["buttons"][0], true) << "the first finger is pointer button 0";
  // One click from the first tap and one from each of the two lifted fingers.
  EXPECT_EQ(clicks(run.dumps[2]), 3);
  EXPECT_FALSE(pressed(run.dumps[2], "Hud/Boost"));
  EXPECT_EQ(clicks(run.dumps[3]), 4);
  // The mouse has no device name of its own here: after touch, a mouse click turns the last device
  // to "keyboard".
  EXPECT_EQ(run.dumps[3]["render"]["input"]["lastDevice"], "keyboard");
}

TEST(RenderDevices, KeysAndGamepadDriveTheAxes) {
  struct Case {
    const char* events;
    float horizontal, vertical;
    const char* device;
  };
  // Up and the right trigger give Vertical +1, while the stick's y is -1 when pushed up, so its
  // sign is turned round on the way to the axis.
  const Case cases[] = {
      {"inject key down Right\n", 1, 0, "keyboard"},
      {"inject key down A\n", -1, 0, "keyboard"},
      {"inject key down Up\ninject key down D\n", 1, 1, "keyboard"},
      {"inject key down Right\ninject key up Right\n", 0, 0, "keyboard"},
      {"inject pad axis righttrigger 1\n", 0, 1, "gamepad"},
      {"inject pad axis lefttrigger 1\n", 0, -1, "gamepad"},
      {"inject pad axis lefty -1\ninject pad axis leftx 0.1\n", 0, 1, "gamepad"},  // stick up; x inside the dead zone
      {"inject pad axis leftx -1\n", -1, 0, "gamepad"},
  };
  for (const Case& c : cases) {
    // Each case has a run of its own, so a key or stick held in one cannot leak into the next. The
    // frame before the dump lets the game take in the events.
    const GameRun run = offscreen(std::string(c.events) + "frames 1\ndump\n");
    ASSERT_EQ(run.exitCode, 0) << c.events << run.err;
    const json& in = run.last()["render"]["input"];
    // The tolerance is far below the 0.1 of the stick case, so a value that slipped through the
    // dead zone would fail here.
    EXPECT_NEAR(in["Horizontal"].get<float>(), c.horizontal, 1e-3f) << c.events;
    EXPECT_NEAR(in["Vertical"].get<float>(), c.vertical, 1e-3f) << c.events;
    EXPECT_EQ(in["lastDevice"], c.device) << c.events;
  }
}

TEST(RenderDevices, GamepadFocusClicksAndBoundKeysAndFocusChanges) {
  // A is still down at the first dump, so that dump shows both the click, which comes on the
  // press, and the action held by the same button. L goes down after the bind, so the new binding
  // has to work in the running game.
  const GameRun run = offscreen(
      "inject pad button dpright down\ninject pad button dpright up\nframes 1\n"
      "inject pad button a down\nframes 1\ndump\n"
      "inject pad button a up\nframes 1\n"
      "inject focus lost\nframes 1\ndump\ninject focus gained\nframes 1\n"
      "bind Horizontal+ L\ninject key down L\nframes 1\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 3u);
  EXPECT_EQ(clicks(run.dumps[0]), 1) << "d-pad focus, then A clicks";
  const json actions = run.dumps[0]["render"]["input"]["actions"];
  EXPECT_NE(std::find(actions.begin(), actions.end(), "Boost"), actions.end()) << "A also holds boost";
  EXPECT_EQ(run.dumps[1]["render"]["focused"], false);
  EXPECT_NEAR(run.last()["render"]["input"]["Horizontal"].get<float>(), 1.f, 1e-3f);
  // A key name the game does not know must end the run with an error, or a misspelt script would
  // pass as one without input.
  const GameRun bad = offscreen("inject key down NoSuchKey\n");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("unknown key"), std::string::npos);
}

TEST(RenderDevices, AFullScreenAdStaysClickableWhileTheGameIsSuspended) {
  // An interstitial that stays up until closed, closable after a second.
  const std::string settings = freshDir("ads") + "/ads.json";
  // The unnamed stream closes at the end of this statement, so the settings are complete before a
  // game reads them. The 1000 seconds keep the ad from ending by itself, which leaves the click as
  // the cause when it closes.
  std::ofstream(settings) << R"({"mode": "auto", "fullScreenSeconds": 1000, "closeCountdown": 1})";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o;
  o.args = {"--offscreen", "--width", "640", "--height", "360", "--ads", settings};
  // The 80 frames between the two dumps give the close countdown time to run out, and the two
  // times show whether the game stood still meanwhile.
  const std::string show = "until-scene MainMenu\nframes 30\ncall AllAdsFunctions.ShowInterstitail\nframes 10\ndump\nframes 80\ndump\n";
  const GameRun probe = runGame(show, o);
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  ASSERT_TRUE(probe.last()["ads"]["interstitial"]["showing"].get<bool>());
  EXPECT_EQ(probe.dumps[0]["time"], probe.dumps[1]["time"]) << "no game time passes while the ad is up";
  const std::string close = centre(probe.last(), "AdNetworks/PrimaryInterstitial/Close");
  ASSERT_NE(close, "0 0") << "the ad's close button is laid out";
  // The same opening is played again, so the ad stands where the first run measured it. Its two
  // dumps come first again, which makes dumps 2 and 3 the ones after the click.
  const GameRun run = runGame(show + "inject mouse down " + close + "\ninject mouse up " + close + "\nframes 3\ndump\nframes 30\ndump\n", o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  EXPECT_FALSE(run.dumps[2]["ads"]["interstitial"]["showing"].get<bool>()) << "the click closed the ad";
  // Dump 1 is the last one with the ad still up, so a later time in dump 3 can only have passed
  // after the click.
  EXPECT_GT(run.dumps[3]["time"].get<double>(), run.dumps[1]["time"].get<double>()) << "the game runs again";
}
