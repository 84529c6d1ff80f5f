// Feedback of the menus: the garage asks before it sells a vehicle (price, cash left) and
// celebrates the purchase; the settings' controls page remaps a driving direction with a real
// key press, saves it in input.json, shows it again in the next run and resets to defaults.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "menus_support.h"

using namespace patrol::test;
using namespace patrol::test::menus;
using json = nlohmann::json;

namespace {

json vehicleTable() {
  std::ifstream in(std::string(PATROL_CONTENT_DIR) + "/vehicles.json");
  return json::parse(in)["vehicles"];
}

const json& confirm(const json& d) { return d["components"]["PurchaseConfirm"][0]; }

std::string text(const json& d, const std::string& path) {
  for (auto& l : d["render"]["labels"])
    if (l["path"] == path) return l["text"];
  return "(not on screen)";
}

}  // namespace

TEST(GarageFeedback, BuyingAsksFirstThenCelebrates) {
  const int price = vehicleTable()[2]["price"].get<int>();
  struct Case {
    const char* what;
    int cash;
    const char* answer;  // pressed on the question, "" when no question is expected
    bool asked, bought;
  };
  const Case cases[] = {
      {"confirmed", price + 250, "press Canvas/Confirm/Card/Yes\n", true, true},
      {"cancelled", price + 250, "press Canvas/Confirm/Card/Cancel\n", true, false},
      {"tapped outside the card", price + 250, "press Canvas/Confirm\n", true, false},
      {"short of cash: the notice, no question", price - 1, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GameOptions o = inScene("Garage", {{"TotalEarning", c.cash}});
    const GameRun run = runGame(std::string("frames 2\npress Canvas/Right\nframes 1\npress Canvas/Right\nframes 1\n") +
                                    "press Canvas/Action/Buy\nframes 1\ndump\n" + c.answer + "frames 2\ndump\nseconds 2\ndump\n",
                                o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json& asked = run.dumps[0];
    EXPECT_EQ(visible(ref(asked, "PurchaseConfirm", "panel")), c.asked);
    EXPECT_EQ(visible(ref(asked, "VehicleSelection", "insuficientCash")), !c.asked);
    EXPECT_EQ(storeValue(asked, "TotalEarning"), c.cash) << "asking takes nothing";
    EXPECT_EQ(storeValue(asked, "Vehicle2"), 0);
    if (c.asked) {
      EXPECT_EQ(confirm(asked)["asking"], 2);
      EXPECT_EQ(confirm(asked)["priceText"]["text"], std::to_string(price));
      EXPECT_EQ(confirm(asked)["cashLeftText"]["text"], "250");
      EXPECT_EQ(confirm(asked)["nameText"]["text"], "BUY " + confirm(asked)["nameSource"]["text"].get<std::string>() + "?");
    }
    const json& after = run.dumps[1];
    EXPECT_FALSE(visible(ref(after, "PurchaseConfirm", "panel")));
    EXPECT_EQ(storeValue(after, "TotalEarning"), c.bought ? 250 : c.cash);
    EXPECT_EQ(storeValue(after, "Vehicle2"), c.bought ? 1 : 0);
    EXPECT_EQ(confirm(after)["celebrations"], c.bought ? 1 : 0);
    EXPECT_EQ(confirm(after)["spinLeft"].get<float>() > 0.f, c.bought) << "the car turns on the turntable";
    EXPECT_EQ(activeSelf(ref(after, "PurchaseConfirm", "confetti")), c.bought);
    EXPECT_EQ(run.logged("TotalEarning -" + std::to_string(price) + " for vehicle 2"), c.bought);
    // The purchase shows as a toast of the price spent.
    EXPECT_EQ(component(after, "CashToast")["amount"], c.bought ? -price : 0);
    // The turn is over after its time.
    EXPECT_EQ(confirm(run.dumps[2])["spinLeft"], 0.f);
  }
}

namespace {

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

json bindingsOf(const std::string& dataDir) { return json::parse(fileText(dataDir + "/input.json"), nullptr, false); }

const char* const kOpen = "frames 2\npress Canvas/Main/Settings\nframes 2\npress Canvas/Settings/Card/Controls\nframes 20\n";

}  // namespace

// Real key events through the window's input: the row's button, then L. Saved in input.json,
// read again by the next run (shown on the page, and L steers there), then reset to defaults.
TEST(ControlsPage, RemapsWithARealKeySavesAndReloads) {
  GameOptions o = inScene("MainMenu");
  o.args = {"--offscreen", "--width", "640", "--height", "360"};
  o.dataDir = freshDir();
  const GameRun first = runGame(std::string(kOpen) + "dump\npress Canvas/Controls/Card/Row1/Key\nframes 1\ndump\n" +
                                    "inject key down L\nframes 1\ninject key up L\nframes 2\ndump\n" +
                                    "press Canvas/Controls/Card/Row2/Key\nframes 1\ninject key down Escape\nframes 1\ninject key up Escape\nframes 2\ndump\n",
                                o);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(text(first.dumps[0], "Canvas/Controls/Card/Row1/Key/Label"), "RIGHT / D");
  EXPECT_EQ(text(first.dumps[0], "Canvas/Controls/Card/Row0/Pad"), "LEFT STICK");
  EXPECT_EQ(text(first.dumps[0], "Canvas/Controls/Card/Row2/Pad"), "RIGHT TRIGGER");
  EXPECT_EQ(text(first.dumps[0], "Canvas/Controls/Card/Row4/Pad/Label"), "A");
  EXPECT_EQ(text(first.dumps[1], "Canvas/Controls/Card/Row1/Key/Label"), "PRESS A KEY");
  EXPECT_EQ(text(first.dumps[2], "Canvas/Controls/Card/Row1/Key/Label"), "L");
  EXPECT_EQ(bindingsOf(o.dataDir)["axes"]["Horizontal"]["positive"], json::array({"l"})) << fileText(o.dataDir + "/input.json");
  EXPECT_EQ(bindingsOf(o.dataDir)["axes"]["Horizontal"]["negative"], json::array({"left", "a"})) << "the other direction keeps its keys";
  // Escape gives up the capture and changes nothing.
  EXPECT_EQ(component(first.dumps[3], "ControlsPage")["capturing"], -1);
  EXPECT_EQ(bindingsOf(o.dataDir)["axes"]["Vertical"]["positive"], json::array({"up", "w"}));

  const GameRun second = runGame(std::string(kOpen) + "dump\ninject key down L\nframes 1\ndump\ninject key up L\n" +
                                     "press Canvas/Controls/Card/Reset\nframes 2\ndump\n",
                                 o);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(text(second.dumps[0], "Canvas/Controls/Card/Row1/Key/Label"), "L") << "read back from input.json";
  EXPECT_EQ(second.dumps[1]["render"]["input"]["Horizontal"], 1.f) << "L steers right";
  EXPECT_EQ(text(second.dumps[2], "Canvas/Controls/Card/Row1/Key/Label"), "RIGHT / D");
  EXPECT_EQ(bindingsOf(o.dataDir)["axes"]["Horizontal"]["positive"], json::array({"right", "d"}));
}
