// The garage: stepping through the vehicles, the owned/locked view, buying, choosing a vehicle
// and the video offer, in the real scene fed by the vehicle table.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <utility>

#include "menus_support.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiLayout.h"

using namespace patrol::test;
using namespace patrol::test::menus;

namespace {
// Hands back a reference into the dump, so the dump has to outlive it; the tests keep the GameRun
// in a local variable for that reason.
const nlohmann::json& vs(const nlohmann::json& d, const std::string& f) { return ref(d, "VehicleSelection", f); }
// The component's own values, such as activeObjectIdx and isLocked, are read through this one, as
// a copy.
nlohmann::json garage(const nlohmann::json& d) { return component(d, "VehicleSelection"); }

// Returned by value: the parsed document is a temporary, so the array has to be copied out before
// it goes. A file that can't be read makes the parse throw, which fails the calling test.
nlohmann::json vehicleTable() {
  std::ifstream in(std::string(PATROL_CONTENT_DIR) + "/vehicles.json");
  return nlohmann::json::parse(in)["vehicles"];
}

// Each press gets a frame of its own, so the garage has moved on before the next press. From
// vehicle 0, steps(3) ends on vehicle 3; steps(0) adds nothing to the script.
std::string steps(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "press Canvas/Right\nframes 1\n";
  return s;
}

// Owned view: play shown; locked view: buy and lock shown.
void expectView(const nlohmann::json& d, bool owned, const std::string& what) {
  EXPECT_EQ(visible(vs(d, "playButton")), owned) << what;
  EXPECT_EQ(visible(vs(d, "buybutton")), !owned) << what;
  EXPECT_EQ(visible(vs(d, "lockSprite")), !owned) << what;
  // The flag is checked beside the three objects, so a view that disagrees with the component's
  // own state fails too.
  EXPECT_EQ(garage(d)["isLocked"], !owned) << what;
}
}  // namespace

