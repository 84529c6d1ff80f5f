#include "app/App.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include <CLI/CLI.hpp>

#include "app/Driver.h"
#include "app/Monkey.h"
#include "app/Numbers.h"
#include "platform/analytics/Analytics.h"
#include "platform/backend/Backend.h"
#include "platform/content/FieldTraits.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/os/DataFile.h"
#include "platform/os/Os.h"
#include "platform/os/StopSignals.h"
#include "platform/store/DataFolderLock.h"
#include "platform/store/SqliteStore.h"

namespace patrol {

namespace fs = std::filesystem;

namespace {

std::string findContentDir(const std::string& given) {
  if (!given.empty()) return given;
  std::error_code ec;
  const fs::path exe = backend::executableDir();
  for (const fs::path& p : {exe / "content", exe / ".." / "share" / "patrol" / "content", fs::path(PATROL_INSTALL_DATADIR) / "content"})
    if (fs::is_directory(p / "scenes", ec)) return fs::weakly_canonical(p, ec).string();
  return (exe / "content").string();
}

std::uint64_t entropySeed() {
  try {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (const std::exception&) {
    // No entropy source: the clock differs from run to run as well.
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
  }
}

// A whole number option written in decimal digits and within [lo, hi]: CLI11 alone would read
// "0x10", wrap "-1" into an unsigned seed and take a count beyond 64 bits as something else.
template <class Int>
CLI::Validator wholeNumber(Int lo, Int hi, const std::string& what) {
  const std::string range = "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + " in decimal digits";
  return CLI::Validator(
      [lo, hi, range, what](std::string& text) -> std::string {
        Int v{};
        if (!numbers::parseWhole(text, v) || v < lo || v > hi) return "'" + text + "' is not a " + what + ": " + range;
        return {};
      },
      "", "WHOLE");
}

// A script is a file (a pipe, such as a shell's <(...), will do) or "-" for standard input.
std::string checkScript(const std::string& path) {
  if (path.empty()) return "needs a script file, or - for standard input";
  std::error_code ec;
  if (path != "-" && fs::is_directory(path, ec)) return "'" + path + "' is a folder, not a script file";
  return {};
}

// The running game, a frame a step, in whichever loop the backend has.
struct Run {
  std::unique_ptr<DataFolderLock> lock;  // held until the engine is gone
  std::unique_ptr<Engine> engine;
  MonkeyOptions monkey;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration period{};
  bool fixed = false;
  std::unique_ptr<std::streambuf> scriptSource;  // the script, read a line at a time
  std::unique_ptr<std::istream> script;
  long long quitAfter = 0, played = 0;  // --quit-after: free play's frames, and how many ran
  std::unique_ptr<Driver> driver;
  std::unique_ptr<Monkey> monkeyRun;
  int code = 0;

  // One frame of the game. Automation runs at a fixed 1/60 s; windowed play at the real frame
  // time, one frame a refresh of the display.
  void frame() {
    if (fixed) {
      engine->runFrame(1.0 / 60.0);
      if (os::stopSignal()) engine->requestQuit();
      return;
    }
    // A swap that waits for the display paces the loop by itself (the wait then ends at once);
    // one that does not (no vsync, as under a virtual X server) would otherwise draw as fast as
    // the renderer can, burning every core on frames nobody sees.
    backend::waitForFrame(last + period);
    const auto now = std::chrono::steady_clock::now();
    const double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    engine->runFrame(dt);
    if (os::stopSignal()) engine->requestQuit();
  }

  // One step of the main loop: the automation's next frame, or one frame of play. False once
  // the game is over (`code` set).
  bool step() {
    if (monkeyRun) {
      if (monkeyRun->step()) return true;
      code = monkeyRun->status();
      return false;
    }
    if (driver) {
      if (driver->step()) return true;
      code = driver->status();
      return false;
    }
    if (engine->quitRequested()) return false;
    frame();
    if (quitAfter > 0 && ++played >= quitAfter) engine->requestQuit();
    return true;
  }
};

}  // namespace

int runApp(int argc, char** argv) {
  HostOptions opt;
  CLI::App cli{"Patrol: a police and street-car driving game"};
  auto* headless = cli.add_flag("--headless", opt.headless, "Run without a window, GL or audio device (fixed 1/60 s frames)");
  auto* offscreen = cli.add_flag("--offscreen", opt.offscreen, "Render with GL but without a display (fixed 1/60 s frames)");
  headless->excludes(offscreen);
  cli.add_option("--data-dir", opt.dataDir, "Folder of the saved progress and settings");
  cli.add_option("--content-dir", opt.contentDir, "Folder of the game's content files");
  auto* seedOption = cli.add_option("--seed", opt.seed,
                                    "Seed of the random source, 0 to 18446744073709551615 (runs are deterministic for a seed and a script); without it, a fresh seed from the system every run")
                          ->check(wholeNumber<std::uint64_t>(0, UINT64_MAX, "seed"));
  cli.add_option("--scene", opt.scene, "Start in this scene instead of Splash");
  cli.add_option("--script", opt.script, "Automation script file, or - for standard input")->check(checkScript);
  cli.add_flag("--verbose", opt.verbose, "Print diagnostic log lines too");
  MonkeyOptions monkey;
  cli.add_option("--monkey", monkey.events, "Play N random events (taps, driving, ad outcomes), checking invariants")
      ->check(wholeNumber<long long>(1, INT64_MAX, "number of events"));
  cli.add_option("--width", opt.width, "Window width in pixels")->check(wholeNumber(160, 8192, "size in pixels"));
  cli.add_option("--height", opt.height, "Window height in pixels")->check(wholeNumber(160, 8192, "size in pixels"));
  long long quitAfter = 0;
  cli.add_option("--quit-after", quitAfter, "Play this many frames, then quit as if the window were closed")
      ->check(wholeNumber<long long>(1, INT64_MAX, "number of frames"));
  for (auto& p : Host::get().plugins())
    if (p.options) p.options(cli);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }

