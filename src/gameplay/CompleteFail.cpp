#include "gameplay/CompleteFail.h"

#include "gameplay/LevelClock.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/Vehicle.h"

namespace patrol {

namespace {
Engine& engine() { return Engine::get(); }
}  // namespace

// The camera-move flags belong to the level run: they are cleared when the level starts, not
// when a vehicle starts. A trial vehicle swapped in during a move starts later in the same run
// and takes the move over where it is, so the move still returns and the chase camera comes
// back on, now behind the trial vehicle.
void CompleteFail::start() {
  GamePlayManager* run = career.get();
  if (run && moveRun_.get() == run) return;
  moveRun_.reset(run);
  lerpBoolf = false;
  resetlerpBoolf = false;
  lerpBoolfinish = false;
}

void CompleteFail::onTriggerEnter(Collider& other) {
  if (GameObject* zone = other.gameObject()) enterZone(*zone);
}

// ---------------------------------------------------------------- zone dispatch
// The first matching row runs. A crash does not look at the completion latch nor the finish at
// the failure latch: a crash after the finish (or a finish soon after a crash) still schedules
// the other outcome.

void CompleteFail::enterZone(GameObject& zone) {
  const std::string& tag = zone.tag();
  GamePlayManager* gm = career.get();

  if (tag == "Crash" && !GamePlayManager::isLevelFailed) {
    engine().log().info("when crash triggered...");
    if (gm) {
      if (GameObject* b = gm->respawnButton.get()) b->setActive(false);
      if (GameObject* cam = gm->_camera.get())
        if (auto* chase = cam->getComponent<ChaseCamera>()) chase->dropTarget();
    }
    invoke("stageUnclear", 1.5f);
    return;
  }
  if (tag == "Finish" && !GamePlayManager::isLevelComplete) {
    if (LevelClock* clock = LevelClock::instance.get()) clock->finishReached();
    engine().time().timeScale = 0.1f;
    engine().log().info("when finish triggered...");
    if (GameObject* burst = zone.child(0))
      burst->setActive(true);
    else
      engine().log().error("Finish zone '" + zone.path() + "' has no first child to show");
    invoke("stageClear", 0.6f);
    return;
  }
  if (tag == "Savepoint") {
    auto* cp = zone.getComponent<Checkpoint>();
    GameObject* marker = zone.child(0);
    if (!cp || !marker) {
      // A course that breaks the zone rules is reported, never half-collected.
      engine().log().error("Savepoint zone '" + zone.path() + "' needs a Checkpoint and a respawn marker as first child");
      return;
    }
    if (cp->isCheckpointCollected) return;
    engine().log().info("CHECKPOINT");
    cp->isCheckpointCollected = true;
    if (auto* chime = gameObject()->getComponent<AudioSource>()) chime->play();
    if (gm) gm->ShowCameraFlash();
    GamePlayManager::checkpointTransform.reset(marker);
    zone.setActive(false);
    return;
  }
  if (tag == "lerpcamtrue" || tag == "lerpcamtrueFinish") {
    const bool finish = tag == "lerpcamtrueFinish";
    (finish ? lerpBoolfinish : lerpBoolf) = true;
    engine().time().timeScale = finish ? 0.25f : 0.35f;
    // The zone fires once: its box collider is switched off.
    if (auto* box = zone.getComponent<BoxCollider>()) box->setEnabled(false);
    return;
  }
  if (tag == "disablecarbtn") {
    if (GamePlayManager* live = GamePlayManager::instance.get()) {
      if (Text* t = live->gamePlayText.get()) t->gameObject()->setActive(false);
      if (Button* b = live->gamePlayButton.get()) {
        if (auto* anim = b->gameObject()->getComponent<Animator>()) anim->setEnabled(false);
        b->interactable = false;
      }
    }
  }
}

// ---------------------------------------------------------------- cinematic camera move
// Every frame (game-time delta): approach cameraPos while a camera zone's flag is up, then
// return to cameraPosStart, then hand the camera back to the chase camera at normal speed.
// A delayed step is scheduled on every frame of a phase and none is cancelled; each acts on
// the flags in force when it fires.

void CompleteFail::update() {
  const float dt = engine().time().deltaTime;
  if (lerpBoolf || lerpBoolfinish) {
    switchChaseCamera(false);
    moveCameraToward(cameraPos.get(), dt);
    invoke("enableCamCode", 1.8f);
  } else if (resetlerpBoolf) {
    moveCameraToward(cameraPosStart.get(), dt);
    invoke("enableCamCodef", 0.15f);
  }
}

void CompleteFail::moveCameraToward(GameObject* target, float dt) {
  GameObject* cam = cameraitself.get();
  if (!cam || !target) return;
  const float k = 10.f * dt;
  cam->setPosition(lerpClamped(cam->position(), target->position(), k));
  cam->setRotation(nlerpClamped(cam->rotation(), target->rotation(), k));
}

void CompleteFail::switchChaseCamera(bool on) {
  if (GameObject* cam = cameraitself.get())
    if (auto* chase = cam->getComponent<ChaseCamera>()) chase->setEnabled(on);
}

void CompleteFail::enableCamCode() {
  if (lerpBoolf)
    lerpBoolf = false;
  else if (lerpBoolfinish)
    lerpBoolfinish = false;
  else
    return;
  resetlerpBoolf = true;
}

void CompleteFail::enableCamCodef() {
  lerpBoolf = false;
  resetlerpBoolf = false;
  switchChaseCamera(true);
  engine().time().timeScale = 1.f;
}

void CompleteFail::stageClear() {
  if (GamePlayManager* gm = career.get()) gm->LevelComplete();
}

void CompleteFail::stageUnclear() {
  if (GamePlayManager* gm = career.get()) gm->levelFailed();
}

void Checkpoint::start() { isCheckpointCollected = false; }

}  // namespace patrol

using namespace patrol;

PATROL_COMPONENT(CompleteFail) {
  t.field("career", &CompleteFail::career);
  t.field("cameraPos", &CompleteFail::cameraPos);
  t.field("cameraPosStart", &CompleteFail::cameraPosStart);
  t.field("cameraitself", &CompleteFail::cameraitself);
  t.op("enableCamCode", &CompleteFail::enableCamCode);
  t.op("enableCamCodef", &CompleteFail::enableCamCodef);
  t.op("stageClear", &CompleteFail::stageClear);
  t.op("stageUnclear", &CompleteFail::stageUnclear);
}

PATROL_COMPONENT(Checkpoint) { t.field("isCheckpointCollected", &Checkpoint::isCheckpointCollected); }
