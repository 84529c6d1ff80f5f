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

}  // namespace patrol::keys
