/*
 * Plays seeded random events against the engine and checks the game's rules after each frame.
 * Monkey::step() drives it: when the current event's frames are used up it has State::play() draw
 * another, then it looks for a stop signal or a quit request, runs one frame and calls
 * Invariants::check. The generator, event counter and highest progress values live in State and so
 * carry over between steps. runMonkey() repeats step() until it returns false.
 */
#include "app/Monkey.h"

#include <iostream>
#include <map>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/os/StopSignals.h"
#include "platform/engine/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "state/Facts.h"
#include "state/Keys.h"
#include "state/Scenes.h"

namespace patrol {

namespace {

// Holds a reference, not a copy: step() builds a new one each frame over State::highest, so the
// maxima survive between checks.
struct Invariants {
  std::map<std::string, int>& highest;  // progress keys seen so far

  // Returns "" when all hold, else what broke.
  std::string check(Engine& e) {
    SettingsStore& s = e.store();
    if (!scenes::isGameScene(e.activeSceneName()) && !e.activeSceneName().empty())
      return "scene '" + e.activeSceneName() + "' is not one of the five";
    if (s.getInt(keys::TotalEarning) < 0) return "cash is negative: " + std::to_string(s.getInt(keys::TotalEarning));
    // A key not seen before starts at 0, so a negative first value already fails. Readings of 2,
    // 3, then 1 report "lowered from 3 to 1".
    auto grows = [&](const std::string& key) -> std::string {
      const int v = s.getInt(key);
      int& h = highest[key];
      if (v < h) return "progress key " + key + " lowered from " + std::to_string(h) + " to " + std::to_string(v);
      h = v;
      return {};
    };
    for (int m = 1; m <= facts::kModes; ++m) {
      for (const std::string& k : {keys::LevelsCompletedMode(m), keys::CashRewarded(m)})
        if (auto r = grows(k); !r.empty()) return r;
      if (m >= 2)
        if (auto r = grows(keys::Unlockmode(m)); !r.empty()) return r;
    }
    for (int i = 0; i < facts::vehicleCount(); ++i)
      if (auto r = grows(keys::VehicleOwned(i)); !r.empty()) return r;
    // At most one banner and one rectangle visible, when the ad service reports its units.
    for (auto& [name, fn] : Host::get().dumpMembers()) {
      if (name != "ads") continue;
      nlohmann::json ads = fn();
      if (!ads.is_object() || !ads.contains("units")) continue;
      int banners = 0, rects = 0;
      for (auto& [field, u] : ads["units"].items()) {
        if (!u.value("visible", false)) continue;
        // Rectangle names share the "bannerView" prefix, so they are excluded here to avoid
        // counting twice. The length limit below is 20 characters: "bannerViewRectangle4" counts,
        // anything longer does not.
        const bool banner = field.rfind("bannerView", 0) == 0 && field.find("Rectangle") == std::string::npos;
        const bool rect = field.rfind("bannerViewRectangle", 0) == 0 && field.size() <= std::string("bannerViewRectangle4").size();
        banners += banner ? 1 : 0;
        rects += rect ? 1 : 0;
      }
      if (banners > 1) return std::to_string(banners) + " banners visible";
      if (rects > 1) return std::to_string(rects) + " rectangles visible";
    }
    return {};
  }
};

// Gathers the buttons before any is clicked, so a click's effects cannot disturb the walk. The
// pointers are raw: use them at once and do not keep them across frames.
std::vector<Button*> liveButtons(Engine& e) {
  std::vector<Button*> out;
  e.forEachObject([&](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    if (auto* b = o->getComponent<Button>(); b && b->interactable && b->enabled()) out.push_back(b);
  });
  return out;
}

}  // namespace

struct Monkey::State {
  Engine& engine;
  MonkeyOptions opts;
  std::function<void()> frame;
  // Every random choice draws from this one generator, so adding, removing or reordering a draw
  // changes the whole run that a seed gives.
  std::mt19937_64 rng;
  std::map<std::string, int> highest;  // the invariants' memory: progress keys seen so far
  long long event = 0;  // the event played last (0 before the first)
  int framesLeft = 0;   // frames still to run after it
  std::string what;     // what it was

  // Returns 0 to n - 1. n must be at least 1, which is why play() tests for an empty button list
  // first.
  int pick(int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(rng)); }
  void play();
};

