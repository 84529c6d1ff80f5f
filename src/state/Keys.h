#pragma once
// Every settings-store key the game uses, in one place. A missing key reads 0.
#include <string>

namespace patrol::keys {

inline constexpr const char* Sound = "Sound";                  // 0 on, 1 off
inline constexpr const char* Music = "Music";                  // 0 on, 1 off
inline constexpr const char* TotalEarning = "TotalEarning";    // cash
inline constexpr const char* SelectedVehicleIndex = "SelectedVehicleIndex";  // 0..14
inline constexpr const char* Vehicle = "Vehicle";              // copy of the chosen index
inline constexpr const char* Loadingw = "Loadingw";            // written 1 on restart
inline constexpr const char* LevelsCompleted = "LevelsCompleted";          // never written
inline constexpr const char* selectedLevelNumber = "selectedLevelNumber";  // never written
// Our own: auto-accelerate for touch play (1 on).
inline constexpr const char* AutoAccelerate = "AutoAccelerate";

// Families: a stem and a decimal number with no separator.
inline std::string LevelsCompletedMode(int mode) { return "LevelsCompletedMode" + std::to_string(mode); }  // 1..5
inline std::string Unlockmode(int mode) { return "Unlockmode" + std::to_string(mode); }                    // 2..5
inline std::string CashRewarded(int mode) { return "CashRewarded" + std::to_string(mode); }                // 1..5
inline std::string VehicleOwned(int index) { return "Vehicle" + std::to_string(index); }                   // 0..14

// Our own records of how well each level went, per mode 1..5 and level 1..10:
// the best finishing time in whole milliseconds of game time (0 none yet), and the stars
// earned, 1..3, never lowered (0 none yet).
inline std::string BestTimeMs(int mode, int level) {
  return "BestTimeMsMode" + std::to_string(mode) + "Level" + std::to_string(level);
}
inline std::string Stars(int mode, int level) { return "StarsMode" + std::to_string(mode) + "Level" + std::to_string(level); }
// Our own: the ghost of the best run is driven beside the player (0 on, also when missing; 1 off).
inline constexpr const char* GhostCar = "GhostCar";
// Our own: the LANGUAGE row (0 follows the system; else 1 + the language's place in the
// settings row's list: 1 English, 2 Spanish, 3 Brazilian Portuguese, 4 French, 5 German,
// 6 Italian, 7 Russian, 8 Turkish, 9 Polish, 10 Indonesian).
inline constexpr const char* Language = "Language";

}  // namespace patrol::keys
