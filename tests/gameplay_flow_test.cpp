// The gameplay scene with the game's own content: every mode's courses start cleanly.
#include <gtest/gtest.h>

#include "gameplay_fixture.h"
#include "state/Facts.h"

using namespace patrol::test;
using nlohmann::json;

TEST(GameplayFlow, EveryModesCoursesStartWithoutErrors) {
  for (int mode = 1; mode <= patrol::facts::kModes; ++mode) {
    for (int level : {1, patrol::facts::kLevelsPerMode}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(level));
      GameOptions opts;
      opts.contentDir = PATROL_CONTENT_DIR;
      GameRun run = playLevel({mode, level, {}}, "frames 30\ndump\n", opts);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const json& d = run.last();
      EXPECT_EQ(d["gameplay"]["courseRoot"], "Courses/Mode" + std::to_string(mode) + "Level" + std::to_string(level));
      EXPECT_EQ(d["vehicle"]["index"], 0);
      EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
      EXPECT_FALSE(d["statics"]["GamePlayManager.isLevelFailed"].get<bool>());  // standing at the start is safe
      // The controls caption shows only on the courses that teach the controls (the first
      // levels of mode 1, whose "disablecarbtn" zone hides it once under way).
      EXPECT_EQ(manager(d)["gamePlayText"]["visible"], mode == 1 && level == 1);
    }
  }
}
