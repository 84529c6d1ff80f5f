// Buying in the garage: every vehicle the vehicle table has can be bought, each purchase takes
// its price once with one ledger line, however many vehicles the table holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/GameRun.h"

namespace patrol::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

json readJson(const fs::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}
void writeJson(const fs::path& p, const json& j) { std::ofstream(p) << j.dump(2); }

// The game's content with one more vehicle at the end of the table, a copy of the last one
// priced 777: one row, nothing else (the garage and the gameplay scene follow the table).
std::string contentWithAnExtraVehicle() {
  const fs::path src = fs::path(PATROL_SOURCE_DIR) / "content";
  const fs::path dst = fs::path(freshDir("content-extra-vehicle"));
  fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  json table = readJson(dst / "vehicles.json");
  json extra = table["vehicles"].back();
  extra["name"] = "Extra";
  extra["price"] = 777;
  table["vehicles"].push_back(extra);
  writeJson(dst / "vehicles.json", table);
  return dst.string();
}

TEST(StoreBuy, EveryVehicleOfTheTableCanBeBoughtOnceWithOneLedgerLine) {
  struct Case {
    const char* name;
    bool extraVehicle;
  };
  for (const Case c : {Case{"the game's table", false}, Case{"a table with one vehicle more", true}}) {
    SCOPED_TRACE(c.name);
    GameOptions o;
    o.scene = "Garage";
    if (c.extraVehicle) o.contentDir = contentWithAnExtraVehicle();
    const std::string content = o.contentDir.empty() ? std::string(PATROL_SOURCE_DIR) + "/content" : o.contentDir;
    const json table = readJson(fs::path(content) / "vehicles.json");
    const int count = static_cast<int>(table["vehicles"].size());
    ASSERT_GE(count, vehicleRows());
    const int start = 1000000;
    o.dataDir = freshDir("buy-all");
    seedStore(o.dataDir, {{"TotalEarning", start}});
    std::string script = "frames 2\n";
    // Each through the buy button and its confirmation card, as a player buys.
    for (int i = 1; i < count; ++i)
      script += "call VehicleSelection.RightFun\nframes 1\npress Canvas/Action/Buy\nframes 1\npress Canvas/Confirm/Card/Yes\nframes 1\n";
    script += "call VehicleSelection.Buy\nframes 1\ndump\n";  // the last one again: already owned
    const GameRun run = runGame(script, o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json& store = run.last()["store"];
    int cash = start;
    std::vector<std::string> expected;
    for (int i = 1; i < count; ++i) {
      EXPECT_EQ(store.value("Vehicle" + std::to_string(i), 0), 1) << "vehicle " << i << " was not bought";
      const int price = table["vehicles"][static_cast<size_t>(i)]["price"].get<int>();
      cash -= price;
      expected.push_back("TotalEarning -" + std::to_string(price) + " for vehicle " + std::to_string(i) + " -> " +
                         std::to_string(cash));
    }
    EXPECT_EQ(store.value("TotalEarning", 0), cash);
    std::vector<std::string> lines;
    for (const std::string& l : run.logLines())
      if (l.rfind("TotalEarning ", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, expected) << "one line per purchase, none for the second press";
  }
}

}  // namespace
}  // namespace patrol::test
