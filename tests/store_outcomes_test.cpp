// One player action or outcome, one commit: the real game is killed at every disk sync of a
// level completion (with its mode bonus and unlock), of a new best time with its ghost and of a
// purchase, and every kill must leave the progress as it was before or as it is after, never a
// mix, and no ghost replayed but that of the best time saved. Also: a purchase charges once,
// and the level recorded is the level played.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "gameplay/GhostCar.h"
#include "gameplay_fixture.h"
#include "menus_support.h"
#include "platform/store/SqliteStore.h"
#include "support/GameRun.h"

using namespace patrol;
using namespace patrol::test;
namespace fs = std::filesystem;
using Values = std::map<std::string, std::int32_t>;

namespace {

// Runs the game headless on a script file, optionally under strace killing it at its Nth call
// of one sync (strace counts each call on its own: the store's are fdatasync, a replaced file's
// fsync). Returns the wait status of the process (strace passes the game's end on).
pid_t startGame(const std::string& dataDir, const std::string& contentDir, const std::string& scene, const std::string& script,
                int killAtSync, const char* sync = "fdatasync") {
  std::vector<std::string> args;
  if (killAtSync > 0)
    args = {"strace",
            "-f",
            "-qq",
            "-o",
            "/dev/null",
            "-e",
            std::string("trace=") + sync,
            "-e",
            std::string("inject=") + sync + ":signal=SIGKILL:when=" + std::to_string(killAtSync)};
  args.insert(args.end(), {PATROL_EXE, "--headless", "--seed", "7", "--data-dir", dataDir, "--content-dir", contentDir, "--scene",
                           scene, "--script", script});
  pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

bool killed(int status) {
  return (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL);
}

// strace present and allowed to trace here (a container may forbid ptrace).
bool canTrace() {
  pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("strace", "strace", "-qq", "-o", "/dev/null", "-e", "trace=fdatasync", "true", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Values storeOf(const std::string& dir) {
  SqliteStore s(dir, nullptr);
  return s.all();
}

std::string show(const Values& v) {
  std::string s;
  for (auto& [k, x] : v) s += k + "=" + std::to_string(x) + " ";
  return s;
}

struct KillReport {
  int kills = 0, before = 0, after = 0;
  std::vector<std::string> mixed;
  std::vector<std::string> dirs;  // every killed run's data folder
};

// Kills the run at each sync call, fdatasync 1, 2, ... and then fsync 1, 2, ..., until a run
// ends on its own; every kill's store must be the one before or the one after. Runs a few at a
// time to keep the wall time small.
KillReport killAtEverySync(const Values& seed, const std::string& contentDir, const std::string& scene, const std::string& script,
                           const Values& before, const Values& after,
                           const std::function<void(const std::string&)>& prepare = {}) {
  KillReport r;
  const std::string base = freshDir("kill-base");
  const std::string scriptFile = base + "/script.txt";
  std::ofstream(scriptFile) << script;
  for (const char* sync : {"fdatasync", "fsync"}) {
    bool ended = false;
    for (int first = 1; !ended && first < 200; first += 6) {
      std::vector<std::pair<pid_t, std::string>> runs;
      for (int n = first; n < first + 6; ++n) {
        const std::string dir = freshDir(std::string("kill-at-") + sync + "-" + std::to_string(n));
        std::vector<std::pair<std::string, int>> kv(seed.begin(), seed.end());
        seedStore(dir, kv);
        if (prepare) prepare(dir);
        runs.push_back({startGame(dir, contentDir, scene, scriptFile, n, sync), dir});
      }
      for (auto& [pid, dir] : runs) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (!killed(status)) {
          ended = true;
          continue;
        }
        ++r.kills;
        r.dirs.push_back(dir);
        const Values v = storeOf(dir);
        if (v == before)
          ++r.before;
        else if (v == after)
          ++r.after;
        else
          r.mixed.push_back(dir + ": " + show(v));
      }
    }
  }
  return r;
}

}  // namespace

TEST(StoreOutcomes, AKillAtAnySyncOfALevelCompletionOrAPurchaseLeavesAWholeOutcome) {
  if (!canTrace()) GTEST_SKIP() << "strace is missing or may not trace here";
  struct Case {
    const char* what;
    std::string contentDir, scene, script;
    Values seed, after;  // after: the keys the outcome changes
  };
  // The level cash of seed 7 (400 to 499), read from a run that is not killed.
  const std::string levelScript =
      "static LevelSelection.modeValue 1\nstatic LevelSelection.mode1lvlno 10\nframes 1\n"
      "call GamePlayManager.LevelComplete\nframes 1\nquit\n";
  const std::string buyScript = "frames 1\npress Canvas/Right\nframes 1\npress Canvas/Action/Buy\npress Canvas/Confirm/Card/Yes\nframes 1\nquit\n";
  const Values levelSeed = {{"LevelsCompletedMode1", 9}, {"TotalEarning", 1000}};
  const Values buySeed = {{"TotalEarning", 5000}, {"Vehicle0", 1}};
  Case cases[] = {
      {"level 10 of mode 1 with its bonus and unlock", gameplayContent(), "FinalScene", levelScript, levelSeed, {}},
      {"buying vehicle 1", PATROL_CONTENT_DIR, "Garage", buyScript, buySeed, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = freshDir("whole");
    seedStore(dir, std::vector<std::pair<std::string, int>>(c.seed.begin(), c.seed.end()));
    const std::string scriptFile = freshDir("script") + "/script.txt";
    std::ofstream(scriptFile) << c.script;
    int status = 0;
    waitpid(startGame(dir, c.contentDir, c.scene, scriptFile, 0), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    c.after = storeOf(dir);
    ASSERT_NE(c.after, c.seed);
  }
  // What the outcomes are, so that the test cannot pass on a run that did nothing.
  EXPECT_EQ(cases[0].after.at("LevelsCompletedMode1"), 10);
  EXPECT_EQ(cases[0].after.at("Unlockmode2"), 1);
  EXPECT_EQ(cases[0].after.at("CashRewarded1"), 1);
  EXPECT_GE(cases[0].after.at("TotalEarning"), 1000 + 3000 + 400);
  EXPECT_LE(cases[0].after.at("TotalEarning"), 1000 + 3000 + 499);
  EXPECT_EQ(cases[1].after.at("TotalEarning"), 3000);
  EXPECT_EQ(cases[1].after.at("Vehicle1"), 1);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const KillReport r = killAtEverySync(c.seed, c.contentDir, c.scene, c.script, c.seed, c.after);
    EXPECT_TRUE(r.mixed.empty()) << r.mixed.size() << " of " << r.kills << " kills left a mix, e.g. " << r.mixed.front();
    // Kills on both sides of the outcome's commit: the commit itself was among the points tried.
    EXPECT_GT(r.before, 0);
    EXPECT_GT(r.after, 0);
    std::printf("[ kills    ] %s: %d kills, %d before, %d after, %zu mixed\n", c.what, r.kills, r.before, r.after,
                r.mixed.size());
  }
}

TEST(StoreOutcomes, AKillAtAnySyncOfANewBestTimeNeverLeavesTheGhostOfAnotherRunReplayed) {
  if (!canTrace()) GTEST_SKIP() << "strace is missing or may not trace here";
  // Level 2 of mode 1 holds a slow best time and that run's ghost; the run drives off for 40
  // frames and completes the level: a new best time, and its ghost takes the old one's place.
  constexpr std::int32_t kOldBest = 599000;
  GhostRun old;
  old.mode = 1;
  old.level = 2;
  old.timeMs = kOldBest;
  old.positions = {Vec3(0.f), Vec3(0.f, 0.f, 1.f)};
  old.rotations = {Quat(1.f, 0.f, 0.f, 0.f), Quat(1.f, 0.f, 0.f, 0.f)};
  const std::string oldGhost = ghostfile::encode(old);
  auto plantOldGhost = [&](const std::string& dir) { std::ofstream(ghostfile::path(dir, 1, 2), std::ios::binary) << oldGhost; };
  const std::string bestKey = "BestTimeMsMode1Level2";
  const Values seed = {{bestKey, kOldBest}, {"LevelsCompletedMode1", 5}, {"TotalEarning", 1000}};
  const std::string script =
      "static LevelSelection.modeValue 1\nstatic LevelSelection.mode1lvlno 2\ninput key:w 1\nframes 40\n"
      "call GamePlayManager.LevelComplete\nframes 2\nquit\n";
  const std::string scriptFile = freshDir("script") + "/script.txt";
  std::ofstream(scriptFile) << script;
  auto readGhost = [](const std::string& dir, GhostRun& g, std::string& why) {
    std::ifstream f(ghostfile::path(dir, 1, 2), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(f), {}};
    return ghostfile::decode(bytes, 1, 2, g, why);
  };

  // The run not killed: the new best time on disk, and its own ghost.
  const std::string whole = freshDir("whole");
  seedStore(whole, std::vector<std::pair<std::string, int>>(seed.begin(), seed.end()));
  plantOldGhost(whole);
  int status = 0;
  waitpid(startGame(whole, gameplayContent(), "FinalScene", scriptFile, 0), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const Values after = storeOf(whole);
  ASSERT_LT(after.at(bestKey), kOldBest);
  GhostRun g;
  std::string why;
  ASSERT_TRUE(readGhost(whole, g, why)) << why;
  EXPECT_EQ(g.timeMs, after.at(bestKey));

  const KillReport r = killAtEverySync(seed, gameplayContent(), "FinalScene", script, seed, after, plantOldGhost);
  EXPECT_TRUE(r.mixed.empty()) << r.mixed.size() << " of " << r.kills << " kills left a mix, e.g. " << r.mixed.front();
  EXPECT_GT(r.before, 0);
  EXPECT_GT(r.after, 0);
  // Each kill leaves a whole ghost, the old one or the new; one whose time is not the best time
  // on disk (the run died between the two commits) must not be replayed.
  std::vector<std::string> stale, leftTemporary, broken;
  int matching = 0;
  for (const std::string& dir : r.dirs) {
    if (fs::exists(ghostfile::path(dir, 1, 2) + ".tmp")) leftTemporary.push_back(dir);
    if (!readGhost(dir, g, why)) {
      broken.push_back(dir + ": " + why);
      continue;
    }
    if (g.timeMs == storeOf(dir).at(bestKey))
      ++matching;
    else
      stale.push_back(dir);
  }
  EXPECT_TRUE(broken.empty()) << broken.front();
  for (const std::string& dir : stale) {
    GameOptions o;
    o.dataDir = dir;
    o.keepData = true;
    GameRun run = playLevel({1, 2, {}}, "frames 2\ndump\n", o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.last()["ghost"]["replay"].is_null()) << dir << ": the ghost of another run is replayed";
    EXPECT_TRUE(run.logged("is not the best time saved")) << dir;
  }
  // A kill at the ghost's own sync was among them, and its temporary goes at the next start.
  ASSERT_FALSE(leftTemporary.empty()) << "no kill at the ghost's sync";
  {
    GameOptions o;
    o.dataDir = leftTemporary.front();
    o.keepData = true;
    GameRun run = playLevel({1, 2, {}}, "frames 1\n", o);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(ghostfile::path(leftTemporary.front(), 1, 2) + ".tmp"));
  }
  std::printf(
      "[ kills    ] a new best time with its ghost: %d kills, %d before, %d after, %zu mixed; ghosts: %d of the best time, "
      "%zu of an earlier one (not replayed), %zu temporaries left\n",
      r.kills, r.before, r.after, r.mixed.size(), matching, stale.size(), leftTemporary.size());
}

TEST(StoreOutcomes, APurchaseChargesOnce) {
  using namespace patrol::test::menus;
  // Two presses in one frame on the purchase's CONFIRM (a double-click as two finger taps), then
  // Buy of the vehicle now owned, called directly: the price is taken once and the second Buy
  // does nothing at all.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  GameOptions o = inScene("Garage", {{"TotalEarning", 5000}});
  o.args = {"--offscreen", "--width", "640", "--height", "360"};
  GameRun where = runGame("frames 2\npress Canvas/Right\nframes 2\npress Canvas/Action/Buy\nframes 20\ndump\n", o);
  ASSERT_EQ(where.exitCode, 0) << where.err;
  float x = -1, y = -1;
  for (auto& b : where.last()["render"]["buttons"])
    if (b["path"] == "Canvas/Confirm/Card/Yes") {
      x = b["rect"][0].get<float>() + b["rect"][2].get<float>() / 2;
      y = b["rect"][1].get<float>() + b["rect"][3].get<float>() / 2;
    }
  ASSERT_GE(x, 0) << "no CONFIRM button on screen: " << where.last()["render"]["buttons"].dump();
  const std::string at = std::to_string(x) + " " + std::to_string(y);
  o.dataDir = freshDir();
  seedStore(o.dataDir, {{"TotalEarning", 5000}});
  GameRun run = runGame(
      "frames 2\npress Canvas/Right\nframes 2\npress Canvas/Action/Buy\nframes 20\n"
      "inject finger down 1 " +
          at + "\ninject finger down 2 " + at +
          "\nframes 1\n"
          "inject finger up 1 " +
          at + "\ninject finger up 2 " + at +
          "\nframes 1\ndump\n"
          "call VehicleSelection.Buy\nframes 1\ndump\n",
      o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const int price = 2000;
  EXPECT_EQ(storeValue(run.dumps[0], "TotalEarning"), 5000 - price);
  EXPECT_EQ(storeValue(run.dumps[0], "Vehicle1"), 1);
  EXPECT_EQ(storeValue(run.dumps[1], "TotalEarning"), 5000 - price);
  int lines = 0;
  for (auto& l : run.logLines()) lines += l.find("TotalEarning -") == 0 ? 1 : 0;
  EXPECT_EQ(lines, 1);
  EXPECT_FALSE(visible(ref(run.dumps[1], "VehicleSelection", "insuficientCash"))) << "an owned vehicle is not a refused sale";
}

TEST(StoreOutcomes, TheLevelRecordedIsTheLevelPlayedAndNextSaturates) {
  // Level number 11 of mode 1 is played as level 1 and recorded as level 1 (11 would block the
  // mode's unlock for good); Next at the 32-bit limit stays at the limit.
  GameRun run = playLevel({1, 11, {}}, "frames 1\ncall GamePlayManager.LevelComplete\nframes 1\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(key(run.last(), "LevelsCompletedMode1"), 1);
  GameRun next = playLevel({1, INT_MAX, {}}, "frames 1\ncall GamePlayManager.LevelComplete\ncall GamePlayManager.Next\ndump\n");
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.last()["statics"]["LevelSelection.mode1lvlno"], INT_MAX);
  EXPECT_EQ(key(next.last(), "LevelsCompletedMode1"), 1);
}
