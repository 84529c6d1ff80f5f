#pragma once
// What the game hands the vehicles (the platform knows none of the game's settings keys or
// scenes): set once at start-up by the game (src/state/PlatformSettings.cpp), read as the
// vehicles need it. Unset, the AUTO switch stays off and vehicles make no engine sound.
#include <functional>
#include <string>

namespace patrol {

struct VehicleSettings {
  // Settings-store key of the AUTO switch (auto-accelerate, saved across runs); "" for none.
  std::string autoAccelerateKey;
  // Settings-store keys of tilt steering: the switch (1 on; off when missing) and its
  // sensitivity (1 gentle .. 5 sharp; 3 when missing); "" for none.
  std::string tiltKey, tiltSensitivityKey;
  // Whether vehicles make engine sound now (the player's sound setting, the scene shown).
  std::function<bool()> soundAllowed;
};

VehicleSettings& vehicleSettings();

}  // namespace patrol
