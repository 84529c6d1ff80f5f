#pragma once
#include <string>
// The five scenes of the game, loaded by name.
namespace patrol::scenes {
inline constexpr const char* Splash = "Splash";
inline constexpr const char* MainMenu = "MainMenu";
inline constexpr const char* Garage = "Garage";
inline constexpr const char* LevelSelection = "LevelSelection";
inline constexpr const char* FinalScene = "FinalScene";
inline bool isGameScene(const std::string& n) {
  return n == Splash || n == MainMenu || n == Garage || n == LevelSelection || n == FinalScene;
}
}  // namespace patrol::scenes
