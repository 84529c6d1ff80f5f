#include "gameplay/GameplayHud.h"

#include <cmath>

#include "gameplay/GamePlayManager.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SettingsStore.h"
#include "platform/vehicle/Vehicle.h"
#include "state/Keys.h"

namespace patrol {

std::string GameplayHud::hintFor(InputDevice d) {
  switch (d) {
    case InputDevice::Touch: return "Hold GAS to drive, the arrows steer, BRAKE slows you down";
    case InputDevice::Gamepad: return "Right trigger drives, the left stick steers, left trigger brakes";
    case InputDevice::KeyboardMouse: break;
  }
  return "Hold \u2191 or W to drive, \u2190 \u2192 to steer, space brakes";
}

void GameplayHud::start() {
  cashAtStart_ = Engine::get().store().getInt(keys::TotalEarning);
  respawnOnlyAfterACheckpoint();
}

// After the level start (the first frame): a course without a "disablecarbtn" zone has no
// teaching stretch, so its caption would stay over the road for the whole level.
void GameplayHud::showHintOnlyWhereTaught() {
  hintChecked_ = true;
  GamePlayManager* gm = GamePlayManager::instance.get();
  GameObject* course = gm ? gm->playingCourse() : nullptr;
  GameObject* panel = hintPanel.get();
  if (!course || !panel) return;
  for (auto& child : course->children())
    if (child->tag() == "disablecarbtn") return;
  panel->setActive(false);
}

// Without a checkpoint the button would do nothing at all (not even its click): shown switched
// off until one is collected. After that the respawn's own 2 s lock owns the switch.
void GameplayHud::respawnOnlyAfterACheckpoint() {
  GamePlayManager* gm = GamePlayManager::instance.get();
  GameObject* o = gm ? gm->respawnButton.get() : nullptr;
  Button* b = o ? o->getComponent<Button>() : nullptr;
  if (!b) return;
  if (!GamePlayManager::checkpointTransform) {
    b->interactable = false;
    respawnHeld_ = true;
  } else if (respawnHeld_) {
    b->interactable = true;
    respawnHeld_ = false;
  }
}

// The "DRIVE!" caption sits over the road ahead: it has said its word once the car moves.
void GameplayHud::dropDriveCaptionOnceMoving() {
  GamePlayManager* gm = GamePlayManager::instance.get();
  Button* caption = gm ? gm->gamePlayButton.get() : nullptr;
  GameObject* car = gm ? gm->drivenCar() : nullptr;
  const VehicleController* v = car ? car->getComponent<VehicleController>() : nullptr;
  if (!caption || !v || std::fabs(v->speedKmh()) < 1.f) return;
  caption->gameObject()->setActive(false);
  captionGone_ = true;
}

void GameplayHud::update() {
  if (!hintChecked_) showHintOnlyWhereTaught();
  if (!captionGone_) dropDriveCaptionOnceMoving();
  respawnOnlyAfterACheckpoint();
  if (Text* r = rewardText.get(); r && r->gameObject()->activeInHierarchy())
    r->text = "+" + std::to_string(Engine::get().store().getInt(keys::TotalEarning) - cashAtStart_);
  if (Text* h = hintText.get(); h && h->gameObject()->activeInHierarchy())
    h->text = hintFor(Engine::get().input().lastDevice());
  VehicleController* v = VehicleController::current();
  const float kmh = v ? std::fabs(v->speedKmh()) : 0.f;
  if (Text* t = speedText.get()) t->text = std::to_string(static_cast<int>(std::lround(kmh)));
  if (Text* t = gearText.get()) {
    const int g = v ? v->gear() : 0;
    t->text = g < 0 ? "R" : (g == 0 ? "N" : std::to_string(g));
  }
  if (Image* i = speedDial.get()) i->fillAmount = maxDialKmh > 0.f ? clamp01(kmh / maxDialKmh) : 0.f;
}

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(GameplayHud) {
  t.field("speedText", &GameplayHud::speedText);
  t.field("gearText", &GameplayHud::gearText);
  t.field("speedDial", &GameplayHud::speedDial);
  t.field("hintText", &GameplayHud::hintText);
  t.field("hintPanel", &GameplayHud::hintPanel);
  t.field("rewardText", &GameplayHud::rewardText);
  t.field("maxDialKmh", &GameplayHud::maxDialKmh);
}
