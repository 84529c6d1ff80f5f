/*
 * Keeps delayed calls and suspended coroutines in two lists and runs the due ones in a single
 * merged order. A coroutine runs until it awaits; the wait calls back into resumeAt, which records
 * when to wake it, and run later resumes it. Both lists draw from one sequence counter, which
 * settles ties and marks what was scheduled during a pass. The scheduler owns the coroutine frames
 * from start on and destroys each when it ends, is stopped or loses its owner.
 */
#include "platform/engine/Scheduler.h"

#include <algorithm>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentTypes.h"
#include "platform/engine/Engine.h"

namespace patrol {

Scheduler::~Scheduler() { clear(); }

void Scheduler::clear() {
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  invokes_.clear();
}

void Scheduler::invoke(Component* owner, std::string operation, double dueTime) {
  invokes_.push_back({dueTime, seq_++, owner, owner->aliveToken(), std::move(operation)});
}

void Scheduler::cancelInvoke(Component* owner, const std::string& operation) {
  std::erase_if(invokes_, [&](const Invoke& i) { return i.owner == owner && (operation.empty() || i.op == operation); });
}

RoutineId Scheduler::start(Component* owner, Routine r) {
  Routine::Handle h = r.release();
  const RoutineId id = nextId_++;
  h.promise().owner = owner;
  h.promise().id = id;
  // The entry must be listed before the first resume, because a wait reached there finds it by id
  // in resumeAt.
  routines_.push_back({id, h, owner, owner->aliveToken()});
  h.resume();  // runs until its first wait
  // Looked up again by id, since the body may have started or stopped other routines and so moved
  // the entries.
  if (Suspended* s = find(id); s && s->handle.done()) finish(static_cast<size_t>(s - routines_.data()));
  return id;
}

Scheduler::Suspended* Scheduler::find(RoutineId id) {
  for (auto& r : routines_)
    if (r.id == id) return &r;
  return nullptr;
}

void Scheduler::finish(size_t index) {
  if (routines_[index].handle) routines_[index].handle.destroy();
  routines_.erase(routines_.begin() + static_cast<long>(index));
}

void Scheduler::resumeAt(Routine::Handle h, double dueTime, bool nextFrame, std::int64_t frame) {
  if (Suspended* s = find(h.promise().id)) {
    s->due = dueTime;
    s->nextFrame = nextFrame;
    s->frame = frame;
    s->waiting = true;
    s->seq = seq_++;
  }
}

void Scheduler::stop(RoutineId id) {
  for (size_t i = 0; i < routines_.size(); ++i)
    if (routines_[i].id == id) {
      finish(i);
      return;
    }
}

void Scheduler::stopAll(Component* owner) {
  // Goes backwards so that erasing an entry does not shift those still to be visited.
  for (size_t i = routines_.size(); i-- > 0;)
    if (routines_[i].owner == owner) finish(i);
}

void Scheduler::run(double gameTime, std::int64_t frame) {
  // Only entries scheduled before this pass may run in it, so a zero delay waits a frame.
  const std::uint64_t horizon = seq_;
  // Each pass runs one entry and searches afresh, because that entry may have changed either list.
  for (;;) {
    // Pick the earliest due entry of either kind.
    long bestInvoke = -1, bestRoutine = -1;
    for (size_t i = 0; i < invokes_.size(); ++i) {
      const Invoke& e = invokes_[i];
      if (e.seq >= horizon || e.due > gameTime) continue;
      if (bestInvoke < 0 || e.due < invokes_[bestInvoke].due ||
          (e.due == invokes_[bestInvoke].due && e.seq < invokes_[bestInvoke].seq))
        bestInvoke = static_cast<long>(i);
    }
    for (size_t i = 0; i < routines_.size(); ++i) {
      const Suspended& r = routines_[i];
      if (!r.waiting || r.seq >= horizon || (!r.nextFrame && r.due > gameTime) || (r.nextFrame && r.frame >= frame)) continue;
      // Next-frame waits count as due at -1, ahead of timed entries: at game time 2.1, one runs
      // before a call due at 2.0.
      const double due = r.nextFrame ? -1.0 : r.due;
      if (bestRoutine < 0) {
        bestRoutine = static_cast<long>(i);
        continue;
      }
      const Suspended& b = routines_[bestRoutine];
      const double bdue = b.nextFrame ? -1.0 : b.due;
      if (due < bdue || (due == bdue && r.seq < b.seq)) bestRoutine = static_cast<long>(i);
    }
    if (bestInvoke < 0 && bestRoutine < 0) return;
    bool runInvoke = bestInvoke >= 0;
    if (bestInvoke >= 0 && bestRoutine >= 0) {
      const Invoke& e = invokes_[bestInvoke];
      const Suspended& r = routines_[bestRoutine];
      const double rdue = r.nextFrame ? -1.0 : r.due;
      runInvoke = e.due < rdue || (e.due == rdue && e.seq < r.seq);
    }
    if (runInvoke) {
      // Taken off the list before the call, as the operation may add or cancel entries and would
      // invalidate a reference into it.
      Invoke e = std::move(invokes_[bestInvoke]);
      invokes_.erase(invokes_.begin() + bestInvoke);
      if (e.token.expired()) continue;
      if (const TypeInfo* t = e.owner->typeInfo())
        if (callComponentOperation(*e.owner, *t, e.op)) continue;
      Engine::get().log().warning("invoke: no operation '" + e.op + "' on " + e.owner->typeName());
    } else {
      Suspended& r = routines_[bestRoutine];
      if (r.token.expired()) {
        finish(static_cast<size_t>(bestRoutine));
        continue;
      }
      // Cleared before resuming: the next wait sets it again inside resume, and clearing it
      // afterwards would leave the routine asleep for good.
      r.waiting = false;
      const RoutineId id = r.id;
      Routine::Handle h = r.handle;
      h.resume();
      if (Suspended* s = find(id); s && s->handle.done()) finish(static_cast<size_t>(s - routines_.data()));
    }
  }
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
  Engine& e = Engine::get();
  e.scheduler().resumeAt(h, e.time().time + seconds, false);
}

void WaitForNextFrame::await_suspend(Routine::Handle h) const {
  // Waiting from update (before this frame's routine stage) must not resume in this frame.
  Engine& e = Engine::get();
  e.scheduler().resumeAt(h, 0.0, true, e.time().frameCount);
}

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrown to recover its type for the log. Returning normally takes the coroutine to its
    // final suspend, where done() is true and the resuming code frees it.
    throw;
  } catch (const std::exception& ex) {
    Engine::get().log().exception(ex.what(), owner ? owner->typeName() : std::string("routine"));
  } catch (...) {
    Engine::get().log().exception("unknown error", owner ? owner->typeName() : std::string("routine"));
  }
}

}  // namespace patrol
