// vehicle_tune: drives each vehicle of content/vehicles.json headless on the test track,
// measures top speed, 0-100 km/h, cornering speed on the skidpad and braking distance from
// 100 km/h, writes the garage stat bars back into the table (speed <- top speed,
// acceleration <- 0-100 time, handling <- cornering speed, grip <- braking distance) and the
// figures to tools/vehicle_tune_results.json, and prints the table. The steering at full
// lock (turning radius, yaw rate and how quickly it builds) at 20, 60 and 100 km/h goes into
// the results too.
//
// --walls drives into the wall lane's straight barrier instead: approach speeds 50, 90 and
// 130 km/h at 5, 15, 30, 45, 60 and 90 degrees and 60 km/h at 45, then a car that stands
// pressed against the barrier at 0 to 90 degrees driving and backing off it, printed as
// Markdown tables (the ones in docs/DRIVING.md) for one vehicle (0 unless --only N), then the
// worst cases of every vehicle. It writes nothing.
//
//   vehicle_tune [--source DIR] [--only N] [--dry-run] [--walls | --case KMH DEGREES | --pressed DEGREES [--reverse]]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/Vehicle.h"
#include "platform/vehicle/VehicleTable.h"
#include "platform/vehicle/VehicleTrials.h"

using namespace patrol;
using ordered = nlohmann::ordered_json;

namespace {

// Returns 2, so main can hand a bad command line straight back as the exit code. The other codes
// are 0 for done, 1 for a scene, table or file that failed, and 3 for barrier cases that were not
// ok.
int usage() {
  std::cerr << "usage: vehicle_tune [--source DIR] [--only N] [--dry-run] [--walls | --case KMH DEGREES | --pressed DEGREES [--reverse]]\n"
               "  --source DIR  the game's source folder (content/ and tools/ inside)\n"
               "  --only N      measure vehicle N only (prints, writes nothing)\n"
               "  --dry-run     measure and print, write nothing\n"
               "  --walls       the barrier table instead (prints, writes nothing)\n"
               "  --case K A    one barrier run at K km/h and A degrees (with --only N: vehicle N)\n"
               "  --pressed A   one run off the barrier from standing against it, nose A degrees into it\n"
               "  --reverse     with --pressed: backing off instead of driving off\n";
  return 2;
}

// The ordered JSON type keeps keys in file order, so a table that is read, changed and dumped
// again does not have its fields reshuffled. A file that cannot be opened returns false without a
// message; a parse error is printed first, and out keeps its old value because the assignment
// comes after the parse.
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

// The text goes to a .tmp file beside the target and is then renamed over it, so a failed write
// leaves the existing file as it was. The temporary file may remain after a failure.
bool writeFile(const std::string& file, const std::string& text) {
  const std::string tmp = file + ".tmp";
  {
    // The inner block closes the stream before the rename, so the file that gets moved is
    // complete.
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) return false;
    out << text;
    // Flushing brings a late write error, such as a full disk, to light here, before the rename
    // can replace the good file.
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), file.c_str()) == 0;
}

constexpr float kSteerSpeeds[] = {20.f, 60.f, 100.f};
constexpr float kWallSpeeds[] = {50.f, 90.f, 130.f};
// wallVerdict and walls look for 15, 45 and 90 by exact comparison. Dropping one of them from this
// list silently drops the limits and summary columns that depend on it.
constexpr float kWallAngles[] = {5.f, 15.f, 30.f, 45.f, 60.f, 90.f};
constexpr float kPressedAngles[] = {0.f, 15.f, 30.f, 45.f, 60.f, 75.f, 90.f};
constexpr float kLeaveWithin = 1.f;  // seconds a car pressed against the barrier may take to leave it

