#pragma once
// The monkey: random taps on whatever buttons are live, random driving input and random ad
// outcomes across all scenes, with the game's invariants checked after every frame.
#include <cstdint>
#include <functional>
#include <string>

namespace patrol {

class Engine;

struct MonkeyOptions {
  long long events = 0;
  std::uint64_t seed = 1;
};

// Returns 0 when every invariant held, 3 when one broke (the seed and the event are printed).
int runMonkey(Engine& engine, const MonkeyOptions& opts, const std::function<void()>& frame);

}  // namespace patrol
