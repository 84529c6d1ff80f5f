#pragma once
// Timed routines as C++20 coroutines, owned by a component:
//   Routine blink() { flash->setActive(true); co_await WaitForSeconds{0.05f}; flash->setActive(false); }
//   startRoutine(blink());
// Waits are in game time and resume on the main thread in the frame's routine stage.
#include <cstdint>

#include "platform/compat/Coroutine.h"

namespace patrol {

using RoutineId = std::uint64_t;
class Component;

class Routine {
 public:
  struct promise_type {
    Component* owner = nullptr;
    RoutineId id = 0;
    Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = co::coroutine_handle<promise_type>;

  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  Handle handle_;
};

// Resume after this many seconds of game time.
struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resume in the next frame's routine stage.
struct WaitForNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

}  // namespace patrol
