#pragma once
// The cash balance ("TotalEarning") and every move of it. Level rewards, mode bonuses, video
// rewards and purchases all go through cash::move, which saturates at the 32-bit limits instead
// of wrapping, writes the one ledger line of the move and then tells every listener:
//
//   TotalEarning +457 for completing level 3 of mode 1 -> 457
//   TotalEarning -2000 for vehicle 1 -> 0
//
// The line gives the amount by which the cash really changed (a saturated credit says +0) and
// the new total, so a player's balance can be checked line by line. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

namespace patrol::cash {

enum class Reason {
  LevelReward,  // a completed level (400 to 499)
  ModeBonus,    // every level of a mode completed, once per mode (3000)
  VideoReward,  // a rewarded video watched in the garage (100)
  Purchase,     // a vehicle bought in the garage (its price, spent)
};

struct Move {
  std::int32_t amount = 0;   // by how much the cash changed: positive for a credit, negative or 0 for a spend
  std::int32_t balance = 0;  // the cash after the move
  Reason reason = Reason::LevelReward;
  std::string what;  // the ledger line's "for ..." part: "completing level 3 of mode 1", "vehicle 4"
};

// The cash now.
std::int32_t balance();

// Credits amount (spends it when negative) with its ledger line; a Purchase always spends, so
// its line reads "-price". The listeners hear of the move after it is in the store.
Move move(std::int32_t amount, Reason reason, const std::string& what);

// A listener of every cash move (toasts, a count-up of a cash label). Called on the main
// thread, after the store has the new balance and the ledger line is written.
using Listener = std::function<void(const Move&)>;

// Holds a listener for as long as it lives: keep one as a member of the component that shows
// the moves, and the listener goes with the component.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(Listener fn);
  ~Subscription();
  Subscription(Subscription&& o) noexcept : id_(o.id_) { o.id_ = 0; }
  Subscription& operator=(Subscription&& o) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  void reset();  // stops listening
  bool active() const { return id_ != 0; }

 private:
  int id_ = 0;
};

inline Subscription listen(Listener fn) { return Subscription(std::move(fn)); }

}  // namespace patrol::cash
