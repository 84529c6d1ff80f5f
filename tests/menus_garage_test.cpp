// The garage: stepping through the vehicles, the owned/locked view, buying, choosing a vehicle
// and the video offer, in the real scene fed by the vehicle table.
#include <gtest/gtest.h>

#include <fstream>

#include "menus_support.h"

using namespace patrol::test;
using namespace patrol::test::menus;

namespace {
const nlohmann::json& vs(const nlohmann::json& d, const std::string& f) { return ref(d, "VehicleSelection", f); }
nlohmann::json garage(const nlohmann::json& d) { return component(d, "VehicleSelection"); }

nlohmann::json vehicleTable() {
  std::ifstream in(std::string(PATROL_CONTENT_DIR) + "/vehicles.json");
  return nlohmann::json::parse(in)["vehicles"];
}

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
  EXPECT_EQ(garage(d)["isLocked"], !owned) << what;
}
}  // namespace

TEST(Garage, FreshInstallOwnsVehicleZeroOnly) {
  GameRun run = runGame("frames 1\ndump\n" + steps(1) + "dump\n", inScene("Garage"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(storeValue(run.dumps[0], "Vehicle0"), 1);
  expectView(run.dumps[0], true, "vehicle 0");
  EXPECT_EQ(run.dumps[0]["listenerVolume"], 1.0);
  expectView(run.dumps[1], false, "vehicle 1");
}

TEST(Garage, EnteringWritesVehicleZeroOwnedWhateverTheStoreHeld) {
  GameRun run = runGame("frames 1\ndump\n", inScene("Garage", {{"Vehicle0", 5}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(storeValue(run.last(), "Vehicle0"), 1);
  expectView(run.last(), true, "vehicle 0");
}

TEST(Garage, OnlyAOneMeansOwned) {
  struct Case {
    int value;
    bool owned;
  };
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
  ASSERT_EQ(table.size(), 15u);
  GameRun run = runGame("frames 1\n" + steps(1) + "dump\n", inScene("Garage"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto& d = run.dumps[0];
  const auto& list = vs(d, "vehicleList");
  ASSERT_EQ(list.size(), 15u);
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(activeSelf(list[i]), i == 1) << "vehicle " << i;
  EXPECT_EQ(vs(d, "priceText")["text"], std::to_string(table[1]["price"].get<int>()));
  for (const char* stat : {"speed", "acceleration", "handling", "grip"})
    EXPECT_NEAR(vs(d, stat)["fill"].get<double>(), table[1]["stats"][stat].get<double>(), 1e-6) << stat;
}

TEST(Garage, StepButtonsHideAtTheEnds) {
  GameRun run = runGame("frames 1\ndump\n" + steps(13) + "dump\n" + steps(1) + "dump\ncall VehicleSelection.RightFun\nframes 1\ndump\n",
                        inScene("Garage"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(visible(vs(run.dumps[0], "leftButton")));
  EXPECT_TRUE(visible(vs(run.dumps[0], "rightButton")));
  EXPECT_TRUE(visible(vs(run.dumps[1], "leftButton")));
  EXPECT_TRUE(visible(vs(run.dumps[1], "rightButton")));
  EXPECT_EQ(garage(run.dumps[2])["activeObjectIdx"], 14);
  EXPECT_TRUE(visible(vs(run.dumps[2], "leftButton")));
  EXPECT_FALSE(visible(vs(run.dumps[2], "rightButton")));
  // A step past the end from elsewhere than the hidden button is refused.
  EXPECT_EQ(garage(run.dumps[3])["activeObjectIdx"], 14);
  EXPECT_TRUE(activeSelf(vs(run.dumps[3], "vehicleList")[14]));
}

TEST(Garage, BuyingWithExactlyThePrice) {
  const int price = vehicleTable()[2]["price"].get<int>();
  GameRun run = runGame("frames 1\n" + steps(2) + "press Canvas/Action/Buy\ndump\nframes 1\ndump\n",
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
  GameRun run = runGame("frames 1\n" + steps(2) + "press Canvas/Action/Buy\ndump\nseconds 1.9\ndump\nseconds 0.2\ndump\n",
                        inScene("Garage", {{"TotalEarning", price - 1}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(visible(vs(run.dumps[0], "insuficientCash")));
  EXPECT_TRUE(visible(vs(run.dumps[1], "insuficientCash")));
  EXPECT_FALSE(visible(vs(run.dumps[2], "insuficientCash")));
  for (auto& d : run.dumps) {
    EXPECT_EQ(storeValue(d, "TotalEarning"), price - 1);
    EXPECT_EQ(storeValue(d, "Vehicle2"), 0);
  }
}

TEST(Garage, BuyRefusesVehicleZeroAndNegativeCash) {
  // Vehicle 0 has no buy branch; a negative total (from outside the game) buys nothing.
  GameRun run = runGame("frames 1\ncall VehicleSelection.Buy\ndump\n" + steps(1) + "call VehicleSelection.Buy\ndump\n",
                        inScene("Garage", {{"TotalEarning", -100}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(visible(vs(run.dumps[0], "insuficientCash")));
  EXPECT_EQ(storeValue(run.dumps[1], "Vehicle1"), 0);
  EXPECT_EQ(storeValue(run.dumps[1], "TotalEarning"), -100);
}

TEST(Garage, IsEnoughCashShowsTheNoticeWithoutClosingIt) {
  GameRun run = runGame("frames 1\ncall VehicleSelection.IsEnoughCash 50\ndump\ncall VehicleSelection.IsEnoughCash 51\nseconds 3\ndump\n",
                        inScene("Garage", {{"TotalEarning", 50}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(visible(vs(run.dumps[0], "insuficientCash")));
  EXPECT_TRUE(visible(vs(run.dumps[1], "insuficientCash")));
}

TEST(Garage, PlayHandsTheVehicleOverAndLoadsLevelSelection) {
  GameRun run = runGame("frames 1\n" + steps(7) + "press Canvas/Action/Play\nframes 1\ndump\n", inScene("Garage", {{"Vehicle7", 1}}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.last()["scene"], "LevelSelection");
  EXPECT_EQ(storeValue(run.last(), "Vehicle"), 7);
  EXPECT_EQ(storeValue(run.last(), "SelectedVehicleIndex"), 7);
}

TEST(Garage, CashLabelFollowsTheStoreWithinAFrame) {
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
  ASSERT_EQ(g["prices"].size(), table.size());
  ASSERT_EQ(g["vehicleInfo_List"].size(), table.size());
  EXPECT_EQ(g["prices"][0], 0) << "vehicle 0 is free";
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(g["prices"][i], table[i]["price"]) << i;
    for (const char* stat : {"speed", "acceleration", "handling", "grip"})
      EXPECT_NEAR(g["vehicleInfo_List"][i][stat].get<double>(), table[i]["stats"][stat].get<double>(), 1e-6) << i << stat;
  }
}
