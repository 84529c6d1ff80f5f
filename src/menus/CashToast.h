#pragma once
// A toast for every move of the cash: a coin and the amount ("+457", "-3000"), counting up
// from zero, near the cash label, then fading. Moves that come while a toast is up add to it.
// Runs in real time, so a completion panel's slow motion does not hold it up.
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/ui/Ui.h"
#include "state/Cash.h"

namespace patrol {

class CashToast : public Component {
 public:
  Ref<GameObject> toast;  // the toast (coin and amount); shown while a move is on screen
  Ref<Text> amountText;
  Ref<AudioSource> coin;  // played only while sound is on
  float countSeconds = 0.6f;  // the count-up, real time
  float holdSeconds = 1.6f;   // on screen after the count, before the fade
  float fadeSeconds = 0.35f;

  // State, for the dump and the tests.
  int amount = 0;      // the amount the toast counts to
  int shownAmount = 0; // the amount on the label now
  int toasts = 0;      // toasts started in this scene
  float age = -1.f;    // real seconds since the toast (re)started, -1 none

  void Show(int credit);
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  int from_ = 0;
  cash::Subscription moves_;  // every move of the cash while the toast's scene runs
  void apply();
};

}  // namespace patrol