TEST(Garage, FreshInstallOwnsVehicleZeroOnly) {
  GameRun run = runGame("frames 1\ndump\n" + steps(1) + "dump\n", inScene("Garage"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // A store with no entries given still reads 1 here, because entering the garage writes it.
  EXPECT_EQ(storeValue(run.dumps[0], "Vehicle0"), 1);
  expectView(run.dumps[0], true, "vehicle 0");
  EXPECT_EQ(run.dumps[0]["listenerVolume"], 1.0);
  expectView(run.dumps[1], false, "vehicle 1");
}

TEST(Garage, EnteringWritesVehicleZeroOwnedWhateverTheStoreHeld) {
  // 5 is a value the garage would treat as locked (see OnlyAOneMeansOwned), so the owned view
  // below shows that the write on entry comes before the view is chosen.
  GameRun run = runGame("frames 1\ndump\n", inScene("Garage", {{"Vehicle0", 5}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(storeValue(run.last(), "Vehicle0"), 1);
  expectView(run.last(), true, "vehicle 0");
}

// Uses vehicle 3 because vehicle 0 is overwritten on entry and could not hold the values under
// test.
TEST(Garage, OnlyAOneMeansOwned) {
  struct Case {
    int value;
    bool owned;
  };
  // 2 and -1 tell an exact comparison with 1 from a looser one: a test for non-zero would take
  // both as owned, and a test for at least 1 would take the 2.
  const Case cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
  for (const Case& c : cases) {
    GameRun run = runGame("frames 1\n" + steps(3) + "dump\n", inScene("Garage", {{"Vehicle3", c.value}}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(garage(run.last())["activeObjectIdx"], 3);
    expectView(run.last(), c.owned, "Vehicle3 = " + std::to_string(c.value));
  }
}

TEST(Garage, SteppingShowsOneVehicleWithItsPriceAndStats) {
  const auto table = vehicleTable();
  // The row count from the support code and the table must agree, as other tests here derive the
  // last vehicle from that count alone.
  ASSERT_EQ(table.size(), static_cast<size_t>(vehicleRows()));
  GameRun run = runGame("frames 1\n" + steps(1) + "dump\n", inScene("Garage"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto& d = run.dumps[0];
  const auto& list = vs(d, "vehicleList");
  ASSERT_EQ(list.size(), table.size());
  // Checks the whole list and not just entry 1, so a previous vehicle left showing after the step
  // fails as well.
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(activeSelf(list[i]), i == 1) << "vehicle " << i;
  EXPECT_EQ(vs(d, "priceText")["text"], std::to_string(table[1]["price"].get<int>()));
  // The table's stat is used directly as the bar's fill, without scaling; the tolerance only
  // absorbs rounding.
  for (const char* stat : {"speed", "acceleration", "handling", "grip"})
    EXPECT_NEAR(vs(d, stat)["fill"].get<double>(), table[1]["stats"][stat].get<double>(), 1e-6) << stat;
}

TEST(Garage, StepButtonsHideAtTheEnds) {
  const int last = vehicleRows() - 1;
  // Four dumps: at vehicle 0, one before the end, at the end, and after one step too many. With 10
  // rows, last is 9: steps(8) reaches vehicle 8, steps(1) reaches 9. The final step calls RightFun
  // directly because the right button is hidden by then.
  GameRun run = runGame("frames 1\ndump\n" + steps(last - 1) + "dump\n" + steps(1) + "dump\ncall VehicleSelection.RightFun\nframes 1\ndump\n",
                        inScene("Garage"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(visible(vs(run.dumps[0], "leftButton")));
  EXPECT_TRUE(visible(vs(run.dumps[0], "rightButton")));
  EXPECT_TRUE(visible(vs(run.dumps[1], "leftButton")));
  EXPECT_TRUE(visible(vs(run.dumps[1], "rightButton")));
  EXPECT_EQ(garage(run.dumps[2])["activeObjectIdx"], last);
  EXPECT_TRUE(visible(vs(run.dumps[2], "leftButton")));
  EXPECT_FALSE(visible(vs(run.dumps[2], "rightButton")));
  // A step past the end from elsewhere than the hidden button is refused.
  EXPECT_EQ(garage(run.dumps[3])["activeObjectIdx"], last);
  // The index alone could stay right while the model was switched off, so the last vehicle must
  // also still be showing.
  EXPECT_TRUE(activeSelf(vs(run.dumps[3], "vehicleList")[static_cast<size_t>(last)]));
}

// The boundary of the cash check: a total equal to the price is enough and leaves 0.
// ShortCashShowsTheNoticeForTwoSeconds covers one unit less.
TEST(Garage, BuyingWithExactlyThePrice) {
  const int price = vehicleTable()[2]["price"].get<int>();
  // No frame runs between the Yes press and the first dump, so that dump catches the store already
  // changed while the view is still the locked one. Adding a frame there would break the
  // expectation on the first dump.
  GameRun run = runGame("frames 1\n" + steps(2) + "press Canvas/Action/Buy\npress Canvas/Confirm/Card/Yes\ndump\nframes 1\ndump\n",
                        inScene("Garage", {{"TotalEarning", price}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(storeValue(run.dumps[0], "TotalEarning"), 0);
  EXPECT_EQ(storeValue(run.dumps[0], "Vehicle2"), 1);
  expectView(run.dumps[0], false, "same frame: the view follows in the next one");
  expectView(run.dumps[1], true, "next frame");
  EXPECT_EQ(vs(run.dumps[1], "totalEarningTxt")["text"], "0");
  EXPECT_TRUE(run.logged("Active Object Index 2"));
}

TEST(Garage, ShortCashShowsTheNoticeForTwoSeconds) {
  const int price = vehicleTable()[2]["price"].get<int>();
  // The waits bracket the two seconds: the notice is still up at 1.9 s and gone at 2.1 s. Moving
  // either wait across 2 s breaks the test.
  GameRun run = runGame("frames 1\n" + steps(2) + "press Canvas/Action/Buy\ndump\nseconds 1.9\ndump\nseconds 0.2\ndump\n",
                        inScene("Garage", {{"TotalEarning", price - 1}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(visible(vs(run.dumps[0], "insuficientCash")));
  EXPECT_TRUE(visible(vs(run.dumps[1], "insuficientCash")));
  EXPECT_FALSE(visible(vs(run.dumps[2], "insuficientCash")));
  // The store is compared in all three dumps, so neither the refusal nor the closing of the notice
  // may take cash or hand over the vehicle.
  for (auto& d : run.dumps) {
    EXPECT_EQ(storeValue(d, "TotalEarning"), price - 1);
    EXPECT_EQ(storeValue(d, "Vehicle2"), 0);
  }
}

// Buy is called directly, since the owned vehicle 0 shows the play button in place of the buy
// button.
TEST(Garage, BuyRefusesVehicleZeroAndNegativeCash) {
  // Vehicle 0 has no buy branch; a negative total (from outside the game) buys nothing.
  GameRun run = runGame("frames 1\ncall VehicleSelection.Buy\ndump\n" + steps(1) + "call VehicleSelection.Buy\ndump\n",
                        inScene("Garage", {{"TotalEarning", -100}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(visible(vs(run.dumps[0], "insuficientCash")));
  EXPECT_EQ(storeValue(run.dumps[1], "Vehicle1"), 0);
  EXPECT_EQ(storeValue(run.dumps[1], "TotalEarning"), -100);
}

// 50 against a total of 50 is enough and shows nothing; 51 raises the notice. The 3 s wait is
// longer than the two seconds after which the notice of a refused purchase closes, so a notice
// still up shows that this call starts no such timer.
TEST(Garage, IsEnoughCashShowsTheNoticeWithoutClosingIt) {
  GameRun run = runGame("frames 1\ncall VehicleSelection.IsEnoughCash 50\ndump\ncall VehicleSelection.IsEnoughCash 51\nseconds 3\ndump\n",
                        inScene("Garage", {{"TotalEarning", 50}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(visible(vs(run.dumps[0], "insuficientCash")));
  EXPECT_TRUE(visible(vs(run.dumps[1], "insuficientCash")));
}

TEST(Garage, PlayHandsTheVehicleOverAndLoadsLevelSelection) {
  // Vehicle 7 is stored as owned so that the play button is there to press after seven steps.
  GameRun run = runGame("frames 1\n" + steps(7) + "press Canvas/Action/Play\nframes 1\ndump\n", inScene("Garage", {{"Vehicle7", 1}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.last()["scene"], "LevelSelection");
  // The choice is written under two keys, and both must carry the same index. "Vehicle" without a
  // number is the chosen vehicle, while "Vehicle7" is the ownership entry.
  EXPECT_EQ(storeValue(run.last(), "Vehicle"), 7);
  EXPECT_EQ(storeValue(run.last(), "SelectedVehicleIndex"), 7);
}

TEST(Garage, CashLabelFollowsTheStoreWithinAFrame) {
  // The total is changed in the store behind the garage's back, so the label can only be right if
  // the garage reads the store again while it is open.
  GameRun run = runGame("frames 1\nset TotalEarning 777\nframes 1\ndump\n", inScene("Garage"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(vs(run.last(), "totalEarningTxt")["text"], "777");
}

TEST(Garage, VideoOfferRaisesTheSelectorUntilTheGarageIsEnteredAgain) {
  // Started past the first scene there is no ad service: no video shows and the selector stays up.
  GameRun run = runGame(
      "frames 1\npress Canvas/Top/FreeCash\ndump\npress Canvas/Video/Card/Watch\nframes 1\ndump\n"
      "press Canvas/Video/Card/Close\ndump\npress Canvas/Top/Back\nframes 1\ncall MainMenu.Play\nframes 1\ndump\n",
      inScene("Garage"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(visible(vs(run.dumps[0], "watchVideoPanel")));
  // Read one frame after Watch. The flag is a static, so it outlives the scene's objects and needs
  // the reset that the last dump checks.
  EXPECT_EQ(run.dumps[1]["statics"]["VehicleSelection.showrewardedvideobool"], true);
  EXPECT_FALSE(visible(vs(run.dumps[2], "watchVideoPanel")));
  EXPECT_EQ(run.dumps[3]["scene"], "Garage");
  EXPECT_EQ(run.dumps[3]["statics"]["VehicleSelection.showrewardedvideobool"], false);
}

TEST(Garage, BackLeadsToTheMainMenu) {
  GameRun run = runGame("frames 1\npress Canvas/Top/Back\nframes 1\ndump\n", inScene("Garage"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.last()["scene"], "MainMenu");
}

TEST(Garage, ScenePricesAndStatsComeFromTheVehicleTable) {
  const auto table = vehicleTable();
  GameRun run = runGame("frames 1\ndump\n", inScene("Garage"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto g = garage(run.last());
  // The sizes are asserted first because the loop indexes both lists by the table's rows.
  ASSERT_EQ(g["prices"].size(), table.size());
  ASSERT_EQ(g["vehicleInfo_List"].size(), table.size());
  EXPECT_EQ(g["prices"][0], 0) << "vehicle 0 is free";
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(g["prices"][i], table[i]["price"]) << i;
    for (const char* stat : {"speed", "acceleration", "handling", "grip"})
      EXPECT_NEAR(g["vehicleInfo_List"][i][stat].get<double>(), table[i]["stats"][stat].get<double>(), 1e-6) << i << stat;
  }
}

// The garage's link out: a button bound to adsbtnClicked with a key of the shared table opens
// that app's store page; it sits clear of the stat panel and the buy and play buttons in both
// screen shapes.
TEST(Garage, PromotionButtonOpensItsStorePageClearOfTheStatsAndTheBuyButton) {
  GameRun run = runGame("frames 1\npress Canvas/Top/Promo_towtruck\nframes 1\ndump\n", inScene("Garage"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Compared as a whole list: a second page opened by the same press would fail too.
  EXPECT_EQ(opened(run), std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.bluesirenstudio.towtruckrescue"});

  // The second half needs rectangles rather than a game run, so it loads the scene into an engine
  // in this process and lays it out itself.
  patrol::Engine engine;
  patrol::SceneLoader loader(PATROL_CONTENT_DIR);
  engine.setScene(loader.load("Garage"));
  // One engine serves both shapes. The size has to be set before the frame, which lets the scene
  // react to the new shape, and the layout is built last, from the result.
  for (auto [w, h] : {std::pair{960, 540}, std::pair{540, 960}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    engine.screenWidth = w;
    engine.screenHeight = h;
    engine.runFrame(1.0 / 60.0);
    engine.findPath("Canvas/Action/Buy")->setActive(true);  // the locked view's button, where it would show
    patrol::UiLayout layout;
    layout.build(engine, w, h);
    auto rect = [&](const char* path) {
      // A path missing from the layout is reported and gives an empty node, so the lookup never
      // indexes the nodes with -1 and the remaining checks still run.
      const int n = layout.find(engine.findPath(path));
      EXPECT_GE(n, 0) << path;
      return n < 0 ? patrol::UiNode{} : layout.nodes()[static_cast<size_t>(n)];
    };
    const patrol::UiNode promo = rect("Canvas/Top/Promo_towtruck");
    EXPECT_GE(std::min(promo.screenSize().x, promo.screenSize().y), 45.f) << "big enough to touch";
    for (const char* other : {"Canvas/Stats", "Canvas/Action/Buy", "Canvas/Action/Play", "Canvas/Top/Back", "Canvas/Top/FreeCash", "Canvas/Info/Name"}) {
      // A gap on a single axis is enough, on either side. If the promotion button ends at x = 150,
      // a neighbour starting at 158 passes; one starting at 157 needs its gap on the y axis.
      const patrol::UiNode o = rect(other);
      // At least 8 px apart on one axis.
      const bool apart = promo.screenMax.x + 8.f <= o.screenMin.x || o.screenMax.x + 8.f <= promo.screenMin.x ||
                         promo.screenMax.y + 8.f <= o.screenMin.y || o.screenMax.y + 8.f <= promo.screenMin.y;
      EXPECT_TRUE(apart) << "the promotion button crowds " << other;
    }
  }
}

// The garage sets the sleep timeout to never; the platform's screen saver goes off there and
// stays off on the screens after it. Before the garage it follows the system setting.
TEST(Garage, NeverSleepReachesThePlatformAndStays) {
  // Has to be set before the run starts, so that the game opens its window with the offscreen
  // driver.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o = inScene("MainMenu");
  o.args = {"--offscreen", "--width", "320", "--height", "180"};
  // The script goes from the main menu to the garage, on to level selection, then back through the
  // garage to the main menu, with a dump at each stop except the second garage visit.
  GameRun run = runGame("frames 2\ndump\ncall MainMenu.Play\nuntil-scene Garage 60\nframes 2\ndump\ncall VehicleSelection.Play\n"
                        "until-scene LevelSelection 60\nframes 2\ndump\ncall LevelSelection.levelbackButton\nuntil-scene Garage 60\n"
                        "call VehicleSelection.Back\nuntil-scene MainMenu 60\nframes 2\ndump\n",
                        o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  // This is the control: without a true here, the three false values below could not be credited
  // to the garage.
  EXPECT_EQ(run.dumps[0]["render"]["screenSaver"], true) << "the main menu leaves it to the system";
  EXPECT_EQ(run.dumps[1]["render"]["screenSaver"], false) << "the garage";
  EXPECT_EQ(run.dumps[2]["render"]["screenSaver"], false) << "level selection, after the garage";
  EXPECT_EQ(run.dumps[3]["render"]["screenSaver"], false) << "back in the main menu";
}
