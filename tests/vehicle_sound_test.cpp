// The sound gate: a vehicle's sources exist only while "Sound" reads 0 in "FinalScene"; its
// effect sounds play only under the same gate; engine bounds of 0 silence the engine.
#include <gtest/gtest.h>

#include "vehicle_support.h"

using namespace patrol::test;

namespace {

// Starts one game run with its own data folder, so a setting saved by one case can't leak into the
// next. The "Sound" value is in the store before the game starts. An empty area leaves contentDir
// empty; any other name is assembled into a test content folder first.
GameRun runWithSound(int sound, const std::string& area, const std::string& scene, const std::string& script) {
  GameOptions o;
  o.dataDir = freshDir();
  seedStore(o.dataDir, {{"Sound", sound}});
  o.contentDir = area.empty() ? std::string() : vehicleContent(area);
  o.scene = scene;
  return runGame(script, o);
}

}  // namespace

TEST(VehicleSound, SourcesOnlyWhileSoundIsOnInFinalScene) {
  struct Case {
    const char* what;
    int sound;
    const char* area;  // "" the game's own content
    const char* scene;
    bool sources;
  };
  // The two FinalScene rows differ only in the setting, while the third keeps sound on and leaves
  // that scene. Sources must be missing in both of the last two, so neither half of the gate is
  // enough alone.
  const Case cases[] = {
      {"sound on, FinalScene", 0, "vehicle", "FinalScene", true},
      {"sound off, FinalScene", 1, "vehicle", "FinalScene", false},
      {"sound on, another scene", 0, "", "TestTrack", false},
  };
  for (const Case& c : cases) {
    GameRun run = runWithSound(c.sound, c.area, c.scene, "frames 10\ndump\n");
    ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
    // audioWithClip gives null when no source has the clip, so comparing is_null() with !c.sources
    // checks presence and absence in one line: with sources true, each of the five clips must be
    // found.
    for (const char* clip : {"engine", "gear", "boost", "crunch", "tyre"})
      EXPECT_EQ(audioWithClip(run.last(), clip).is_null(), !c.sources) << c.what << ": clip " << clip;
    // Fields are read only where a source is expected, because get<int>() on a field of a null
    // result would throw instead of failing the check.
    if (c.sources) {
      EXPECT_EQ(audioWithClip(run.last(), "engine")["loop"], true);
      EXPECT_GE(audioWithClip(run.last(), "engine")["playCount"].get<int>(), 1) << "the engine runs from the start";
      EXPECT_FALSE(audioWithClip(run.last(), "siren").is_null()) << "vehicle 1 is a police car";
    }
  }
}

