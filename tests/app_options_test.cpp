// Numbers and names a person types: command-line options and script commands that cannot be
// meant as written are refused with a message and a non-zero exit, never run for ever or
// read as some other number.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/GameRun.h"

using namespace patrol::test;

namespace {

// Carries the exit code and the merged output of one run of the real executable, started through a
// shell by runWithOptions. The option tests check both, since a refusal needs a non-zero code and
// a message naming the value; the script tests use runGame and its error text instead. If the
// shell cannot be started the code stays -1 and the output empty, so the message check still
// fails.
struct Exit {
  int code = -1;
  std::string output;
};

// The game with these options and nothing on standard input, killed after 20 s (a run that
// would go on for ever shows as exit 124).
Exit runWithOptions(const std::string& options) {
  const std::string data = freshDir("options");
  // The options go into the shell line as they are, so a case has to bring its own quotes, as the
  // empty script name '' does. Standard error is joined to the pipe because messages are looked up
  // in the one output string.
  const std::string cmd = "timeout -k 2 20 '" PATROL_EXE "' --headless --data-dir '" + data + "' --content-dir '" PATROL_CONTENT_DIR "' " +
                          options + " </dev/null 2>&1";
  Exit out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.output.append(buf, n);
  // pclose gives a wait status, not an exit code. A run ended by a signal is reported the way a
  // shell does it: signal 9 becomes 137.
  const int status = pclose(p);
  out.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return out;
}

}  // namespace

TEST(Options, CountsSeedsAndScriptsThatCannotBeMeantAreRefused) {
  const std::string folder = freshDir("a-folder");
  struct Case {
    std::string options;
    const char* says;
  };
  // Several values would turn into valid ones if they wrapped at 64 bits: 18446744073709551617 is
  // 2^64 + 1 and would become 1 event, 18446744073709551616 would become seed 0, and -1 would
  // become the largest seed.
  const Case cases[] = {
      {"--monkey 0", "--monkey: '0' is not a number of events"},
      {"--monkey -5", "--monkey: '-5' is not a number of events"},
      {"--monkey 18446744073709551617", "is not a number of events: expected a whole number from 1 to 9223372036854775807"},
      {"--monkey 0x10", "--monkey: '0x10'"},
      {"--script ''", "--script: needs a script file, or - for standard input"},
      {"--script '" + folder + "'", "is a folder, not a script file"},
      {"--seed -1", "--seed: '-1' is not a seed: expected a whole number from 0 to 18446744073709551615"},
      {"--seed 18446744073709551616", "--seed: '18446744073709551616' is not a seed"},
      {"--width 0x200", "--width: '0x200' is not a size in pixels"},
  };
  for (const Case& c : cases) {
    const Exit e = runWithOptions(c.options);
    EXPECT_NE(e.code, 0) << c.options;
    EXPECT_NE(e.code, 124) << c.options << ": ran on instead of refusing";
    EXPECT_NE(e.output.find(c.says), std::string::npos) << c.options << "\n" << e.output;
  }
}

// The largest seed is 2^64 - 1. It must come back digit for digit in the summary, which a detour
// through a floating-point number would not keep.
TEST(Options, TheWholeRangeOfSeedsAndCountsIsTaken) {
  const Exit e = runWithOptions("--ads manual --seed 18446744073709551615 --monkey 3");
  EXPECT_EQ(e.code, 0) << e.output;
  EXPECT_NE(e.output.find("monkey: 3 events, every invariant held (seed 18446744073709551615)"), std::string::npos) << e.output;
}

TEST(Options, ScriptNumbersOutOfRangeOrNotDecimalAreErrorsNamingTheLine) {
  struct Case {
    const char* script;
    const char* reason;
  };
  const Case cases[] = {
      {"frames 1\nseconds 1e300\n", "error: line 2: seconds needs a decimal number of seconds from 0 to 1000000"},
      {"seconds 0x10\n", "error: line 1: seconds needs"},
      {"seconds inf\n", "error: line 1: seconds needs"},
      {"seconds -0.5\n", "error: line 1: seconds needs"},
      {"frames 99999999999999999999\n", "error: line 1: frames needs a whole number of frames from 0 to 60000000"},
      {"frames 60000001\n", "error: line 1: frames needs"},
      {"frames 0x10\n", "error: line 1: frames needs"},
      {"until-scene Garage 1e9\n", "error: line 1: until-scene needs"},
      {"input Vertical 0x1\n", "error: line 1: input needs"},
      {"set Sound 0x1\n", "error: line 1: set needs"},
  };
  for (const Case& c : cases) {
    GameRun run = runGame(c.script);
    EXPECT_EQ(run.exitCode, 1) << c.script;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.script << "\nstderr: " << run.err;
  }
  // Decimals with a fraction or an exponent are fine.
  GameRun ok = runGame("seconds 0.5\nseconds 1e-1\ndump\n");
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  // At 60 frames a second, 0.5 s is 30 frames and 1e-1 s is 6, together 36.
  EXPECT_EQ(ok.last()["frame"], 36);
}
