/*
 * Keeps two lists of callbacks in registration order, one for trial grants and one for notice
 * lenders, and takes an entry out when its Subscription is reset, overwritten or destroyed. A
 * trial grant walks from the newest callback back until one returns true, while a notice request
 * asks just the newest lender. Both lists share one id counter whose first id is 1, so 0 can mark
 * a Subscription that holds nothing.
 */
#include "state/Rewards.h"

#include <algorithm>
#include <vector>

namespace patrol::rewards {

namespace {

enum Channel { kTrial = 1, kNotice = 2 };

template <class Fn>
struct Entries {
  struct Entry {
    int id;
    Fn fn;
  };
  std::vector<Entry> all;
  // The newest listener's function (copied: the list may change while it runs), or null.
  Fn newest() const { return all.empty() ? Fn() : all.back().fn; }
  // The functions, newest first (copies, for the same reason).
  std::vector<Fn> newestFirst() const {
    std::vector<Fn> out;
    for (auto it = all.rbegin(); it != all.rend(); ++it) out.push_back(it->fn);
    return out;
  }
  void drop(int id) {
    all.erase(std::remove_if(all.begin(), all.end(), [id](const Entry& e) { return e.id == id; }), all.end());
  }
};

Entries<TrialListener>& trials() {
  static Entries<TrialListener> e;
  return e;
}
Entries<NoticeLender>& lenders() {
  static Entries<NoticeLender> e;
  return e;
}
int nextId = 0;

}  // namespace

Subscription::~Subscription() { reset(); }

Subscription& Subscription::operator=(Subscription&& o) noexcept {
  if (this != &o) {
    // Drops the listener held so far; overwriting the id first would leave it registered with no
    // handle to remove it.
    reset();
    channel_ = o.channel_;
    id_ = o.id_;
    // The source's destructor would otherwise drop the listener just taken over.
    o.id_ = 0;
  }
  return *this;
}

void Subscription::reset() {
  if (id_ == 0) return;
  if (channel_ == kTrial) trials().drop(id_);
  if (channel_ == kNotice) lenders().drop(id_);
  id_ = 0;
}

Subscription listenTrial(TrialListener fn) {
  trials().all.push_back({++nextId, std::move(fn)});
  return Subscription(kTrial, nextId);
}

bool grantTrial(int vehicle) {
  for (const TrialListener& fn : trials().newestFirst())
    if (fn && fn(vehicle)) return true;
  return false;
}

Subscription lendNotice(NoticeLender fn) {
  lenders().all.push_back({++nextId, std::move(fn)});
  return Subscription(kNotice, nextId);
}

GameObject* lentNotice() {
  const NoticeLender fn = lenders().newest();
  return fn ? fn() : nullptr;
}

}  // namespace patrol::rewards
