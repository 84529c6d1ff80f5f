#pragma once
// The monkey: random taps on whatever buttons are live, random driving input and random ad
// outcomes across all scenes, with the game's invariants checked after every frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace patrol {

class Engine;

struct MonkeyOptions {
  long long events = 0;
  std::uint64_t seed = 1;
};

// Returns 0 when every invariant held, 3 when one broke (the seed and the event are printed).
int runMonkey(Engine& engine, const MonkeyOptions& opts, const std::function<void()>& frame);

// The same a frame at a time, for a main loop that owns the frames: each step() plays the next
// event when the last one's frames are over, then runs one frame. False once the run is over;
// status() is then what runMonkey() returns.
class Monkey {
 public:
  Monkey(Engine& engine, const MonkeyOptions& opts, std::function<void()> frame);
  ~Monkey();
  Monkey(const Monkey&) = delete;
  Monkey& operator=(const Monkey&) = delete;
  bool step();
  int status() const { return status_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  int status_ = 0;
};

}  // namespace patrol