  if (opt.windowed() && !backend::haveDisplay()) {
    std::cerr << "patrol: no display found. Run with --headless (or --offscreen) to play without a window.\n";
    return 2;
  }

  // Without --seed every run draws differently (rewards, ad outcomes, the monkey): the seed comes
  // from the system's entropy. The log names it, so a run can be repeated with --seed.
  if (seedOption->count() == 0) opt.seed = entropySeed();

  // The running game: it outlives this function where the backend's main loop returns at
  // once (the browser's), so everything the frames use lives here.
  auto run = std::make_shared<Run>();
  run->monkey = monkey;

  // One copy of the game per data folder, held until the process ends.
  const std::string dataDir = opt.dataDir.empty() ? os::defaultDataDir() : opt.dataDir;
  run->lock = std::make_unique<DataFolderLock>(dataDir);
  const DataFolderLock& folderLock = *run->lock;
  if (!folderLock.held()) {
    std::cerr << "patrol: " << folderLock.refusal() << ". Close it (or give another --data-dir) first.\n";
    return 2;
  }

  run->engine = std::make_unique<Engine>();
  Engine& engine = *run->engine;
  engine.headless = opt.headless;
  engine.log().setVerbose(opt.verbose);
  engine.contentDir = findContentDir(opt.contentDir);
  opt.contentDir = engine.contentDir;
  engine.dataDir = dataDir;
  opt.dataDir = engine.dataDir;
  if (!folderLock.note().empty()) {
    if (folderLock.noteIsQuiet()) engine.log().debug("data folder: " + folderLock.note());
    else engine.log().warning("data folder: " + folderLock.note());
  }
  engine.random().seed(opt.seed);
  engine.log().info("random seed " + std::to_string(opt.seed) + (seedOption->count() ? " (--seed)" : " (from the system; --seed repeats this run)"));
  os::setHeadless(!opt.windowed());

  os::catchStopSignals();

  auto loader = std::make_shared<SceneLoader>(engine.contentDir);
  engine.setSceneFactory([loader](const std::string& name) { return loader->load(name); });

  int code = 0;
  try {
    Host::get().startPlugins(engine, opt);
  } catch (const std::exception& e) {
    std::cerr << "patrol: " << e.what() << "\n";
    code = 2;
  }

  if (code == 0) {
    try {
      engine.setScene(loader->load(opt.scene));
    } catch (const ContentError& e) {
      std::cerr << "patrol: " << e.what() << "\n";
      code = 1;
    } catch (const std::exception& e) {
      std::cerr << "patrol: cannot start scene '" << opt.scene << "': " << e.what() << "\n";
      code = 1;
    }
  }

  if (code == 0) {
    run->fixed = !opt.windowed() || !opt.script.empty();
    run->period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / os::displayRate()));
    auto frame = [r = run.get()] { r->frame(); };
    if (monkey.events > 0) {
      run->monkey.seed = opt.seed;
      run->monkeyRun = std::make_unique<Monkey>(engine, run->monkey, frame);
    } else if (!opt.script.empty()) {
      run->driver = std::make_unique<Driver>(engine, frame);
      std::string why;
      run->scriptSource = os::openScript(opt.script, why);
      if (run->scriptSource) {
        run->script = std::make_unique<std::istream>(run->scriptSource.get());
        run->driver->start(*run->script);
      } else {
        std::cerr << "error: line 0: cannot open script '" << opt.script << "': " << why << "\n";
        code = 1;
      }
    } else {
      run->quitAfter = quitAfter;
    }
  }
  if (code != 0) {
    Host::get().stopPlugins(engine);
    return code;
  }
  return backend::runMainLoop([run] { return run->step(); },
                              [run] {
                                Engine& e = *run->engine;
                                // Ended by SIGTERM or SIGINT: as a quit, with the usual status of a
                                // process the signal ended.
                                if (const int sig = os::stopSignal()) {
                                  e.log().info(std::string("stopping on ") + (sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "a signal"));
                                  run->code = 128 + sig;
                                }
                                Host::get().stopPlugins(e);
                                return run->code;
                              },
                              run->fixed);
}

// The settings store, opened after the window in the start-up sequence (Host::startOrder) and
// before every step that reads a setting. A game without a data folder (the headless game of
// the tests and benchmarks) keeps the store it has, and opens no analytics file.
PATROL_HOST_INIT(settings) {
  static bool opened = false;
  Plugin p;
  p.name = "settings";
  p.start = [](Engine& e, const HostOptions& opt) {
    if (opt.dataDir.empty()) return;
    // The database library follows a link: one out of the folder would have the game write
    // wherever it points. Refused, and the game plays on memory.
    if (const std::string why = os::linkOutOfFolder(e.dataDir + "/settings.db"); !why.empty())
      e.log().error("settings.db " + why + "; progress is not saved");
    else
      e.setStore(std::make_unique<SqliteStore>(e.dataDir, &e.log()));
    analytics::open(e.dataDir, opt.seed);
    opened = true;
  };
  p.stop = [](Engine&) {
    if (opened) analytics::close();
    opened = false;
  };
  Host::get().addPlugin(std::move(p));
}

}  // namespace patrol
