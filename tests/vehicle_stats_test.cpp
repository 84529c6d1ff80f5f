// The garage stats agree with measured driving: the table's bars follow the figures
// tools/vehicle_tune recorded, the trial vehicles beat the free one, prices follow
// performance, and a fresh measurement of a few vehicles gives the recorded figures.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/VehicleTable.h"
#include "platform/vehicle/VehicleTrials.h"
#include "vehicle_track.h"
#include "support/GameRun.h"

using namespace patrol;
using patrol::test::TrackEngine;

namespace {

// Parsing runs with exceptions off, so malformed JSON comes back as a discarded value instead of
// throwing. The open check is an EXPECT because a fatal ASSERT can only be used in a function
// returning void.
nlohmann::json readJson(const std::string& file) {
  std::ifstream in(file);
  EXPECT_TRUE(in.good()) << file;
  return nlohmann::json::parse(in, nullptr, false);
}

// Turning the stored figures back into a TrialResult lets them go through the same
// statsFromTrial() and score() as a fresh measurement. A missing or wrongly typed field throws.
TrialResult recorded(const nlohmann::json& j) {
  TrialResult r;
  r.index = j["index"].get<int>();
  r.name = j["name"].get<std::string>();
  r.topSpeed = j["topSpeed"].get<float>();
  r.zeroTo100 = j["zeroTo100"].get<float>();
  r.cornering = j["cornering"].get<float>();
  r.braking = j["braking"].get<float>();
  return r;
}

// Parallel lists: entry i of both is taken to be the same vehicle. They are matched by position
// alone, so the results file and the table must keep the same order.
struct Measures {
  std::vector<TrialResult> figures;
  std::vector<VehicleStats> bars;
};

Measures load() {
  Measures m;
  const auto results = readJson(std::string(PATROL_SOURCE_DIR) + "/tools/vehicle_tune_results.json");
  const auto table = readJson(std::string(PATROL_CONTENT_DIR) + "/vehicles.json");
  for (const auto& r : results["vehicles"]) m.figures.push_back(recorded(r));
  for (const auto& v : table["vehicles"]) {
    VehicleStats s;
    s.speed = v["stats"]["speed"].get<float>();
    s.handling = v["stats"]["handling"].get<float>();
    s.acceleration = v["stats"]["acceleration"].get<float>();
    s.grip = v["stats"]["grip"].get<float>();
    m.bars.push_back(s);
  }
  return m;
}

// Larger is better for every figure after this (times and distances negated).
float score(const TrialResult& r, int stat) {
  // The stat numbers are shared with bar() and kStat, and the three must change together. Negating
  // turns 4 s and 5 s to 100 into -4 and -5, so the quicker car scores higher.
  switch (stat) {
    case 0: return r.topSpeed;
    case 1: return r.cornering;
    case 2: return -r.zeroTo100;
    default: return -r.braking;
  }
}
// Handling is paired with the cornering figure and grip with the braking one, as the case numbers
// in score() have it.
float bar(const VehicleStats& s, int stat) {
  switch (stat) {
    case 0: return s.speed;
    case 1: return s.handling;
    case 2: return s.acceleration;
    default: return s.grip;
  }
}
const char* kStat[] = {"speed", "handling", "acceleration", "grip"};

}  // namespace

TEST(VehicleStats, BarsFollowTheRecordedMeasurements) {
  const Measures m = load();
  const size_t rows = static_cast<size_t>(patrol::test::vehicleRows());
  // Both sizes are settled before the loops, which index the two lists with the same i.
  ASSERT_EQ(m.figures.size(), rows) << "measured figures (tools/vehicle_tune) against the rows of the vehicle table";
  ASSERT_EQ(m.bars.size(), rows);
  for (size_t i = 0; i < rows; ++i) {
    const VehicleStats want = statsFromTrial(m.figures[i]);
    // The margin lets a stored 0.50 stand for a computed 0.51 but not for 0.52.
    for (int s = 0; s < 4; ++s) EXPECT_NEAR(bar(m.bars[i], s), bar(want, s), 0.011f) << "vehicle " << i << " " << kStat[s];
  }
  // A longer bar is always a better measured figure.
  for (int s = 0; s < 4; ++s)
    for (size_t i = 0; i < rows; ++i)
      for (size_t j = 0; j < rows; ++j)
        if (bar(m.bars[i], s) > bar(m.bars[j], s)) {
          // Vehicles with equal bars are not compared, and equal figures pass, so only a real
          // reversal fails: a longer bar on the worse figure.
          EXPECT_GE(score(m.figures[i], s), score(m.figures[j], s)) << kStat[s] << ": vehicle " << i << " vs " << j;
        }
}

