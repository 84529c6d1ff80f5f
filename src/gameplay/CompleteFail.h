#pragma once
// The course's trigger zones, as the player's vehicle meets them. Every vehicle of the gameplay
// scene carries a CompleteFail (with the checkpoint chime on the same object); a zone is an
// object with a trigger BoxCollider and one of the tags below. Each checkpoint zone carries a
// Checkpoint. All delays are delayed calls in game time, dropped when the scene unloads.
//
//   "Crash"              fail the level 1.5 s later (the chase camera lets the vehicle go)
//   "Finish"             slow to 0.1, show the zone's first child, complete 0.6 s later
//   "Savepoint"          once per run: chime, camera flash, its first child becomes the respawn pose
//   "lerpcamtrue"        slow to 0.35 and glide the camera to cameraPos and back (fires once)
//   "lerpcamtrueFinish"  the same at 0.25
//   "disablecarbtn"      hide the controls caption and still the button beside it
#include "gameplay/GamePlayManager.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Component.h"
#include "state/Handover.h"

namespace patrol {

class CompleteFail : public Component, public CompleteFailStatics {
 public:
  Ref<GamePlayManager> career;
  // Pose the camera glides to, and the pose it glides back to. They differ per course: the
  // level start points them at the playing course's "CameraCine" and "CameraCineStart".
  Ref<GameObject> cameraPos;
  Ref<GameObject> cameraPosStart;
  Ref<GameObject> cameraitself;  // carries the chase camera

  void start() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;

  void enableCamCode();
  void enableCamCodef();
  void stageClear();
  void stageUnclear();

  // The zone dispatch for one entered zone object (what a trigger entry runs).
  void enterZone(GameObject& zone);

 private:
  // The gameplay controller whose level run the camera-move flags were last cleared for (empty
  // once that scene is gone, whatever comes to live at its address).
  static inline Ref<GamePlayManager> moveRun_;
  void moveCameraToward(GameObject* target, float dt);
  void switchChaseCamera(bool on);
};

class Checkpoint : public Component {
 public:
  bool isCheckpointCollected = false;
  void start() override;
};

}  // namespace patrol
