// Feedback of the drive: a boost lights a flame behind the car and kicks the view for a moment;
// a crash zone hits at once (flash, shake, crunch) while the failure panel keeps its delay.
#include <gtest/gtest.h>

#include <string>

#include "gameplay_fixture.h"

using namespace patrol::test;
using json = nlohmann::json;

namespace {

// Returns a reference into the dump itself, so it is valid only while the GameRun lives; the
// fallback is static so that it outlives the call. The key is tested with contains before it is
// read, because operator[] on a const json does not add a missing key.
const json& first(const json& d, const std::string& type) {
  static const json none = json::object();
  const auto& c = d["components"];
  return c.contains(type) && !c[type].empty() ? c[type][0] : none;
}

// Looks at the first source holding the clip. A result of -1 means no source holds it, which keeps
// that apart from a source that has played 0 times.
int plays(const json& d, const std::string& clip) {
  for (auto& s : d["components"]["AudioSource"])
    if (s.value("clip", json()) == clip) return s["playCount"].get<int>();
  return -1;
}

}  // namespace

TEST(DrivingFeedback, BoostLightsTheFlameAndKicksTheView) {
  // Inputs hold until they are set again, so the throttle stays down to the end. At 1/60 s a frame
  // the dumps fall 1 s into the drive, 0.05 s and 1.05 s into the boost, and 0.5 s after its
  // release.
  const GameRun run = playLevel({1, 1, {}}, "frames 2\ninput Vertical 1\nframes 60\ndump\ninput \"key:left shift\" 1\nframes 3\ndump\n"
                                            "frames 60\ndump\ninput \"key:left shift\" 0\nframes 30\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  const json& before = run.dumps[0];
  const json& start = run.dumps[1];
  const json& held = run.dumps[2];
  const json& after = run.dumps[3];
  EXPECT_FALSE(first(before, "BoostFlame")["lit"].get<bool>());
  EXPECT_TRUE(first(start, "BoostFlame")["lit"].get<bool>());
  EXPECT_TRUE(first(start, "ParticleSystem").is_object());
  const float kickAtStart = start["chaseCamera"]["fovKick"].get<float>();
  EXPECT_GT(kickAtStart, 5.f) << "the view kicks the moment the boost starts";
  EXPECT_LT(held["chaseCamera"]["fovKick"].get<float>(), 0.5f) << "and only for a moment";
  // Unlike the kick, the wider view has to last as long as the boost is held.
  EXPECT_GT(held["chaseCamera"]["fieldOfView"].get<float>(), before["chaseCamera"]["fieldOfView"].get<float>());
  EXPECT_FALSE(first(after, "BoostFlame")["lit"].get<bool>());
}

TEST(DrivingFeedback, ACrashHitsAtOnceAndFailsAfterItsDelay) {
  // The dumps come about 0.02 s, 1.3 s and 1.7 s after the hit, so the last two lie on either side
  // of the 1.5 s delay.
  const GameRun run = playLevel({1, 1, {}}, "frames 2\nzone " + zonePath(1, 1, "Crash1") +
                                                "\nframes 1\ndump\nseconds 1.3\ndump\nseconds 0.4\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 3u);
  const json& hit = run.dumps[0];
  EXPECT_EQ(first(hit, "HitFlash")["flashes"], 1);
  EXPECT_GT(first(hit, "HitFlash")["left"].get<float>(), 0.f);
  EXPECT_GT(hit["chaseCamera"]["shake"].get<float>(), 0.8f) << "the camera lets go of the car and shakes where it is";
  EXPECT_FALSE(hit["chaseCamera"]["following"].get<bool>());
  EXPECT_EQ(plays(hit, "crunch"), 1);
  EXPECT_FALSE(active(hit, "levelFailPanel"));
  EXPECT_FALSE(active(run.dumps[1], "levelFailPanel")) << "the failure keeps its 1.5 s delay";
  // An exact comparison: the time left must stop at zero and not run below it.
  EXPECT_EQ(first(run.dumps[1], "HitFlash")["left"], 0.f) << "the flash is over";
  EXPECT_TRUE(active(run.dumps[2], "levelFailPanel"));
  EXPECT_EQ(plays(run.dumps[2], "crunch"), 1) << "one hit a crash";
}

// The level's reward shows as a toast that counts up to the amount paid, in real time (the
// completion's slow motion does not hold it), then goes.
TEST(DrivingFeedback, TheRewardCountsUpInAToast) {
  const GameRun run = playLevel({1, 1, {}}, "frames 2\ncall GamePlayManager.LevelComplete\nframes 1\ndump\nframes 12\ndump\nframes 60\ndump\nframes 200\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 4u);
  // The stored total equals the reward only if the level starts with no earnings; the log line and
  // the toast's amount must both match it.
  const int paid = key(run.dumps[0], "TotalEarning");
  // The check on the running count needs a whole number strictly between 0 and the sum paid, so a
  // tiny reward would leave it no room.
  ASSERT_GE(paid, 400);
  EXPECT_TRUE(run.logged("TotalEarning +" + std::to_string(paid) + " for completing level 1 of mode 1"));
  const json& toast = first(run.dumps[0], "CashToast");
  EXPECT_EQ(toast["amount"], paid);
  EXPECT_TRUE(toast["toast"]["active"].get<bool>());
  const int counting = first(run.dumps[1], "CashToast")["shownAmount"];
  EXPECT_GT(counting, 0);
  EXPECT_LT(counting, paid) << "counting up";
  EXPECT_EQ(first(run.dumps[2], "CashToast")["shownAmount"], paid);
  EXPECT_FALSE(first(run.dumps[3], "CashToast")["toast"]["active"].get<bool>()) << "gone after a few seconds";
  // Counting up changes the one toast and does not raise another.
  EXPECT_EQ(first(run.dumps[3], "CashToast")["toasts"], 1);
}
