#include "menus/PurchaseConfirm.h"

#include <algorithm>
#include <cmath>

#include "menus/MenuCommon.h"
#include "menus/VehicleSelection.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "state/Facts.h"
#include "state/Keys.h"

namespace patrol {

using namespace menus;

namespace {

bool owned(const VehicleSelection& g, int index) {
  return facts::isVehicleIn(index, g.vehicleCount()) && readInt(keys::VehicleOwned(index)) == 1;
}

}  // namespace

void PurchaseConfirm::Ask() {
  VehicleSelection* g = garage.get();
  if (!g) return;
  const int i = g->activeObjectIdx;
  const bool priced = i >= 1 && i < g->vehicleCount() && g->prices[static_cast<size_t>(i)] >= 0;
  const std::int32_t cash = readInt(keys::TotalEarning);
  // Nothing to confirm: the garage's own rule answers (the notice when the cash is short).
  if (!priced || owned(*g, i) || cash < g->prices[i]) {
    g->Buy();
    return;
  }
  g->BtnClickSound();
  asking = i;
  std::string name;
  if (GameObject* src = nameSource.get())
    if (auto* t = src->getComponent<Text>()) name = t->text;
  if (Text* t = nameText.get()) t->text = name.empty() ? "BUY THIS VEHICLE?" : "BUY " + name + "?";
  if (Text* t = priceText.get()) t->text = std::to_string(g->prices[i]);
  if (Text* t = cashLeftText.get()) t->text = std::to_string(cash - g->prices[i]);
  setActive(panel, true);
}

void PurchaseConfirm::Confirm() {
  VehicleSelection* g = garage.get();
  const int i = asking;
  asking = -1;
  setActive(panel, false);
  if (!g) return;
  // The vehicle on the card is the one on show (the card covers the step buttons).
  if (i != g->activeObjectIdx) return;
  const bool before = owned(*g, i);
  g->Buy();
  if (!before && owned(*g, i)) celebrate(i);
}

void PurchaseConfirm::Cancel() {
  if (VehicleSelection* g = garage.get()) g->BtnClickSound();
  asking = -1;
  setActive(panel, false);
}

void PurchaseConfirm::celebrate(int index) {
  ++celebrations;
  if (ParticleSystem* c = confetti.get()) {
    // A burst preset bursts when it is switched on, and on every Play after that.
    if (c->gameObject()->activeSelf()) c->Play();
    else c->gameObject()->setActive(true);
  }
  if (readInt(keys::Sound) == 0) play(cheer);
  endSpin();
  VehicleSelection* g = garage.get();
  if (g && index >= 0 && static_cast<size_t>(index) < g->vehicleList.size())
    if (GameObject* car = g->vehicleList[static_cast<size_t>(index)].get()) {
      spinning_.reset(car);
      spinFrom_ = car->localRotation();
      spinLeft = std::max(0.01f, spinSeconds);
    }
}

void PurchaseConfirm::endSpin() {
  if (GameObject* car = spinning_.get()) car->setLocalRotation(spinFrom_);
  spinning_.reset();
  spinLeft = 0.f;
}

// One full turn about the vertical axis, fast at first and settling into the pose it started
// from (game time).
void PurchaseConfirm::update() {
  if (spinLeft <= 0.f) return;
  GameObject* car = spinning_.get();
  VehicleSelection* g = garage.get();
  // Stepping to another vehicle ends the turn at once.
  if (!car || !car->activeSelf() || (g && g->vehicleList.size() > static_cast<size_t>(g->activeObjectIdx) &&
                                      g->vehicleList[static_cast<size_t>(g->activeObjectIdx)].get() != car)) {
    endSpin();
    return;
  }
  spinLeft = std::max(0.f, spinLeft - Engine::get().time().deltaTime);
  if (spinLeft <= 0.f) {
    endSpin();
    return;
  }
  const float t = 1.f - spinLeft / std::max(0.01f, spinSeconds);
  const float eased = 1.f - (1.f - t) * (1.f - t) * (1.f - t);
  car->setLocalRotation(quatFromEuler(Vec3(0.f, 360.f * eased, 0.f)) * spinFrom_);
}

PATROL_COMPONENT(PurchaseConfirm) {
  t.field("garage", &PurchaseConfirm::garage);
  t.field("panel", &PurchaseConfirm::panel);
  t.field("nameText", &PurchaseConfirm::nameText);
  t.field("priceText", &PurchaseConfirm::priceText);
  t.field("cashLeftText", &PurchaseConfirm::cashLeftText);
  t.field("confetti", &PurchaseConfirm::confetti);
  t.field("cheer", &PurchaseConfirm::cheer);
  t.field("nameSource", &PurchaseConfirm::nameSource);
  t.field("spinSeconds", &PurchaseConfirm::spinSeconds);
  t.field("asking", &PurchaseConfirm::asking);
  t.field("celebrations", &PurchaseConfirm::celebrations);
  t.field("spinLeft", &PurchaseConfirm::spinLeft);
  t.op("Ask", &PurchaseConfirm::Ask);
  t.op("Confirm", &PurchaseConfirm::Confirm);
  t.op("Cancel", &PurchaseConfirm::Cancel);
}

}  // namespace patrol
