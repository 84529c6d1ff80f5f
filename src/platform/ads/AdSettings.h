#pragma once
// How the simulated ad networks behave: chosen with --ads auto|manual|none or --ads FILE.
//   auto    loads fill after a short latency; with nobody at a window, a shown full-screen ad
//           closes after fullScreenSeconds and a shown video ends after videoSeconds
//   manual  nothing happens until the automation script says so ("ad primary loaded ...")
//   none    every load fails with no fill; the second network never gets ready
// A settings file is JSON, every member optional:
//   { "mode": "auto", "fillRate": 0.5, "loadLatency": 0.5, "readyLatency": 1.0,
//     "fullScreenSeconds": 1.0, "videoSeconds": 2.0, "closeCountdown": 3.0,
//     "videoResult": "finished", "rewardAfterClose": false, "seed": 7 }
// and, to play against a network that misbehaves as real ones do (all off by default):
//   { "jitter": 0.5, "duplicates": 0.5, "disorder": 0.5, "strays": 2, "oddMessages": 0.5,
//     "callbackThreads": 4 }
// The misbehaviour is drawn from the same seeded source as the fills: with one callback thread
// a seed and a script give the same run; with several, the order in which events reach the
// main queue within a frame is up to the threads.
// All times are platform seconds (real time; the fixed 1/60 s frame in automation).
#include <cstdint>
#include <string>

namespace patrol::ads {

enum class AdMode { Auto, Manual, None };
const char* modeName(AdMode m);

struct AdSettings {
  AdMode mode = AdMode::Auto;
  double fillRate = 1.0;           // 0..1: chance that a load (or a second-network placement) fills
  double loadLatency = 0.5;        // from a load request to its outcome
  double readyLatency = 1.0;       // second network: from start-up, or the end of a show, to ready
  double fullScreenSeconds = 1.0;  // unattended: a shown full-screen ad closes after this
  double videoSeconds = 2.0;       // length of a rewarded video
  double closeCountdown = 3.0;     // in a window: seconds before a full-screen ad can be closed
  std::string videoResult = "finished";  // how an unattended video of either network ends
  std::uint64_t seed = 0;          // of the fill draws; 0: the run's --seed
  bool attended = false;  // a person at a window: full-screen ads wait for the close button
  // The primary network raises a watched video's reward after its close, not before (as
  // networks that serve through mediation do).
  bool rewardAfterClose = false;

  // --- misbehaviour
  double jitter = 0;       // every load outcome, ready and end of a show lands up to this much later
  double duplicates = 0;   // 0..1: chance that an event is delivered twice
  double disorder = 0;     // 0..1: chance that a show's opening (and started) come after its end
  double strays = 0;       // events a second (at most one a frame) that belong to no show: a reward
                           // or a close of a video never shown, a finished placement, a load outcome
                           // with no load, a ready, an error
  double oddMessages = 0;  // 0..1: chance that a failure or error message is odd (empty, 10 kB,
                           // not UTF-8, control characters)
  int callbackThreads = 1;  // 1..16: with more than one, the jobs due in a frame and the second
                            // copy of a duplicated event run on that many threads at once
};

// "auto", "manual", "none", or the path of a settings file. Throws std::runtime_error whose
// message names the file and the field at fault.
AdSettings parseAdSettings(const std::string& modeOrFile);

}  // namespace patrol::ads
