#pragma once
// What a watched rewarded video grants, told as events, as cash::listen tells of cash moves:
// the ad service announces a grant, and the controller that owns what changes listens for it.
// The ads know neither the gameplay controller nor the garage.
//
//   a trial vehicle   the gameplay controller swaps it in for the rest of the level
//   the notice        a screen may lend its own object for the "no video right now" notice
//                     (the garage's error text); elsewhere the ad service builds one
//
// Main thread only. Keep the Subscription as a member of the listening component: the listener
// goes with it.
#include <functional>

namespace patrol {
class GameObject;
}

namespace patrol::rewards {

class Subscription {
 public:
  Subscription() = default;
  Subscription(int channel, int id) : channel_(channel), id_(id) {}
  ~Subscription();
  Subscription(Subscription&& o) noexcept : channel_(o.channel_), id_(o.id_) { o.id_ = 0; }
  Subscription& operator=(Subscription&& o) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  void reset();  // stops listening
  bool active() const { return id_ != 0; }

 private:
  int channel_ = 0;
  int id_ = 0;
};

// A trial vehicle (its garage index) granted by a watched video. Listeners are asked newest
// first until one takes it (returns true: the live gameplay controller); false when none does.
// What a listener throws reaches the caller.
using TrialListener = std::function<bool(int vehicle)>;
Subscription listenTrial(TrialListener fn);
bool grantTrial(int vehicle);

// The object a screen lends for the no-video notice (null: it has none now); the newest
// lender's.
using NoticeLender = std::function<GameObject*()>;
Subscription lendNotice(NoticeLender fn);
GameObject* lentNotice();

}  // namespace patrol::rewards
