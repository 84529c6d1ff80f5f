// Key bindings: the axes follow the bound keys, a binding can be changed, and the saved file
// is written on first run, read back, and never trusted blindly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/InputBindings.h"
#include "platform/engine/Log.h"
#include "support/GameRun.h"

using namespace patrol;

// Each side of an axis is either held or not, and the axis is the positive side minus the
// negative: "left" with "right" gives 1 - 1 = 0.
TEST(InputBindings, AxesFollowTheHeldKeys) {
  const InputBindings b = InputBindings::defaults();
  struct Case {
    std::set<std::string> held;
    float horizontal, vertical;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{"right"}, 1, 0},
      {{"a"}, -1, 0},
      {{"left", "right"}, 0, 0},  // both: nothing
      {{"d", "right"}, 1, 0},     // two keys of one side count once
      {{"w", "down"}, 0, 0},
      {{"up", "left shift"}, 0, 1},
      {{"s"}, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b.keyAxis("Horizontal", c.held), c.horizontal);
    EXPECT_EQ(b.keyAxis("Vertical", c.held), c.vertical);
  }
  // An axis that is not bound reads 0, even while a key bound elsewhere is held.
  EXPECT_EQ(b.keyAxis("Nothing", {"up"}), 0.f);
}

TEST(InputBindings, RebindSaveAndLoad) {
  const std::string dir = test::freshDir("bindings");
  const std::string file = dir + "/input.json";
  Log log;
  log.setEcho(false);
  InputBindings b = InputBindings::load(file, log);  // first run: defaults, written out
  EXPECT_TRUE(std::filesystem::exists(file));
  // A binding is named by its axis and a sign. An unknown axis, or a known one without its sign,
  // is refused.
  EXPECT_TRUE(b.rebind("Horizontal+", "l"));
  EXPECT_FALSE(b.rebind("Sideways+", "l"));
  EXPECT_FALSE(b.rebind("Horizontal", "l"));
  ASSERT_TRUE(b.save(file));
  const InputBindings again = InputBindings::load(file, log);
  EXPECT_EQ(again.keyAxis("Horizontal", {"l"}), 1.f);
  // Rebinding replaces every key of that side, so "right" no longer steers, while the negative
  // side keeps its own keys.
  EXPECT_EQ(again.keyAxis("Horizontal", {"right"}), 0.f);
  EXPECT_EQ(again.keyAxis("Horizontal", {"left"}), -1.f);
  // Neither the missing file of the first run nor the good one read back is worth a log line.
  EXPECT_EQ(log.count(), 0u);

  struct Case {
    const char* text;
    const char* reason;
  };
  const Case bad[] = {
      {"{not json", "not valid JSON"},
      {"[1, 2]", "expected an object"},
      {R"({"axes": {"Horizontal": {"positive": "right"}}})", "axes/Horizontal/positive"},
      {R"({"axes": {"Horizontal": {"positive": [3]}}})", "key names are strings"},
      {R"({"deadZone": 2})", "deadZone"},
      {R"({"gamepadButtons": {"a": [true]}})", "gamepadButtons/a"},
  };
  for (const Case& c : bad) {
    {
      // The inner block closes the stream, so the text is on disk before load() reads it.
      std::ofstream out(file, std::ios::trunc);
      out << c.text;
    }
    // Cleared for each case, so that an earlier message cannot satisfy the checks below.
    log.clear();
    const InputBindings got = InputBindings::load(file, log);
    // "right" was rebound away above, so a 1 here can only come from the defaults.
    EXPECT_EQ(got.keyAxis("Horizontal", {"right"}), 1.f) << c.text;  // the defaults
    EXPECT_TRUE(log.contains("input.json")) << c.text;
    EXPECT_TRUE(log.contains(c.reason)) << c.text;
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text) << "a bad file is left for the player to fix";
  }
}
