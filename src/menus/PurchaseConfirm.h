#pragma once
// The garage's purchase confirmation and celebration. The buy button asks first: a card with
// the vehicle's name, its price and the cash that would be left, CONFIRM and CANCEL. CONFIRM
// hands over to the garage's own Buy (which takes the cash, marks the vehicle owned and logs
// the move); once the vehicle is owned the garage celebrates: confetti, a fanfare, and the car
// turns once on the turntable. When the cash does not cover the price there is nothing to
// confirm: the press goes straight to Buy, which shows the not-enough-cash notice.
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Ui.h"

namespace patrol {

class VehicleSelection;

class PurchaseConfirm : public Component {
 public:
  Ref<VehicleSelection> garage;
  Ref<GameObject> panel;        // the confirmation card (and its backdrop)
  Ref<Text> nameText;           // "BUY CITY SALOON?"
  Ref<Text> priceText;          // the price
  Ref<Text> cashLeftText;       // the cash after the purchase
  Ref<ParticleSystem> confetti;
  Ref<AudioSource> cheer;       // the fanfare; played only while sound is on
  Ref<GameObject> nameSource;   // the label that shows the current vehicle's name
  float spinSeconds = 1.6f;     // one full turn of the car, game time

  // State, for the dump and the tests.
  int asking = -1;        // vehicle index on the card, -1 when the card is closed
  int celebrations = 0;   // purchases celebrated in this scene
  float spinLeft = 0.f;   // seconds of the turn still to go

  void Ask();
  void Confirm();
  void Cancel();
  void update() override;

 private:
  Ref<GameObject> spinning_;
  Quat spinFrom_{1.f, 0.f, 0.f, 0.f};
  void celebrate(int index);
  void endSpin();
};

}  // namespace patrol
