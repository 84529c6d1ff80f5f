#pragma once
// Delayed calls by operation name and suspended routines, both keyed to game time and
// owned by a component. Run once per frame in the routine stage; an entry whose owner
// has died is dropped without running.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Routine.h"

namespace patrol {

class Component;

class Scheduler {
 public:
  ~Scheduler();
  void invoke(Component* owner, std::string operation, double dueTime);
  void cancelInvoke(Component* owner, const std::string& operation);  // empty: all of owner's
  RoutineId start(Component* owner, Routine r);
  void stop(RoutineId id);
  void stopAll(Component* owner);
  // A routine's wait: until dueTime of game time, or (nextFrame) until a frame after `frame`,
  // the frame in which it began to wait.
  void resumeAt(Routine::Handle h, double dueTime, bool nextFrame, std::int64_t frame = 0);

  // Runs every delayed call and routine due at gameTime in frame `frame`, in due order (ties:
  // scheduling order). A routine waiting for the next frame runs only in a later frame than
  // the one it began to wait in, whichever stage of that frame it waited from.
  void run(double gameTime, std::int64_t frame);
  void clear();
  size_t pendingInvokes() const { return invokes_.size(); }
  size_t liveRoutines() const { return routines_.size(); }

 private:
  struct Invoke {
    double due;
    std::uint64_t seq;
    Component* owner;
    std::weak_ptr<char> token;
    std::string op;
  };
  struct Suspended {
    RoutineId id;
    Routine::Handle handle;
    Component* owner;
    std::weak_ptr<char> token;
    double due = 0;
    bool nextFrame = false;
    std::int64_t frame = 0;  // the frame a next-frame wait began in
    bool waiting = false;
    std::uint64_t seq = 0;
  };
  void finish(size_t index);
  Suspended* find(RoutineId id);

  std::vector<Invoke> invokes_;
  std::vector<Suspended> routines_;
  std::uint64_t seq_ = 0;
  RoutineId nextId_ = 1;
};

}  // namespace patrol
