#include "state/Cash.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/SettingsStore.h"
#include "state/Keys.h"

namespace patrol::cash {

namespace {

struct Entry {
  int id;
  Listener fn;
};

std::vector<Entry>& listeners() {
  static std::vector<Entry> all;
  return all;
}
// Incremented before use, so the first id is 1 and 0 can mean "not listening".
int nextId = 0;

}  // namespace

std::int32_t balance() { return Engine::get().store().getInt(keys::TotalEarning); }

Move move(std::int32_t amount, Reason reason, const std::string& what) {
  Engine& e = Engine::get();
  SettingsStore& store = e.store();
  const std::int32_t before = store.getInt(keys::TotalEarning);
  const std::int64_t change = reason == Reason::Purchase ? -std::abs(static_cast<std::int64_t>(amount)) : amount;
  const std::int32_t after = SettingsStore::added(before, change);
  Move m;
  m.amount = static_cast<std::int32_t>(static_cast<std::int64_t>(after) - before);
  // A move, not a new balance: a store that could not read its file whole adds it to the
  // balance the file holds.
  store.addInt(keys::TotalEarning, m.amount);
  m.balance = after;
  m.reason = reason;
  m.what = what;
  const bool spend = reason == Reason::Purchase || m.amount < 0;
  const std::int64_t shown = std::abs(static_cast<std::int64_t>(m.amount));
  e.log().info(std::string("TotalEarning ") + (spend ? "-" : "+") + std::to_string(shown) + " for " + what + " -> " +
               std::to_string(after));
  // By id: a listener may subscribe or unsubscribe (itself or another) while it is told, and
  // one gone by its turn is not called.
  std::vector<int> ids;
  for (const Entry& l : listeners()) ids.push_back(l.id);
  for (int id : ids) {
    auto& all = listeners();
    auto it = std::find_if(all.begin(), all.end(), [id](const Entry& l) { return l.id == id; });
    if (it == all.end() || !it->fn) continue;
    const Listener fn = it->fn;  // the entry may move while fn runs
    fn(m);
  }
  return m;
}

Subscription::Subscription(Listener fn) : id_(++nextId) { listeners().push_back({id_, std::move(fn)}); }

Subscription::~Subscription() { reset(); }

// Drops its own listener first, then takes over the other's id; the list entry itself stays where
// it is.
Subscription& Subscription::operator=(Subscription&& o) noexcept {
  if (this != &o) {
    reset();
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

void Subscription::reset() {
  if (id_ == 0) return;
  auto& all = listeners();
  all.erase(std::remove_if(all.begin(), all.end(), [this](const Entry& l) { return l.id == id_; }), all.end());
  id_ = 0;
}

}  // namespace patrol::cash
