#include "gameplay/GamePlayManager.h"

#include "platform/content/Registry.h"

namespace patrol {

PATROL_COMPONENT(GamePlayManager) {
  t.field("btnClick", &GamePlayManager::btnClick);
  t.field("rainsnownothing", &GamePlayManager::rainsnownothing);
  t.field("skyBoxs", &GamePlayManager::skyBoxs);
  t.field("mountainsMatChange", &GamePlayManager::mountainsMatChange);
  t.field("mountainsMat", &GamePlayManager::mountainsMat);
  t.field("directionalLightSettings", &GamePlayManager::directionalLightSettings);
  t.field("_camera", &GamePlayManager::_camera);
  t.field("_cameraPositionMode1", &GamePlayManager::_cameraPositionMode1);
  t.field("_cameraPositionMode2", &GamePlayManager::_cameraPositionMode2);
  t.field("_cameraPositionMode3", &GamePlayManager::_cameraPositionMode3);
  t.field("_cameraPositionMode4", &GamePlayManager::_cameraPositionMode4);
  t.field("_cameraPositionMode5", &GamePlayManager::_cameraPositionMode5);
  t.field("_cars", &GamePlayManager::_cars);
  t.field("_positionInEachLevelMode1", &GamePlayManager::_positionInEachLevelMode1);
  t.field("_positionInEachLevelMode2", &GamePlayManager::_positionInEachLevelMode2);
  t.field("_positionInEachLevelMode3", &GamePlayManager::_positionInEachLevelMode3);
  t.field("_positionInEachLevelMode4", &GamePlayManager::_positionInEachLevelMode4);
  t.field("_positionInEachLevelMode5", &GamePlayManager::_positionInEachLevelMode5);
  t.field("mode1levels", &GamePlayManager::mode1levels);
  t.field("mode2levels", &GamePlayManager::mode2levels);
  t.field("mode3levels", &GamePlayManager::mode3levels);
  t.field("mode4levels", &GamePlayManager::mode4levels);
  t.field("mode5levels", &GamePlayManager::mode5levels);
  t.field("levelFailPanel", &GamePlayManager::levelFailPanel);
  t.field("levelPausePanel", &GamePlayManager::levelPausePanel);
  t.field("LevelCompletePanel", &GamePlayManager::LevelCompletePanel);
  t.field("loadingPanel", &GamePlayManager::loadingPanel);
  t.field("cameraFlash", &GamePlayManager::cameraFlash);
  t.field("respawnButton", &GamePlayManager::respawnButton);
  t.field("currentLevel", &GamePlayManager::currentLevel);
  t.field("carIndex", &GamePlayManager::carIndex);
  t.field("gameplayCarsPanel", &GamePlayManager::gameplayCarsPanel);
  t.field("soundAudioSource", &GamePlayManager::soundAudioSource);
  t.field("musicAudioSource", &GamePlayManager::musicAudioSource);
  t.field("musictick", &GamePlayManager::musictick);
  t.field("soundtick", &GamePlayManager::soundtick);
  t.field("gamePlayText", &GamePlayManager::gamePlayText);
  t.field("gamePlayButton", &GamePlayManager::gamePlayButton);
  t.field("currentLevelNumber", &GamePlayManager::currentLevelNumber);
  t.field("totalcoinsonlevelwin", &GamePlayManager::totalcoinsonlevelwin);
}

}  // namespace patrol