TEST(VehicleStats, TrialVehiclesBeatTheFreeOneAndPricesFollowPerformance) {
  const Measures m = load();
  // The vehicle numbers below are fixed and reach 14, so the count is checked before they are used
  // as indexes.
  ASSERT_EQ(m.figures.size(), 15u);
  for (int k : {3, 4, 6, 7, 11, 14})
    for (int s = 0; s < 4; ++s)
      EXPECT_GT(score(m.figures[k], s), score(m.figures[0], s)) << "trial vehicle " << k << " " << kStat[s];

  const auto table = readJson(std::string(PATROL_CONTENT_DIR) + "/vehicles.json");
  ASSERT_EQ(table["vehicles"][0]["price"].get<int>(), 0);
  // Price rank against performance rank (mean bar): Spearman's rho well above 0.
  std::vector<std::pair<float, float>> pairs;  // price, mean bar
  // The free vehicle is left out of the ranking, which leaves 14 pairs.
  for (size_t i = 1; i < 15; ++i) {
    const int price = table["vehicles"][i]["price"].get<int>();
    EXPECT_GE(price, 1000) << i;
    EXPECT_LE(price, 40000) << i;
    const VehicleStats& b = m.bars[i];
    pairs.push_back({static_cast<float>(price), (b.speed + b.handling + b.acceleration + b.grip) / 4.f});
  }
  // A rank is the number of strictly smaller values, so ties share the lower rank: prices 1000,
  // 5000, 5000 and 9000 rank 0, 1, 1 and 3.
  auto ranks = [&](bool first) {
    std::vector<float> r(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
      for (size_t j = 0; j < pairs.size(); ++j)
        if ((first ? pairs[j].first : pairs[j].second) < (first ? pairs[i].first : pairs[i].second)) r[i] += 1.f;
    return r;
  };
  const auto rp = ranks(true), rs = ranks(false);
  float d2 = 0.f;
  // Both rank lists keep the order of pairs, so each difference belongs to one vehicle.
  for (size_t i = 0; i < rp.size(); ++i) d2 += (rp[i] - rs[i]) * (rp[i] - rs[i]);
  const float n = static_cast<float>(rp.size());
  // With n = 14 the divisor is 14 * 195 = 2730. Identical orders give d2 = 0 and a rho of 1; a d2
  // of 136 still passes at about 0.701, while 137 fails at about 0.699.
  EXPECT_GT(1.f - 6.f * d2 / (n * (n * n - 1.f)), 0.7f);
}


// Driving again gives the recorded figures: the table was measured with today's tuning.
TEST(VehicleStats, FreshMeasurementsMatchTheRecord) {
  const Measures m = load();
  ASSERT_EQ(m.figures.size(), 15u);
  TrackEngine track;
  // Declared after the track, so it is destroyed first, while the engine still has its physics
  // installed.
  VehicleTrials trials(track.engine);
  ASSERT_TRUE(trials.ready()) << trials.error();
  // A sample from the start, middle and end of the table, driven one after another in the same
  // engine.
  for (int k : {0, 5, 14}) {
    const TrialResult r = trials.measure(k);
    const TrialResult& want = m.figures[static_cast<size_t>(k)];
    // The margins are just over half of 0.1, and for the time to 100 just over half of 0.01: a
    // measured 182.34 agrees with a recorded 182.3, but 182.4 does not.
    EXPECT_NEAR(r.topSpeed, want.topSpeed, 0.051f) << "vehicle " << k << ": run tools/vehicle_tune after changing the tuning";
    EXPECT_NEAR(r.zeroTo100, want.zeroTo100, 0.0051f) << "vehicle " << k;
    EXPECT_NEAR(r.cornering, want.cornering, 0.051f) << "vehicle " << k;
    EXPECT_NEAR(r.braking, want.braking, 0.051f) << "vehicle " << k;
  }
}
