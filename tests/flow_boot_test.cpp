// The first scene hands over to the main menu; the driver's basic contract.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/GameRun.h"

using namespace patrol::test;

TEST(Boot, SplashRoutineLoadsMainMenuAfterFourSeconds) {
  // 4 s of game time at 1/60 s frames: the load is asked for in frame 240 and happens at its end.
  GameRun run = runGame("frames 239\ndump\nframes 1\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 2u);
  EXPECT_EQ(run.dumps[0]["scene"], "Splash");
  EXPECT_EQ(run.dumps[1]["scene"], "MainMenu");
}

TEST(Boot, ScriptErrorsNameTheLineAndExitOne) {
  struct Case {
    const char* script;
    const char* reason;
  };
  const Case cases[] = {
      {"frames 1\nbogus\n", "error: line 2: unknown command 'bogus'"},
      {"frames x\n", "error: line 1: frames needs"},
      {"press Nowhere/Button\n", "error: line 1: no object at path 'Nowhere/Button'"},
      {"call NoSuchType.op\n", "error: line 1: unknown component type 'NoSuchType'"},
      {"until-scene Garage 5\n", "error: line 1: scene 'Garage' not reached in 5 frames"},
      {"set Sound notanumber\n", "error: line 1: set needs"},
      {"static LevelSelection.nothing 3\n", "error: line 1: unknown static"},
  };
  for (const Case& c : cases) {
    GameRun run = runGame(c.script);
    EXPECT_EQ(run.exitCode, 1) << c.script;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.script << "\nstderr: " << run.err;
  }
}

TEST(Boot, InputsFoundByFuzzingRunWithoutCrashing) {
  // Each file under fuzz/regressions once crashed the game; each must now run or fail cleanly.
  for (auto& e : std::filesystem::directory_iterator(std::string(PATROL_SOURCE_DIR) + "/fuzz/regressions")) {
    if (e.path().filename().string().rfind("script-", 0) != 0) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    GameRun run = runGame(ss.str() + "\ndump\n");
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << e.path() << " exit " << run.exitCode << "\n" << run.err;
  }
}

TEST(Boot, StoreKeysThatAreNotUtf8StillDump) {
  GameRun run = runGame("set Bad\xff\xfeKey 3\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 1u);
  EXPECT_FALSE(run.dumps[0].is_discarded());
}
