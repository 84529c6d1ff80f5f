#pragma once
// The gameplay scene's controller ("FinalScene"): level start and vehicle spawn, the outcome,
// the in-level buttons. Every level of every mode lives in the one scene.
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/render/Scene3D.h"
#include "platform/ui/Ui.h"
#include "state/Handover.h"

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
  std::vector<Ref<GameObject>> _cameraPositionMode1, _cameraPositionMode2, _cameraPositionMode3, _cameraPositionMode4,
      _cameraPositionMode5;
  std::vector<Ref<GameObject>> _cars;
  std::vector<Ref<GameObject>> _positionInEachLevelMode1, _positionInEachLevelMode2, _positionInEachLevelMode3,
      _positionInEachLevelMode4, _positionInEachLevelMode5;
  std::vector<Ref<GameObject>> mode1levels, mode2levels, mode3levels, mode4levels, mode5levels;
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
};

}  // namespace patrol
