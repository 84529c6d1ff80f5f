// Level start: the course, vehicle and camera of the chosen level, the mode's dressing, the
// sound and music settings, the labels, and the start's guards against bad saved values.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay_fixture.h"
#include "state/Facts.h"

using namespace patrol::test;
using nlohmann::json;

namespace {

void expectNear(const json& v, float x, float y, float z, const std::string& what) {
  ASSERT_TRUE(v.is_array() && v.size() == 3) << what << ": " << v;
  EXPECT_NEAR(v[0].get<float>(), x, 0.05f) << what;
  EXPECT_NEAR(v[1].get<float>(), y, 0.05f) << what;
  EXPECT_NEAR(v[2].get<float>(), z, 0.05f) << what;
}

}  // namespace

TEST(GameplayStart, EachModeActivatesItsLevelAndDressesTheScene) {
  struct Case {
    int mode, level, vehicle;
    const char* sky;
    float light;
    bool rain, snow, environment;
    const char* texture;  // main texture of the tagged objects after the start
    const char* line;
  };
  const Case cases[] = {
      {1, 1, 0, "sky_day", 1.0f, false, false, false, "tex_rock", "when random index is 0 ...show meshrender length....0"},
      {2, 10, 5, "sky_evening", 1.0f, false, false, false, "tex_rock", "when random index is 1 ...show meshrender length....0"},
      // Modes 3 and 4 switch the environment on first, so its tagged object is found too.
      {3, 4, 3, "sky_storm", 0.6f, true, false, true, "tex_mud", "when random index is 2 ...show meshrender length....2"},
      {4, 7, 14, "sky_snow", 0.6f, false, true, true, "tex_snow", "when random index is 2 ...show meshrender length....2"},
      {5, 2, 10, "sky_night", 1.0f, false, false, false, "tex_rock", "when random index is 2 ...show meshrender length....0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
    GameRun run = playLevel({c.mode, c.level, {{"SelectedVehicleIndex", c.vehicle}}}, "frames 2\ndump\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json& d = run.last();
    const std::string course = "Courses/Mode" + std::to_string(c.mode) + "Level" + std::to_string(c.level);
    EXPECT_EQ(d["course"], json({{"mode", c.mode}, {"level", c.level}}));
    EXPECT_EQ(manager(d)["carIndex"], c.vehicle);
    EXPECT_EQ(d["gameplay"]["car"], "Cars/Car" + std::to_string(c.vehicle));
    EXPECT_EQ(d["gameplay"]["courseRoot"], course);
    // Only the chosen course and vehicle are active.
    int activeCourses = 0, activeCars = 0;
    for (int m = 1; m <= patrol::facts::kModes; ++m)
      for (auto& r : manager(d)["mode" + std::to_string(m) + "levels"]) activeCourses += r["active"].get<bool>();
    for (auto& r : manager(d)["_cars"]) activeCars += r["active"].get<bool>();
    EXPECT_EQ(activeCourses, 1);
    EXPECT_EQ(activeCars, 1);
    // The test courses put the start markers at (mode, y, level + 10) and (mode, 3.4, level + 2).
    expectNear(d["gameplay"]["carPosition"], float(c.mode), 0.6f, float(c.level + 10), "vehicle start");
    expectNear(d["gameplay"]["cameraPosition"], float(c.mode), 3.4f, float(c.level + 2), "camera start");
    EXPECT_EQ(d["gameplay"]["skybox"], c.sky);
    EXPECT_FLOAT_EQ(d["gameplay"]["light"].get<float>(), c.light);
    EXPECT_EQ(manager(d)["rainsnownothing"][0]["active"], c.rain);
    EXPECT_EQ(manager(d)["rainsnownothing"][1]["active"], c.snow);
    EXPECT_TRUE(run.logged(c.line)) << c.line;
    EXPECT_TRUE(run.logged("CURRENT LEVEL SELECTED--->>> : " + std::to_string(c.level)));
    EXPECT_EQ(events(run), std::vector<std::string>{"car_" + std::to_string(c.vehicle) + "_selected"});
    // Replacement textures: only the playing course's tagged objects, the environment's included.
    int replaced = 0;
    for (auto& mr : d["components"]["MeshRenderer"])
      if (mr["mainTexture"] == "tex_mud" || mr["mainTexture"] == "tex_snow") {
        ++replaced;
        EXPECT_EQ(mr["mainTexture"], c.texture);
      }
    if (c.environment) {
      EXPECT_EQ(replaced, 2);
      const json& found = manager(d)["mountainsMat"];
      ASSERT_EQ(found.size(), 2u);
      EXPECT_EQ(found[0]["path"], course + "/Environment/Rocks");
      EXPECT_EQ(found[1]["path"], course + "/Ground");
    } else {
      EXPECT_EQ(replaced, 0);
      EXPECT_TRUE(manager(d)["mountainsMat"].empty());
    }
    // The cinematic camera poses of every vehicle point at the playing course's markers.
    for (auto& cf : d["components"]["CompleteFail"]) {
      EXPECT_EQ(cf["cameraPos"]["path"], course + "/CameraCine");
      EXPECT_EQ(cf["cameraPosStart"]["path"], course + "/CameraCineStart");
    }
  }
}

TEST(GameplayStart, SoundAndMusicSettingsApplyToSceneAndVehicle) {
  struct Case {
    int sound, music;
    bool soundOn, musicOn;  // the scene's objects and tick marks after the start
    float maxPitch, maxVolume;  // engine sound bounds of the driven vehicle
  };
  const Case cases[] = {
      {0, 0, true, true, 1.75f, 0.85f},
      {1, 1, false, false, 1.0f, 0.0f},
      // Values the game never writes leave the scene as authored (both on) and the vehicle's
      // bounds as the package made them.
      {7, -3, true, true, 1.75f, 0.85f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Sound " + std::to_string(c.sound) + " Music " + std::to_string(c.music));
    GameRun run = playLevel({1, 1, {{"Sound", c.sound}, {"Music", c.music}}}, "frames 1\ndump\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json& d = run.last();
    EXPECT_EQ(active(d, "soundAudioSource"), c.soundOn);
    EXPECT_EQ(active(d, "soundtick"), c.soundOn);
    EXPECT_EQ(active(d, "musicAudioSource"), c.musicOn);
    EXPECT_EQ(active(d, "musictick"), c.musicOn);
    const json vc = component(d, "VehicleController", 0);
    EXPECT_FLOAT_EQ(vc["maxEnginePitch"].get<float>(), c.maxPitch);
    EXPECT_FLOAT_EQ(vc["maxEngineVolume"].get<float>(), c.maxVolume);
  }
}

TEST(GameplayStart, LabelsFollowLevelAndCashEveryFrame) {
  GameRun run = playLevel({2, 7, {{"TotalEarning", 1234}}},
                          "frames 1\ndump\nset TotalEarning 99\ncall GamePlayManager.Pause\nframes 1\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(manager(run.dumps[0])["currentLevelNumber"]["text"], "Level : 7");
  EXPECT_EQ(manager(run.dumps[0])["totalcoinsonlevelwin"]["text"], "1234");
  // Refreshed even with a panel open and the game slowed.
  EXPECT_EQ(manager(run.dumps[1])["totalcoinsonlevelwin"]["text"], "99");
}

TEST(GameplayStart, SavedValuesOutsideTheScenePlayVehicleZeroAndLevelOne) {
  struct Case {
    int vehicle, level;
    int expectVehicle, expectLevel;
    const char* line;  // "" for none
  };
  const Case cases[] = {
      {99, 3, 0, 3, "SelectedVehicleIndex 99 is not a vehicle"},
      {-1, 3, 0, 3, "SelectedVehicleIndex -1 is not a vehicle"},
      {4, 0, 4, 1, "level 0 of mode 2 does not exist; playing level 1"},
      {4, 11, 4, 1, "level 11 of mode 2 does not exist; playing level 1"},
      {14, 10, 14, 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("vehicle " + std::to_string(c.vehicle) + " level " + std::to_string(c.level));
    GameRun run = playLevel({2, c.level, {{"SelectedVehicleIndex", c.vehicle}}}, "frames 2\ndump\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json& d = run.last();
    EXPECT_EQ(manager(d)["carIndex"], c.expectVehicle);
    EXPECT_EQ(d["course"]["level"], c.expectLevel);
    EXPECT_EQ(d["gameplay"]["car"], "Cars/Car" + std::to_string(c.expectVehicle));
    EXPECT_EQ(d["gameplay"]["courseRoot"], "Courses/Mode2Level" + std::to_string(c.expectLevel));
    if (*c.line) {
      EXPECT_EQ(countLogged(run, c.line), 1);
    }
    EXPECT_EQ(countLogged(run, "does not exist") + countLogged(run, "is not a vehicle"), *c.line ? 1 : 0);
  }
}

TEST(GameplayStart, WithoutAModeNothingIsPlacedOrDressed) {
  GameRun run = playLevel({0, 0, {}}, "frames 2\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json& d = run.last();
  EXPECT_EQ(d["gameplay"]["car"], "Cars/Car0");
  EXPECT_TRUE(d["gameplay"]["courseRoot"].is_null());
  EXPECT_EQ(manager(d)["currentLevel"], 1);  // as the scene authored it
  EXPECT_FALSE(run.logged("show meshrender length"));
  EXPECT_EQ(d["course"]["mode"], 0);
}

TEST(GameplayStart, LevelEnteredThroughNextAfterACompletionIsHeard) {
  // The completion mutes the game; Next does not restore the volume, the next level's start does.
  GameRun run = playLevel({1, 2, {}},
                          "frames 1\ncall GamePlayManager.LevelComplete\ndump\ncall GamePlayManager.Next\n"
                          "frames 230\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.dumps[0]["listenerVolume"], 0.0);
  EXPECT_EQ(run.dumps[1]["scene"], "FinalScene");
  EXPECT_EQ(run.dumps[1]["course"]["level"], 3);
  EXPECT_EQ(run.dumps[1]["listenerVolume"], 1.0);
  EXPECT_EQ(run.dumps[1]["timeScale"], 1.0);
}