TEST(VehicleSound, RecreatingFollowsTheSettingAndEffectsObeyTheGate) {
  // The order of the steps matters. Setting Sound to 1 alone leaves the existing sources in place,
  // so dump 1 can show them silent; only the RecreateSounds call before dump 2 removes them. The
  // throttle stays held throughout.
  const std::string script =
      "input Vertical 1\nseconds 6\ndump\n"  // 0: gears changed with sound on
      "set Sound 1\nseconds 4\ndump\n"        // 1: more gear changes, gate shut
      "call VehicleController.RecreateSounds\nframes 2\ndump\n"  // 2: sources gone
      "set Sound 0\ncall VehicleController.RecreateSounds\nframes 2\ndump\n";  // 3: back
  GameRun run = runWithSound(0, "vehicle", "FinalScene", script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  const int gears0 = audioWithClip(run.dumps[0], "gear")["playCount"].get<int>();
  EXPECT_GE(gears0, 1) << "the gear change sound plays with sound on";
  // The gear must have risen between the two dumps, otherwise the unchanged play count checked
  // next would prove nothing.
  EXPECT_GE(run.dumps[1]["vehicle"]["gear"].get<int>(), run.dumps[0]["vehicle"]["gear"].get<int>() + 1);
  EXPECT_EQ(audioWithClip(run.dumps[1], "gear")["playCount"].get<int>(), gears0) << "no gear sound with the gate shut";
  EXPECT_EQ(num(audioWithClip(run.dumps[1], "engine")["volume"]), 0.f) << "the engine is silent with the gate shut";
  EXPECT_TRUE(audioWithClip(run.dumps[2], "engine").is_null()) << "re-created with Sound 1: no sources";
  EXPECT_FALSE(audioWithClip(run.dumps[3], "engine").is_null()) << "re-created with Sound 0: sources again";
}

TEST(VehicleSound, EngineToneStaysInItsBounds) {
  struct Case {
    const char* what;
    const char* area;
    float maxVolume;
  };
  const Case cases[] = {
      {"the game's bounds", "vehicle", 0.85f},
      {"all bounds 0", "vehicle_quiet", 0.f},
  };
  for (const Case& c : cases) {
    // The first dump catches the engine before any throttle, the second after five seconds of it.
    // The volume bound is checked on both, the pitch by comparing them.
    GameRun run = runWithSound(0, c.area, "FinalScene", "frames 30\ndump\ninput Vertical 1\nseconds 5\ndump\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto& d : run.dumps) {
      const auto engine = audioWithClip(d, "engine");
      ASSERT_FALSE(engine.is_null()) << c.what;
      EXPECT_LE(num(engine["volume"]), c.maxVolume) << c.what;
      // The upper bound alone would let a negative volume through, so a bound of 0 also demands
      // exactly 0.
      if (c.maxVolume == 0.f) {
        EXPECT_EQ(num(engine["volume"]), 0.f) << c.what << ": silent";
      }
    }
    if (c.maxVolume > 0.f) {
      const float idle = num(audioWithClip(run.dumps[0], "engine")["pitch"]);
      const float driving = num(audioWithClip(run.dumps[1], "engine")["pitch"]);
      // With idle at least 0.75, driving at most 1.75 and driving above idle, both pitches are
      // held inside 0.75 to 1.75.
      EXPECT_GE(idle, 0.75f);
      EXPECT_LE(driving, 1.75f);
      EXPECT_GT(driving, idle) << "pitch rises with engine speed";
      EXPECT_GT(num(audioWithClip(run.dumps[1], "engine")["volume"]), 0.f);
    }
  }
}

TEST(VehicleSound, PoliceSirenTogglesWithH) {
  // Each press is held for one frame and then released. A siren that also toggled on release would
  // be off again by the first dump.
  const std::string script =
      "frames 5\ninput key:h 1\nframes 1\ninput key:h 0\nframes 2\ndump\n"  // on
      "input key:h 1\nframes 1\ninput key:h 0\nframes 2\ndump\n";           // off
  GameRun run = runWithSound(0, "vehicle", "FinalScene", script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 2u);
  EXPECT_TRUE(run.dumps[0]["vehicle"]["siren"].get<bool>());
  EXPECT_EQ(audioWithClip(run.dumps[0], "siren")["playCount"], 1);
  EXPECT_FALSE(run.dumps[1]["vehicle"]["siren"].get<bool>());
  // playCount accumulates over the run, so a total still at 1 means the second press started no
  // sound.
  EXPECT_EQ(audioWithClip(run.dumps[1], "siren")["playCount"], 1) << "switching off plays nothing";
}

TEST(VehicleSound, CrashPlaysTheCrunchAndShakesTheCamera) {
  GameRun run = runWithSound(0, "vehicle_wall", "FinalScene", "input Vertical 1\nseconds 2\ndump\nseconds 3\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 2u);
  // Comparing with 0 also proves that the crunch source already exists before the impact, since a
  // missing one would give null, which isn't equal to 0.
  EXPECT_EQ(audioWithClip(run.dumps[0], "crunch")["playCount"], 0);
  EXPECT_GE(audioWithClip(run.dumps[1], "crunch")["playCount"].get<int>(), 1);
  EXPECT_LT(num(run.dumps[1]["vehicle"]["position"][2]), 60.f) << "the wall stops the car";
  EXPECT_GT(num(run.dumps[1]["chaseCamera"]["shake"]), 0.f);
}