// The barrier runs of one vehicle: the grid of approach speeds and angles, and 45 degrees at
// 60 km/h (the bend's outer barrier taken too fast).
std::vector<std::pair<float, float>> wallCases() {
  // Three speeds times six angles give 18 runs, and the extra one makes 19.
  std::vector<std::pair<float, float>> v;
  for (float k : kWallSpeeds)
    for (float a : kWallAngles) v.emplace_back(k, a);
  v.emplace_back(60.f, 45.f);
  // The order compares speed only, and the stable sort keeps the angles rising within each speed.
  // The 60 km/h run therefore lands between the 50 and 90 km/h groups.
  std::stable_sort(v.begin(), v.end(), [](auto& x, auto& y) { return x.first < y.first; });
  return v;
}

// What a barrier hit should do: a glancing hit at 15 degrees and 90 km/h keeps 70 km/h and
// leaves parallel; at 45 degrees and 60 km/h it keeps 20 km/h and leaves along the barrier;
// head-on is a stop; nothing rolls, climbs or stays stuck.
std::string wallVerdict(const WallResult& w) {
  // Each fault is appended with a leading space and the last line cuts the first one off, so "
  // rolled stuck" becomes "rolled stuck". Callers count a case as failed by comparing the result
  // with "ok", so that word must not change alone.
  std::string bad;
  if (!w.touched) return "missed the barrier";
  if (w.rolled()) bad += " rolled";
  if (w.climbed()) bad += " climbed";
  if (w.stuck()) bad += " stuck";
  // Both conditions must hold: leaving at 72 km/h with the nose 6 degrees off the wall still loses
  // the glance, because 6 is more than 5. The 45 degree limit below judges the direction of travel
  // instead of the nose.
  if (w.angle == 15.f && w.speed == 90.f && (w.exitSpeed < 70.f || std::abs(w.exitHeading) > 5.f)) bad += " lost the glance";
  if (w.angle == 45.f && w.speed == 60.f && (w.exitSpeed < 20.f || std::abs(w.exitTravel) > 10.f)) bad += " pinned";
  if (w.angle == 90.f && !w.stopped()) bad += " not stopped";
  return bad.empty() ? "ok" : bad.substr(1);
}

// A car pressed against the barrier leaves it within a second: driving off at 15 to 75
// degrees, backing off at any angle but parallel. Parallel it is not pinned: it drives along
// the barrier at once, and turning away swings its tail onto it for a moment; straight back
// runs along the barrier.
bool pressedCase(float angle, bool reverse) { return angle > 0.f && (reverse || angle <= 75.f); }
// The tilt test comes first, so a car that rolls is reported even at an angle where leaving is not
// demanded. A negative leftAfter means the car never got away: that gives "stuck", while leaving
// after 1.4 s gives "slow".
std::string pressedVerdict(const PressedResult& p) {
  if (p.maxTilt > 30.f) return "rolled";
  if (!pressedCase(p.angle, p.reverse) || p.left(kLeaveWithin)) return "ok";
  return p.leftAfter < 0.f ? "stuck" : "slow";
}
std::string seconds(const PressedResult& p) {
  if (p.leftAfter < 0.f) return "still there at 3 s";
  char b[64];
  std::snprintf(b, sizeof b, "%.2f s (%.0f km/h)", p.leftAfter, p.speedThen);
  return b;
}

