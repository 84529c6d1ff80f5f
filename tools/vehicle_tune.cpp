// vehicle_tune: drives each vehicle of content/vehicles.json headless on the test track,
// measures top speed, 0-100 km/h, cornering speed on the skidpad and braking distance from
// 100 km/h, writes the garage stat bars back into the table (speed <- top speed,
// acceleration <- 0-100 time, handling <- cornering speed, grip <- braking distance) and the
// figures to tools/vehicle_tune_results.json, and prints the table.
//
//   vehicle_tune [--source DIR] [--only N] [--dry-run]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/VehicleTable.h"
#include "platform/vehicle/VehicleTrials.h"

using namespace patrol;
using ordered = nlohmann::ordered_json;

namespace {

int usage() {
  std::cerr << "usage: vehicle_tune [--source DIR] [--only N] [--dry-run]\n"
               "  --source DIR  the game's source folder (content/ and tools/ inside)\n"
               "  --only N      measure vehicle N only (prints, writes nothing)\n"
               "  --dry-run     measure and print, write nothing\n";
  return 2;
}

bool readOrdered(const std::string& file, ordered& out) {
  std::ifstream in(file);
  if (!in) return false;
  try {
    out = ordered::parse(in);
  } catch (const std::exception& e) {
    std::cerr << file << ": " << e.what() << "\n";
    return false;
  }
  return true;
}

bool writeFile(const std::string& file, const std::string& text) {
  const std::string tmp = file + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), file.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source = PATROL_SOURCE_DIR;
  int only = -1;
  bool dry = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--source" && i + 1 < argc) source = argv[++i];
    else if (a == "--only" && i + 1 < argc) only = std::atoi(argv[++i]);
    else if (a == "--dry-run") dry = true;
    else return usage();
  }
  const std::string content = source + "/content";
  const std::string tableFile = content + "/vehicles.json";
  const std::string resultsFile = source + "/tools/vehicle_tune_results.json";

  Engine engine;
  engine.headless = true;
  engine.contentDir = content;
  engine.log().setEcho(false);
  auto loader = std::make_shared<SceneLoader>(content);
  engine.setSceneFactory([loader](const std::string& n) { return loader->load(n); });
  PhysicsWorld::install(engine);
  try {
    engine.setScene(loader->load("TestTrack"));
  } catch (const std::exception& e) {
    std::cerr << "vehicle_tune: " << e.what() << "\n";
    return 1;
  }
  for (const std::string& line : engine.log().takeNew())
    if (line.find("error") != std::string::npos) std::cerr << line << "\n";
  VehicleTrials trials(engine);
  if (!trials.ready()) {
    std::cerr << "vehicle_tune: " << trials.error() << "\n";
    return 1;
  }

  const VehicleTable& table = VehicleTable::get();
  if (table.empty()) {
    std::cerr << "vehicle_tune: " << tableFile << " has no vehicles\n";
    return 1;
  }
  std::vector<TrialResult> results;
  const auto t0 = std::chrono::steady_clock::now();
  const double game0 = engine.time().time;
  std::printf("%-3s %-20s %9s %8s %10s %9s   %5s %5s %5s %5s\n", "#", "vehicle", "top km/h", "0-100 s", "bend km/h", "brake m",
              "speed", "accel", "hand", "grip");
  for (size_t i = 0; i < table.size(); ++i) {
    if (only >= 0 && static_cast<int>(i) != only) continue;
    TrialResult r = trials.measure(static_cast<int>(i));
    const VehicleStats s = statsFromTrial(r);
    std::printf("%-3zu %-20s %9.1f %8.2f %10.1f %9.1f   %5.2f %5.2f %5.2f %5.2f\n", i, r.name.c_str(), r.topSpeed, r.zeroTo100,
                r.cornering, r.braking, s.speed, s.acceleration, s.handling, s.grip);
    results.push_back(r);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double game = engine.time().time - game0;
  std::printf("\n%.0f s of driving in %.2f s (%.0fx real time)\n", game, wall, game / std::max(wall, 1e-9));

  // Vehicles the game lends for a level run must be clearly better than the free one.
  const int trialsOffered[] = {3, 4, 6, 7, 11, 14};
  if (only < 0 && results.size() > 14) {
    const TrialResult& base = results[0];
    for (int k : trialsOffered) {
      const TrialResult& r = results[static_cast<size_t>(k)];
      if (!(r.topSpeed > base.topSpeed && r.zeroTo100 < base.zeroTo100 && r.cornering > base.cornering && r.braking < base.braking))
        std::printf("warning: trial vehicle %d (%s) is not better than vehicle 0 on every figure\n", k, r.name.c_str());
    }
  }
  if (dry || only >= 0) return 0;

  ordered doc;
  if (!readOrdered(tableFile, doc) || !doc.contains("vehicles") || !doc["vehicles"].is_array()) {
    std::cerr << "vehicle_tune: cannot read " << tableFile << "\n";
    return 1;
  }
  ordered measured = ordered::array();
  for (const TrialResult& r : results) {
    const VehicleStats s = statsFromTrial(r);
    ordered& row = doc["vehicles"][static_cast<size_t>(r.index)];
    row["stats"] = {{"speed", s.speed}, {"handling", s.handling}, {"acceleration", s.acceleration}, {"grip", s.grip}};
    auto rounded = [](float v, double per) { return std::round(static_cast<double>(v) * per) / per; };
    measured.push_back({{"index", r.index},
                        {"name", r.name},
                        {"topSpeed", rounded(r.topSpeed, 10.0)},
                        {"zeroTo100", rounded(r.zeroTo100, 100.0)},
                        {"cornering", rounded(r.cornering, 10.0)},
                        {"braking", rounded(r.braking, 10.0)}});
  }
  ordered out = {{"comment", "Written by tools/vehicle_tune: figures measured on the TestTrack scene (km/h, s, km/h on the 50 m skidpad, m from 100 km/h)."},
                 {"vehicles", measured}};
  if (!writeFile(tableFile, doc.dump(2) + "\n") || !writeFile(resultsFile, out.dump(2) + "\n")) {
    std::cerr << "vehicle_tune: cannot write the results\n";
    return 1;
  }
  std::printf("wrote %s and %s\n", tableFile.c_str(), resultsFile.c_str());
  return 0;
}
