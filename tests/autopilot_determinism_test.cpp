// Same seed, same inputs: same drive. Ten seconds of mode 1 level 1 under the autopilot,
// the vehicle's position sampled every 30 frames, hashed. Two runs must agree, and the hash
// must match the recorded one: a change to physics, vehicles, the autopilot or the course
// that moves the car shows up here. When such a change is intended, run this test, read the
// new hash from its message and record it below.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>

#include "support/GameRun.h"

using namespace patrol::test;

namespace {

constexpr std::uint64_t kRecordedHash = 0x9da7f772cd913f98ull;

GameRun scriptedDrive() {
  std::ostringstream s;
  s << "set LevelsCompletedMode1 0\n"
       "frames 2\n"
       "call LevelSelection.modeSelectionPanel 1\n"
       "call LevelSelection.levelSelected 1\n"
       "until-scene FinalScene 600\n"
       "autopilot on\n";
  for (int i = 0; i < 20; ++i) s << "frames 30\ndump\n";
  GameOptions o;
  o.scene = "LevelSelection";
  o.args = {"--headless", "--seed", "7"};
  return runGame(s.str(), o);
}

// FNV-1a over the printed positions: the dump prints floats in full, so equal text means
// bit-equal values.
std::uint64_t pathHash(const GameRun& run, std::string& trace) {
  std::uint64_t h = 1469598103934665603ull;
  for (const auto& d : run.dumps) {
    const std::string p = d.at("vehicle").at("position").dump();
    trace += p + "\n";
    for (unsigned char c : p) h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

}  // namespace

TEST(AutopilotDeterminism, SameSeedAndInputsGiveTheSamePath) {
  const GameRun a = scriptedDrive(), b = scriptedDrive();
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;
  ASSERT_EQ(a.dumps.size(), 20u);
  std::string ta, tb;
  const std::uint64_t ha = pathHash(a, ta), hb = pathHash(b, tb);
  EXPECT_EQ(ta, tb);
  EXPECT_EQ(ha, hb);
  // The car has really driven: more than 50 m in the ten seconds.
  const auto& p0 = a.dumps.front()["vehicle"]["position"];
  const auto& p1 = a.dumps.back()["vehicle"]["position"];
  const double dx = p1[0].get<double>() - p0[0].get<double>(), dz = p1[2].get<double>() - p0[2].get<double>();
  EXPECT_GT(dx * dx + dz * dz, 50.0 * 50.0);
  if (kRecordedHash != 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(ha));
    EXPECT_EQ(ha, kRecordedHash) << "the scripted drive took another path (hash " << buf << "); if that is intended, record it";
  }
}
