#pragma once
// The gameplay scene's controller ("FinalScene"): level start and vehicle spawn, the outcome,
// the in-level buttons. Every level of every mode lives in the one scene.
//
// Contents of GamePlayManager.cpp, in order: level start (start, spawnPlayerCar, the mode
// dressing, checkSettings), per frame (labels, keyboard shortcuts, focus), the camera flash,
// the outcome (LevelComplete, levelFailed, unlockCarGamePlay), the in-level buttons (pause,
// resume, restart, next, home, respawn, the sound and music toggles), promotion links.
#include <array>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/render/Scene3D.h"
#include "platform/ui/Ui.h"
#include "state/Facts.h"
#include "state/Handover.h"
#include "state/Rewards.h"

namespace patrol {

class GamePlayManager : public Component, public GamePlayManagerStatics {
 public:
  // The live controller, or null once its scene has unloaded.
  static inline Ref<GamePlayManager> instance;

  Ref<AudioSource> btnClick;
  std::vector<Ref<GameObject>> rainsnownothing;
  std::vector<MaterialRef> skyBoxs;
  std::vector<TextureRef> mountainsMatChange;
  std::vector<Ref<GameObject>> mountainsMat;
  Ref<Light> directionalLightSettings;
  Ref<GameObject> _camera;
  // Per mode (element m-1: fields "_cameraPositionMode{m}", "_positionInEachLevelMode{m}",
  // "mode{m}levels"), each with one entry per level.
  std::array<std::vector<Ref<GameObject>>, facts::kModes> _cameraPositionMode;
  std::vector<Ref<GameObject>> _cars;
  std::array<std::vector<Ref<GameObject>>, facts::kModes> _positionInEachLevelMode;
  std::array<std::vector<Ref<GameObject>>, facts::kModes> modelevels;
  Ref<GameObject> levelFailPanel, levelPausePanel, LevelCompletePanel, loadingPanel;
  Ref<GameObject> cameraFlash;
  Ref<GameObject> respawnButton;
  int currentLevel = 0;
  int carIndex = 0;
  Ref<GameObject> gameplayCarsPanel;
  Ref<AudioSource> soundAudioSource, musicAudioSource;
  Ref<GameObject> musictick, soundtick;
  Ref<Text> gamePlayText;
  Ref<Button> gamePlayButton;
  Ref<Text> currentLevelNumber;
  Ref<Text> totalcoinsonlevelwin;

  // --- level start (Engine: before the scene's first frame)
  void start() override;
  // Becomes the live controller (instance), which takes the trial vehicles videos grant.
  void goLive();
  void spawnPlayerCar();
  void checkSettings();

  // --- per frame: the level and cash labels; Escape/P pause and resume, R respawns
  void update() override;
  // Losing the window's focus during play pauses the game.
  void onApplicationFocus(bool focused) override;

  // --- camera flash (checkpoints): shown 0.2 s of game time
  void ShowCameraFlash();
  void hideCameraFlash();

  // --- outcome
  void LevelComplete();
  void levelFailed();
  void unlockCarGamePlay(int IndexC);

  // --- in-level buttons
  void Pause();
  void Resume();
  void Restart();
  void Next();
  void mainMenu();
  void respawnCar(GameObject* respawnButton);
  Routine makeInteractable(Ref<GameObject> btn);
  void Soundbtnclick();
  void Musicbtnclick();
  void BtnClickSound();
  void hidegameplaytextbutton();

  // --- promotion links (the main menu's seven keys and two fixed targets)
  void adsbtnClicked(std::string abc);
  void openPromoLinkA();
  void openPromoLinkB();

  // The vehicle being driven (_cars[carIndex]), or null.
  GameObject* drivenCar() const;
  // The course root of the level being played, or null (no mode chosen, a short array).
  GameObject* playingCourse() const;
  // A trial vehicle granted by a watched video takes the driven one's place (rewards::grantTrial).
  // The stored vehicle choice is untouched: the trial lasts until the gameplay scene loads again.
  void swapInTrialVehicle(int index);
  // Course roots, vehicle start markers and camera start markers of a mode; null otherwise.
  const std::vector<Ref<GameObject>>* levelsOfMode(int mode) const;
  const std::vector<Ref<GameObject>>* vehicleStartsOfMode(int mode) const;
  const std::vector<Ref<GameObject>>* cameraStartsOfMode(int mode) const;

 private:
  void dressForMode(int mode, GameObject* course);
  void pointCinematicCamera(GameObject* course);
  void applySound(bool on);
  void pauseLevel(bool fullScreenAd);
  bool paused() const;
  bool leaving() const;  // the loading screen is up

  rewards::Subscription trialGrants_;  // while this is the live controller
};

}  // namespace patrol