// Prints one vehicle in full, then, unless --only chose a vehicle, one summary row for each
// vehicle in the table. The vehicle shown first is driven again for its summary row, so its
// failures are counted twice; that does no harm, since the exit code only asks whether the total
// is zero.
int walls(VehicleTrials& trials, int only) {
  const VehicleTable& table = VehicleTable::get();
  if (!trials.hasWall()) {
    std::cerr << "vehicle_tune: the test track has no wall lane (TestTrack.wall)\n";
    return 1;
  }
  const auto cases = wallCases();
  int failures = 0;
  const int shown = only >= 0 ? only : 0;
  trials.select(shown);
  std::printf("Vehicle %d (%s): coasting with the wheel straight from the first touch; exit 1 s after it.\n\n", shown,
              table.row(shown).name.c_str());
  std::printf("| approach | angle | exit km/h | kept | nose to wall | travel to wall | tilt max | drives off at | verdict |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
  for (auto [v, a] : cases) {
    const WallResult w = trials.wallRun(v, a);
    const std::string verdict = wallVerdict(w);
    if (verdict != "ok") ++failures;
    // The share kept is exit speed over approach speed: 72 km/h left from 90 prints as 80%. The
    // approach speeds in wallCases are all above zero, so the division holds.
    std::printf("| %.0f km/h | %.0f° | %.1f | %.0f%% | %+.1f° | %+.1f° | %.1f° | %.0f km/h | %s |\n", v, a, w.exitSpeed,
                100.f * w.exitSpeed / v, w.exitHeading, w.exitTravel, w.maxTilt, w.recovered, verdict.c_str());
  }
  std::printf("\nVehicle %d pressed against the barrier, at rest: time until it is 0.05 m off it.\n\n", shown);
  std::printf("| nose into it | throttle, wheel away | verdict | reverse, wheel straight | verdict |\n");
  std::printf("|---:|---|---|---|---|\n");
  for (float a : kPressedAngles) {
    const PressedResult f = trials.pressedRun(a, false), r = trials.pressedRun(a, true);
    const std::string vf = pressedVerdict(f), vr = pressedVerdict(r);
    // Each comparison adds 0 or 1, so one angle can add up to two failures.
    failures += (vf != "ok") + (vr != "ok");
    std::printf("| %.0f° | %s | %s | %s | %s |\n", a, seconds(f).c_str(), pressedCase(a, false) ? vf.c_str() : "(not asked)",
                seconds(r).c_str(), pressedCase(a, true) ? vr.c_str() : "(not asked)");
  }
  if (only >= 0) return failures == 0 ? 0 : 3;
  std::printf("\nEvery vehicle, all %zu barrier runs and %zu pressed runs each:\n\n", cases.size(), 2 * std::size(kPressedAngles));
  std::printf("| # | vehicle | 15° at 90 km/h | nose | 45° at 60 km/h | travel | 90° exit | most tilt | slowest drive-off | "
              "pressed: slowest off, forward 15-75° | in reverse | cases not ok |\n");
  std::printf("|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (size_t i = 0; i < table.size(); ++i) {
    trials.select(static_cast<int>(i));
    // These two are filled by the exact speed and angle matches in the loop below, so they depend
    // on wallCases containing 90 km/h at 15 degrees and 60 km/h at 45.
    WallResult glance, bend;
    // Figures where larger is worse start at 0 and are raised by max. The drive-off speed is worse
    // when smaller, so it starts at a huge value that the first run replaces.
    float headOn = 0.f, tilt = 0.f, slowest = 1e9f, offFwd = 0.f, offRev = 0.f;
    int bad = 0;
    for (auto [v, a] : cases) {
      const WallResult w = trials.wallRun(v, a);
      if (wallVerdict(w) != "ok") ++bad;
      if (v == 90.f && a == 15.f) glance = w;
      if (v == 60.f && a == 45.f) bend = w;
      if (a == 90.f) headOn = std::max(headOn, w.exitSpeed);
      tilt = std::max(tilt, w.maxTilt);
      slowest = std::min(slowest, w.recovered);
    }
    for (float a : kPressedAngles)
      for (bool rev : {false, true}) {
        // Runs that pressedCase does not ask for are left out here, so driving along the wall at 0
        // degrees does not affect the worst times.
        if (!pressedCase(a, rev)) continue;
        const PressedResult p = trials.pressedRun(a, rev);
        if (pressedVerdict(p) != "ok") ++bad;
        // The reference picks the forward or reverse maximum, so one line updates either.
        float& worst = rev ? offRev : offFwd;
        // A car that never leaves has a negative time, which max would treat as the best one. It
        // is replaced by 99, longer than the 3 s a run is reported to last, and secs turns 99 back
        // into "stuck".
        worst = std::max(worst, p.leftAfter < 0.f ? 99.f : p.leftAfter);
        tilt = std::max(tilt, p.maxTilt);
      }
    failures += bad;
    auto secs = [](float t) {
      char b[32];
      // With the "stuck" format the extra argument t is simply ignored, which printf allows.
      std::snprintf(b, sizeof b, t >= 99.f ? "stuck" : "%.2f s", t);
      return std::string(b);
    };
    std::printf("| %zu | %s | %.1f km/h | %+.1f° | %.1f km/h | %+.1f° | ≤ %.1f km/h | %.1f° | %.0f km/h | %s | %s | %d |\n", i,
                table.row(static_cast<int>(i)).name.c_str(), glance.exitSpeed, glance.exitHeading, bend.exitSpeed, bend.exitTravel,
                headOn, tilt, slowest, secs(offFwd).c_str(), secs(offRev).c_str(), bad);
  }
  return failures == 0 ? 0 : 3;
}

}  // namespace

