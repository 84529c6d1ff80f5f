/*
 * Runs the garage screen from one index, activeObjectIdx, into three parallel tables: models,
 * prices and stats. step moves the index and refreshes the model, price and bars, while update
 * redraws the cash, arrows and lock view from the saved settings each frame. A purchase therefore
 * needs only to write the store, and the next update shows its result. From awake or onEnable
 * until onDestroy the object is published as instance and lends its notice to the reward code.
 */
#include "menus/VehicleSelection.h"

#include "menus/MenuCommon.h"
#include "menus/Promotions.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SettingsStore.h"
#include "state/Cash.h"
#include "state/Facts.h"
#include "state/Keys.h"
#include "state/Scenes.h"

namespace patrol {

using namespace menus;

void to_json(nlohmann::json& j, const VehicleInfo& v) {
  j = {{"speed", v.speed}, {"handling", v.handling}, {"acceleration", v.acceleration}, {"grip", v.grip}};
}

// There are no defaults: the first stat that is missing, not a number or out of range throws.
// Fields are set one at a time, so a throw at grip leaves the three before it already assigned.
void from_json(const nlohmann::json& j, VehicleInfo& v) {
  if (!j.is_object()) throw std::runtime_error("expected {\"speed\", \"handling\", \"acceleration\", \"grip\"}");
  auto frac = [&](const char* name) {
    if (!j.contains(name) || !j[name].is_number()) throw std::runtime_error(std::string("stat '") + name + "' must be a number");
    const float f = j[name].get<float>();
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The ends 0 and 1 are accepted.
    if (!(f >= 0.f && f <= 1.f)) throw std::runtime_error(std::string("stat '") + name + "' must be a fraction from 0 to 1");
    return f;
  };
  v.speed = frac("speed");
  v.handling = frac("handling");
  v.acceleration = frac("acceleration");
  v.grip = frac("grip");
}

// ---------------------------------------------------------------- scene start and frame

void VehicleSelection::awake() {
  instance.reset(this);
  // The lender is a callback, so msgerrortext is looked up when the notice is needed rather than
  // now. It captures this, which is why onDestroy has to end the subscription.
  noticeLent_ = rewards::lendNotice([this] { return msgerrortext.get(); });
  // The three tables come from the scene (the vehicle table); a mismatch is a content fault.
  const std::string where = gameObject()->path() + ": VehicleSelection";
  // A mismatch is logged and the scene carries on. With 15 models and 14 prices, vehicleCount() is
  // 14, so the last model can be browsed but Buy does not sell it.
  if (prices.size() != vehicleList.size() || vehicleInfo_List.size() != vehicleList.size())
    Engine::get().log().error(where + ": vehicleList (" + std::to_string(vehicleList.size()) + "), prices (" +
                              std::to_string(prices.size()) + ") and vehicleInfo_List (" + std::to_string(vehicleInfo_List.size()) +
                              ") differ in length; vehicles without a price cannot be bought");
  for (size_t i = 0; i < prices.size(); ++i)
    if (prices[i] < 0) Engine::get().log().error(where + ": prices[" + std::to_string(i) + "] is negative; that vehicle cannot be bought");
}

void VehicleSelection::onDestroy() {
  // If another garage has already taken instance, this one's destruction must not clear the newer
  // registration.
  if (instance.get() == this) instance.reset();
  noticeLent_.reset();
}

// Each time the garage is enabled (at scene start, before the first frame).
void VehicleSelection::onEnable() {
  // Lowers the flag that watchRewardVideo raises, so a request made before this enable does not
  // carry over.
  showrewardedvideobool = false;
  instance.reset(this);
  noticeLent_ = rewards::lendNotice([this] { return msgerrortext.get(); });
  Engine::get().listenerVolume = 1.f;
  showNumber(totalEarningTxt, readInt(keys::TotalEarning));
  // LockFree accepts nothing but a stored 1 as owned, so the first vehicle's key is written before
  // the first update reads it.
  writeInt(keys::VehicleOwned(0), 1);
  applySwitch(soundAudioSource, keys::Sound, "BG Sound ON", "BG Sound OFF");
  applySwitch(musicAudioSource, keys::Music, "BG Music oN", "BG MUSIC oFF");
  statsHolderDataAssigning();
}

void VehicleSelection::start() {
  // The time scale belongs to the engine, not the scene, so whatever the previous scene left is
  // put back to normal speed.
  Engine::get().time().timeScale = 1.f;
  Engine::get().sleepTimeout = -1;  // never sleep; stays in force after the garage
  isLocked = false;
  banners(false, false, true, false, false, false, false);
  rectangles(false, false, false, false, false);
}

void VehicleSelection::update() {
  showNumber(totalEarningTxt, readInt(keys::TotalEarning));
  // The limits are inclusive, hence the size less one: 15 models give 0 to 14.
  setLeftRightButtons(activeObjectIdx, 0, static_cast<int>(vehicleList.size()) - 1);
  setLocks();
  LockFree();
}

// ---------------------------------------------------------------- browsing

void VehicleSelection::setLeftRightButtons(int number, int min, int max) {
  auto set = [](const Ref<Button>& b, bool on) {
    setActive(b, on);
    if (Button* btn = b.get()) btn->interactable = on;
  };
  if (number != min && number != max) {
    set(leftButton, true);
    set(rightButton, true);
  }
  if (number == min) {
    set(leftButton, false);
    set(rightButton, true);
  }
  if (number == max) {
    set(rightButton, false);
    set(leftButton, true);
  }
}

void VehicleSelection::ownedView() {
  setActive(playButton, true);
  setActive(buybutton, false);
  setActive(lockSprite, false);
  isLocked = false;
}

void VehicleSelection::lockedView() {
  setActive(playButton, false);
  setActive(buybutton, true);
  setActive(lockSprite, true);
  isLocked = true;
}

void VehicleSelection::playInteractable() {
  if (GameObject* o = playButton.get())
    if (Button* b = o->getComponent<Button>()) b->interactable = true;
}

// First pass of the lock view: it locks just when the index is accepted and the key reads 0.
// LockFree runs after it and has the last word.
void VehicleSelection::setLocks() {
  const int i = activeObjectIdx;
  if (facts::isVehicleIn(i, vehicleCount()) && readInt(keys::VehicleOwned(i)) == 0) {
    lockedView();
  } else {
    ownedView();
    playInteractable();
  }
}

// Runs after setLocks, so the frame ends owned exactly when the key reads 1.
void VehicleSelection::LockFree() {
  const int i = activeObjectIdx;
  // Stricter than setLocks: an index that isVehicleIn refuses, or a key that is neither 0 nor 1,
  // passes there as owned but ends the frame locked here.
  if (facts::isVehicleIn(i, vehicleCount()) && readInt(keys::VehicleOwned(i)) == 1) {
    ownedView();
  } else {
    lockedView();
    playInteractable();
  }
}

// A step that would leave the vehicle list is refused (the step button towards an end is
// hidden there; a call from elsewhere must not index past the list).
void VehicleSelection::step(int delta) {
  // The click sounds before the range check, so a refused step is still heard.
  BtnClickSound();
  const int next = activeObjectIdx + delta;
  if (!inRange(next)) return;
  activeObjectIdx = next;
  // Hides the whole list, not just the previous model, so it does not matter which models the
  // scene left active.
  for (auto& v : vehicleList) setActive(v, false);
  setActive(vehicleList[activeObjectIdx], true);
  // inRange covers the models only, and prices can be the shorter table, so the price index needs
  // its own check.
  if (static_cast<size_t>(activeObjectIdx) < prices.size())
    if (Text* t = priceText.get()) t->text = std::to_string(prices[activeObjectIdx]);
  statsHolderDataAssigning();
}

void VehicleSelection::LeftFun() { step(-1); }
void VehicleSelection::RightFun() { step(+1); }

// Copies the current vehicle's fractions straight into the bars' fill amounts. An index without a
// stats row leaves the bars untouched.
void VehicleSelection::statsHolderDataAssigning() {
  if (activeObjectIdx < 0 || static_cast<size_t>(activeObjectIdx) >= vehicleInfo_List.size()) return;
  const VehicleInfo& v = vehicleInfo_List[activeObjectIdx];
  if (Image* i = speed.get()) i->fillAmount = v.speed;
  if (Image* i = acceleration.get()) i->fillAmount = v.acceleration;
  if (Image* i = handling.get()) i->fillAmount = v.handling;
  if (Image* i = grip.get()) i->fillAmount = v.grip;
}

void VehicleSelection::backPressed() {
  BtnClickSound();
  Engine::get().loadScene(scenes::MainMenu);
}

void VehicleSelection::showWatchVideoPanel() {
  BtnClickSound();
  setActive(watchVideoPanel, true);
}

void VehicleSelection::closeWatchVideoPanel() {
  BtnClickSound();
  setActive(watchVideoPanel, false);
}

void VehicleSelection::BtnClickSound() {
  // The sound key is inverted: 0 means on.
  if (readInt(keys::Sound) == 0) play(soundAudioSource);
}

// ---------------------------------------------------------------- buying and choosing

void VehicleSelection::Buy() {
  const int i = activeObjectIdx;
  debugLine("Active Object Index " + std::to_string(i));
  // Vehicle 0 is never sold: it is always owned. The prices are the vehicle table's.
  const bool priced = i >= 1 && i < vehicleCount() && prices[static_cast<size_t>(i)] >= 0;
  // A vehicle already owned is not sold again (a second press in the same frame, a second
  // finger on the button): the cash is taken once.
  if (priced && readInt(keys::VehicleOwned(i)) == 1) return;
  // An exact balance is enough: 500 in cash buys a vehicle priced 500. The priced test comes first
  // because it also guards the index into prices.
  if (priced && cash::balance() >= prices[i]) {
    {
      // The price and the vehicle reach the disk together, or neither does.
      StoreBatch purchase(Engine::get().store());
      writeInt(keys::VehicleOwned(i), 1);
      cash::move(prices[i], cash::Reason::Purchase, "vehicle " + std::to_string(i));
    }
    BtnClickSound();
    return;
  }
  // Reached when the balance is short, and also for vehicle 0 or one without a usable price.
  setActive(insuficientCash, true);
  // The method is named in a string, which the compiler cannot check; a rename has to change both.
  invoke("inSufficientCashCancel", 2.f);
  BtnClickSound();
}

void VehicleSelection::inSufficientCashCancel() { setActive(insuficientCash, false); }

// A query with a side effect: a false answer also raises the notice. An amount equal to the cash
// counts as enough.
bool VehicleSelection::IsEnoughCash(int amount) {
  if (readInt(keys::TotalEarning) >= amount) return true;
  setActive(insuficientCash, true);
  return false;
}

void VehicleSelection::Play() {
  {
    StoreBatch choice(Engine::get().store());  // both copies of the choice, in one commit
    writeInt(keys::Vehicle, activeObjectIdx);
    writeInt(keys::SelectedVehicleIndex, activeObjectIdx);
  }
  BtnClickSound();
  // The scene load is asked for after the batch has closed, so the choice is in the store before
  // level selection starts.
  Engine::get().loadScene(scenes::LevelSelection);
}

void VehicleSelection::showNextScene() { Engine::get().loadScene(scenes::LevelSelection); }

void VehicleSelection::Back() {
  BtnClickSound();
  Engine::get().loadScene(scenes::MainMenu);
}

// The selector goes up first; the ad service pays the garage reward when a video completes.
void VehicleSelection::watchRewardVideo() {
  showrewardedvideobool = true;
  ShowRewardedReelADS();
}

void VehicleSelection::adsbtnClicked(std::string abc) { promotions::openKey(promotions::Table::Shared, abc); }

// These strings are the names by which fields and operations are reached from outside the class,
// so spellings such as insuficientCash have to match their users exactly. rewardedVideoButtonAds
// and noButtonads have empty bodies; a button bound to either does nothing.
PATROL_COMPONENT(VehicleSelection) {
  t.field("soundAudioSource", &VehicleSelection::soundAudioSource);
  t.field("musicAudioSource", &VehicleSelection::musicAudioSource);
  t.field("playButton", &VehicleSelection::playButton);
  t.field("loadingPanel", &VehicleSelection::loadingPanel);
  t.field("watchVideoPanel", &VehicleSelection::watchVideoPanel);
  t.field("totalEarningTxt", &VehicleSelection::totalEarningTxt);
  t.field("priceText", &VehicleSelection::priceText);
  t.field("rightButton", &VehicleSelection::rightButton);
  t.field("leftButton", &VehicleSelection::leftButton);
  t.field("insuficientCash", &VehicleSelection::insuficientCash);
  t.field("buybutton", &VehicleSelection::buybutton);
  t.field("lockSprite", &VehicleSelection::lockSprite);
  t.field("speed", &VehicleSelection::speed);
  t.field("acceleration", &VehicleSelection::acceleration);
  t.field("handling", &VehicleSelection::handling);
  t.field("grip", &VehicleSelection::grip);
  t.field("vehicleList", &VehicleSelection::vehicleList);
  t.field("prices", &VehicleSelection::prices);
  t.field("vehicleInfo_List", &VehicleSelection::vehicleInfo_List);
  t.field("isLocked", &VehicleSelection::isLocked);
  t.field("activeObjectIdx", &VehicleSelection::activeObjectIdx);
  t.field("msgerrortext", &VehicleSelection::msgerrortext);
  t.op("LeftFun", &VehicleSelection::LeftFun);
  t.op("RightFun", &VehicleSelection::RightFun);
  t.op("backPressed", &VehicleSelection::backPressed);
  t.op("showWatchVideoPanel", &VehicleSelection::showWatchVideoPanel);
  t.op("closeWatchVideoPanel", &VehicleSelection::closeWatchVideoPanel);
  t.op("statsHolderDataAssigning", &VehicleSelection::statsHolderDataAssigning);
  t.op("setLocks", &VehicleSelection::setLocks);
  t.op("LockFree", &VehicleSelection::LockFree);
  t.op("BtnClickSound", &VehicleSelection::BtnClickSound);
  t.op("Buy", &VehicleSelection::Buy);
  t.op("inSufficientCashCancel", &VehicleSelection::inSufficientCashCancel);
  t.op("IsEnoughCash", &VehicleSelection::IsEnoughCash);
  t.op("Play", &VehicleSelection::Play);
  t.op("showNextScene", &VehicleSelection::showNextScene);
  t.op("Back", &VehicleSelection::Back);
  t.op("watchRewardVideo", &VehicleSelection::watchRewardVideo);
  t.op("rewardedVideoButtonAds", &VehicleSelection::rewardedVideoButtonAds);
  t.op("noButtonads", &VehicleSelection::noButtonads);
  t.op("adsbtnClicked", &VehicleSelection::adsbtnClicked);
}

}  // namespace patrol