// One random event: a tap on a live button, a held axis or an ad outcome.
void Monkey::State::play() {
  static const char* const axes[] = {"Horizontal", "Vertical"};
  static const char* const adEvents[][4] = {
      {"second", "finish", "rewardedVideo", "finished"}, {"second", "finish", "rewardedVideo", "skipped"},
      {"second", "finish", "rewardedVideo", "failed"},   {"second", "ready", "rewardedVideo", "on"},
      {"second", "ready", "default", "on"},              {"second", "ready", "rewardedVideo", "off"},
      {"primary", "reward", "", ""},                     {"primary", "close", "interstitial", ""},
      {"primary", "loaded", "interstitial", ""},         {"primary", "close", "rewardBasedVideo", ""},
  };
  what.clear();
  const int roll = pick(100);
  // Rolls 0-64 tap a button, 65-89 set an axis and 90-99 send an ad event: 65, 25 and 10 percent.
  if (roll < 65) {
    auto buttons = liveButtons(engine);
    if (!buttons.empty()) {
      Button* b = buttons[static_cast<size_t>(pick(static_cast<int>(buttons.size())))];
      // The path is read before the click, whose handlers may change the scene's objects.
      what = "tap " + b->gameObject()->path();
      b->click();
    } else {
      what = "no button to tap";
    }
  } else if (roll < 90) {
    const char* axis = axes[pick(2)];
    const float v = std::uniform_real_distribution<float>(-1.f, 1.f)(rng);
    engine.input().setHeldAxis(axis, v);
    what = std::string("input ") + axis + " " + std::to_string(v);
  } else {
    // The bound must match the number of rows in adEvents.
    const auto& a = adEvents[pick(10)];
    std::vector<std::string> args;
    for (int i = 0; i < 4; ++i)
      if (*a[i]) args.push_back(a[i]);
    what = "ad";
    for (auto& s : args) what += " " + s;
    // With no "ad" command registered nothing is sent, but the event still counts and its frames
    // still run.
    if (const DriverCommand* cmd = Host::get().command("ad")) (void)(*cmd)(args);
  }
  // 1 to 20 frames. Never 0, because step() decrements after the frame and waits for exactly 0.
  framesLeft = 1 + pick(20);
}

// The initializers follow State's field order. The seed arithmetic is unsigned and wraps on
// overflow; seed 1 gives 7936.
Monkey::Monkey(Engine& engine, const MonkeyOptions& opts, std::function<void()> frame)
    : state_(new State{engine, opts, std::move(frame), std::mt19937_64(opts.seed * 7919 + 17), {}, 0, 0, {}}) {}

// Defined here because unique_ptr needs the complete State to delete it.
Monkey::~Monkey() = default;

bool Monkey::step() {
  State& s = *state_;
  // An event number of opts.events + 1 marks a finished run, so further calls keep returning
  // false. Zero events end at once without the summary line.
  if (!s.opts.events || s.event > s.opts.events) return false;
  if (s.framesLeft == 0) {
    if (s.event == s.opts.events) {
      std::cout << "monkey: " << s.opts.events << " events, every invariant held (seed " << s.opts.seed << ")\n";
      s.event = s.opts.events + 1;
      return false;
    }
    ++s.event;
    s.play();
  }
  if (os::stopSignal()) {  // SIGTERM or SIGINT: the game ends as at a quit
    // Status stays 0 and no summary is printed.
    s.event = s.opts.events + 1;
    return false;
  }
  // The request is cleared before the reload; left set, it would restart the game on every step.
  if (s.engine.quitRequested()) {
    // The exit dialog's Yes: start the game again from its first scene.
    s.engine.clearQuit();
    s.engine.loadSceneNow(scenes::Splash);
  }
  s.frame();
  --s.framesLeft;
  if (std::string broke = Invariants{s.highest}.check(s.engine); !broke.empty()) {
    std::cerr << "monkey: invariant broken: " << broke << " (seed " << s.opts.seed << ", event " << s.event << ": " << s.what << ")\n";
    status_ = 3;
    s.event = s.opts.events + 1;
    return false;
  }
  return true;
}

int runMonkey(Engine& engine, const MonkeyOptions& opts, const std::function<void()>& frame) {
  Monkey monkey(engine, opts, frame);
  while (monkey.step()) {
  }
  return monkey.status();
}

}  // namespace patrol