// The order is fixed: options, engine, physics, scene, trials, then the table check, before a mode
// is chosen. The single runs and the barrier tables return early; only the full measurement
// reaches the code that writes files.
int main(int argc, char** argv) {
  std::string source = PATROL_SOURCE_DIR;
  // -1 stands for every vehicle. Single runs turn it into vehicle 0 with max.
  int only = -1;
  bool dry = false, wallTable = false, pressedReverse = false;
  // 0 degrees is a real request, a car parallel to the barrier, so "not asked for" has to be
  // negative.
  float pressedAngle = -1.f;
  float caseSpeed = 0.f, caseAngle = 0.f;
  // An option that needs a value checks that one follows. If it is missing, the test fails and the
  // argument falls through to usage.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--source" && i + 1 < argc) source = argv[++i];
    else if (a == "--only" && i + 1 < argc) only = std::atoi(argv[++i]);
    else if (a == "--dry-run") dry = true;
    else if (a == "--walls") wallTable = true;
    else if (a == "--pressed" && i + 1 < argc) pressedAngle = std::strtof(argv[++i], nullptr);
    else if (a == "--reverse") pressedReverse = true;
    else if (a == "--case" && i + 2 < argc) wallTable = true, caseSpeed = std::strtof(argv[i + 1], nullptr), caseAngle = std::strtof(argv[i + 2], nullptr), i += 2;
    else return usage();
  }
  const std::string content = source + "/content";
  const std::string tableFile = content + "/vehicles.json";
  const std::string resultsFile = source + "/tools/vehicle_tune_results.json";

  Engine engine;
  engine.headless = true;
  engine.contentDir = content;
  engine.log().setEcho(false);
  // The scene factory holds its own shared pointer to the loader, so the loader lives as long as
  // the engine can ask it for a scene.
  auto loader = std::make_shared<SceneLoader>(content);
  engine.setSceneFactory([loader](const std::string& n) { return loader->load(n); });
  PhysicsWorld::install(engine);
  try {
    engine.setScene(loader->load("TestTrack"));
  } catch (const std::exception& e) {
    std::cerr << "vehicle_tune: " << e.what() << "\n";
    return 1;
  }
  // Echo is switched off above, so load errors would go unseen without this loop. They are printed
  // but do not end the program.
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
  // A single run exits with 0 whatever its verdict, unlike the tables, which return 3 on a
  // failure.
  if (wallTable && caseSpeed > 0.f) {
    trials.select(std::max(0, only));
    const WallResult w = trials.wallRun(caseSpeed, caseAngle);
    std::printf("%.0f km/h at %.0f°: exit %.1f km/h, nose %+.1f°, travel %+.1f°, tilt %.1f°, rise %.2f m, drives off at %.0f km/h: %s\n", w.speed,
                w.angle, w.exitSpeed, w.exitHeading, w.exitTravel, w.maxTilt, w.maxRise, w.recovered, wallVerdict(w).c_str());
    return 0;
  }
  if (pressedAngle >= 0.f) {
    trials.select(std::max(0, only));
    const PressedResult p = trials.pressedRun(pressedAngle, pressedReverse);
    std::printf("pressed at %.0f°, %s: %s, tilt %.1f°: %s\n", p.angle, p.reverse ? "reverse" : "throttle and the wheel away",
                seconds(p).c_str(), p.maxTilt, pressedVerdict(p).c_str());
    return 0;
  }
  if (wallTable) return walls(trials, only);

  // results and steering run in parallel: entry k of both is the same vehicle. Its number is
  // results[k].index, not k, because with --only 4 the sole entry is at position 0.
  std::vector<TrialResult> results;
  std::vector<std::vector<SteerResult>> steering;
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
    std::vector<SteerResult> st;
    // steeringRun takes only a speed and drives the vehicle currently selected, so it has to stay
    // in this loop, after measure for the same vehicle.
    for (float v : kSteerSpeeds) st.push_back(trials.steeringRun(v));
    steering.push_back(st);
  }
  // 63% is the usual measure of a time constant: a first-order response reaches 1 - 1/e, about
  // 0.632, of its final value after one.
  std::printf("\nFull lock at a held speed: km/h held, wheel lock, turning radius, steady yaw rate, time to 63%% of it, sideways g, slip\n");
  for (size_t k = 0; k < results.size(); ++k) {
    std::printf("%-3d %-20s", results[k].index, results[k].name.c_str());
    for (const SteerResult& s : steering[k])
      std::printf("  | %3.0f: %5.1f %4.1f° %6.1f m %5.1f°/s %.2f s %.2f g %+5.1f°%s", s.speed, s.held, s.lock, s.radius, s.yawRate, s.response,
                  s.lateralG, s.slip, s.spun ? " SPUN" : "");
    std::printf("\n");
  }
  // The chase camera in those turns, and with its lead switched off (behind the nose only).
  std::printf("\nChase camera in the steady full-lock turns: view to nose / view to travel, degrees (+ into the turn); lead off in brackets\n");
  // A scene without a chase camera gives null here, and the loop condition then skips the whole
  // table.
  ChaseCamera* cam = engine.findObjectOfType<ChaseCamera>();
  for (size_t k = 0; k < results.size() && cam; ++k) {
    std::printf("%-3d %-20s", results[k].index, results[k].name.c_str());
    // The measuring loop ended on its last vehicle, so each one must be selected again before it
    // is driven.
    trials.select(results[k].index);
    // The first figures were taken with these settings on. They are saved, zeroed for a single run
    // and put back, so no later run starts with the lead still off.
    const float blend = cam->velocityBlend, lead = cam->bendLead, follow = cam->followTurn;
    for (const SteerResult& s : steering[k]) {
      cam->velocityBlend = cam->bendLead = cam->followTurn = 0.f;
      const SteerResult off = trials.steeringRun(s.speed);
      cam->velocityBlend = blend;
      cam->bendLead = lead;
      cam->followTurn = follow;
      std::printf("  | %3.0f: %+5.1f° %+5.1f° (%+5.1f° %+5.1f°)", s.speed, s.cameraToNose, s.cameraToTravel, off.cameraToNose, off.cameraToTravel);
    }
    std::printf("\n");
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double game = engine.time().time - game0;
  // The floor on wall time avoids a division by zero. For example, 600 s driven in 3 s prints as
  // 200x.
  std::printf("\n%.0f s of driving in %.2f s (%.0fx real time)\n", game, wall, game / std::max(wall, 1e-9));

  // Vehicles the game lends for a level run must be clearly better than the free one.
  const int trialsOffered[] = {3, 4, 6, 7, 11, 14};
  // 14 is the highest number in the list, so more than 14 results are needed. Requiring the full
  // run also makes a position in results equal to the vehicle number.
  if (only < 0 && results.size() > 14) {
    const TrialResult& base = results[0];
    for (int k : trialsOffered) {
      // Every figure must be strictly better, so a tie also warns. Higher is better for top speed
      // and cornering, lower for the 0-100 time and braking distance.
      const TrialResult& r = results[static_cast<size_t>(k)];
      if (!(r.topSpeed > base.topSpeed && r.zeroTo100 < base.zeroTo100 && r.cornering > base.cornering && r.braking < base.braking))
        std::printf("warning: trial vehicle %d (%s) is not better than vehicle 0 on every figure\n", k, r.name.c_str());
    }
  }
  if (dry || only >= 0) return 0;

  // The table is read again from disk as plain JSON, so fields this tool knows nothing about
  // survive the rewrite.
  ordered doc;
  if (!readOrdered(tableFile, doc) || !doc.contains("vehicles") || !doc["vehicles"].is_array()) {
    std::cerr << "vehicle_tune: cannot read " << tableFile << "\n";
    return 1;
  }
  ordered measured = ordered::array();
  for (size_t k = 0; k < results.size(); ++k) {
    const TrialResult& r = results[k];
    const VehicleStats s = statsFromTrial(r);
    // This is a reference into doc, so setting the stats changes the document that is written
    // later. It relies on vehicle numbers matching positions in the file's array.
    ordered& row = doc["vehicles"][static_cast<size_t>(r.index)];
    row["stats"] = {{"speed", s.speed}, {"handling", s.handling}, {"acceleration", s.acceleration}, {"grip", s.grip}};
    // Scales, rounds and scales back: with per = 10, 183.27 becomes 1832.7, then 1833, then 183.3.
    // Working in double keeps the file from showing float residue such as 183.3000030517578.
    auto rounded = [](float v, double per) { return std::round(static_cast<double>(v) * per) / per; };
    measured.push_back({{"index", r.index},
                        {"name", r.name},
                        {"topSpeed", rounded(r.topSpeed, 10.0)},
                        {"zeroTo100", rounded(r.zeroTo100, 100.0)},
                        {"cornering", rounded(r.cornering, 10.0)},
                        {"braking", rounded(r.braking, 10.0)}});
    ordered st = ordered::array();
    for (const SteerResult& s : steering[k])
      st.push_back({{"speed", s.speed},
                    {"held", rounded(s.held, 10.0)},
                    {"lock", rounded(s.lock, 10.0)},
                    {"radius", rounded(s.radius, 10.0)},
                    {"yawRate", rounded(s.yawRate, 10.0)},
                    {"response", rounded(s.response, 100.0)},
                    {"lateralG", rounded(s.lateralG, 100.0)},
                    {"slip", rounded(s.slip, 10.0)},
                    {"spun", s.spun},
                    {"cameraToNose", rounded(s.cameraToNose, 10.0)},
                    {"cameraToTravel", rounded(s.cameraToTravel, 10.0)}});
    // back() is the entry pushed just above for this vehicle, so nothing may be pushed in between.
    measured.back()["steering"] = st;
  }
  ordered out = {{"comment", "Written by tools/vehicle_tune: figures measured on the TestTrack scene (km/h, s, km/h on the 50 m skidpad, m from 100 km/h). "
                             "steering: full lock held at a held speed (km/h): the speed held, the wheels' lock (degrees), the turn's radius (m), "
                             "its steady yaw rate (degrees/s), the time from the wheel's step to 63% of that yaw rate (s), sideways g, the slip "
                             "between nose and travel (degrees), and the chase camera's view to the nose and to the travel (degrees, + into the turn)."},
                 {"vehicles", measured}};
  // The second write runs only if the first succeeded. If the results file then fails, the table
  // already holds the new stats.
  if (!writeFile(tableFile, doc.dump(2) + "\n") || !writeFile(resultsFile, out.dump(2) + "\n")) {
    std::cerr << "vehicle_tune: cannot write the results\n";
    return 1;
  }
  std::printf("wrote %s and %s\n", tableFile.c_str(), resultsFile.c_str());
  return 0;
}
