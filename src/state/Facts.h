#pragma once
// The game's facts, each written once: the modes and their levels with what belongs to each
// mode, the rewards, the vehicles lent by the in-level offer. Code that counts modes or levels,
// pays a reward or serves a trial vehicle takes it from here.
//
// Families of names (mode1lvlno .. mode5lvlno, mode1levels .., car1gpreward ..) are made from
// the lists below with PATROL_MODES and PATROL_TRIAL_VEHICLES.
#include <array>
#include <cstddef>

namespace patrol::facts {

// ---------------------------------------------------------------- modes and levels

// The modes, by number: X(number).
#define PATROL_MODES(X) X(1) X(2) X(3) X(4) X(5)

inline constexpr int kModes = 0
#define PATROL_MODE_COUNT(n) +1
    PATROL_MODES(PATROL_MODE_COUNT)
#undef PATROL_MODE_COUNT
    ;
inline constexpr int kLevelsPerMode = 10;  // levels 1 .. kLevelsPerMode in every mode

constexpr bool isMode(int mode) { return mode >= 1 && mode <= kModes; }
constexpr bool isLevel(int level) { return level >= 1 && level <= kLevelsPerMode; }
// A mode is finished when its "LevelsCompletedMode" key reads this.
inline constexpr int kFinished = kLevelsPerMode;

// How the gameplay scene is dressed for a mode. The indices are into the gameplay controller's
// scene-authored arrays.
struct Dressing {
  bool environment;  // the course's environment object (its first child) is on
  int texture;       // index into mountainsMatChange, -1 unchanged
  int sky;           // index into skyBoxs
  int weather;       // index into rainsnownothing, -1 none
  float light;       // directional light intensity
  const char* line;  // the log line of the dressing (followed by the count of retextured objects)
};

struct Mode {
  int number;
  // Shown when the mode is chosen while locked; null for the first mode, which is always open.
  const char* lockMessage;
  Dressing dressing;
};

inline constexpr std::array<Mode, kModes> kModeTable{{
    {1, nullptr, {false, -1, 4, -1, 1.0f, "when random index is 0 ...show meshrender length...."}},
    {2, "Please finish all levels of first mode to unlock this mode.",
     {false, -1, 3, -1, 1.0f, "when random index is 1 ...show meshrender length...."}},
    {3, "Please finish all levels of two modes to unlock this mode.",
     {true, 1, 2, 0, 0.6f, "when random index is 2 ...show meshrender length...."}},
    {4, "Please finish all levels of three modes to unlock this mode.",
     {true, 2, 1, 1, 0.6f, "when random index is 2 ...show meshrender length...."}},
    {5, "Please finish all levels of four modes to unlock this mode.",
     {false, -1, 0, -1, 1.0f, "when random index is 2 ...show meshrender length...."}},
}};

// The row of mode 1 .. kModes (check isMode first).
constexpr const Mode& mode(int number) { return kModeTable[static_cast<std::size_t>(number - 1)]; }

constexpr bool modeTableInOrder() {
  for (int i = 0; i < kModes; ++i)
    if (kModeTable[static_cast<std::size_t>(i)].number != i + 1) return false;
  return true;
}
static_assert(modeTableInOrder(), "one row per mode, in mode order");
static_assert(kModeTable[0].lockMessage == nullptr, "the first mode is always open");

// ---------------------------------------------------------------- rewards

inline constexpr int kLevelRewardMin = 400;  // a completed level pays a whole number drawn
inline constexpr int kLevelRewardMax = 499;  // uniformly from min to max, both included
inline constexpr int kModeBonus = 3000;      // once per mode, when every level of it is done
inline constexpr int kVideoReward = 100;     // a rewarded video watched from the garage

// ---------------------------------------------------------------- vehicles

// The garage's vehicles, garage indices 0 .. vehicleCount() - 1: the rows of the vehicle table
// (content/vehicles.json). Vehicle 0 is always owned; the others are bought.
int vehicleCount();
constexpr bool isVehicleIn(int index, int count) { return index >= 0 && index < count; }

// ---------------------------------------------------------------- trial vehicles

// The in-level offer lends these vehicles for the rest of the run, each behind its own offer
// flag of the gameplay controller: X(flag, vehicle index). The reward dispatch serves the
// flags in this order.
#define PATROL_TRIAL_VEHICLES(X) X(car1gpreward, 3) X(car2gpreward, 4) X(car3gpreward, 6) X(car4gpreward, 7) \
  X(car5gpreward, 11) X(car6gpreward, 14)

inline constexpr std::array kTrialVehicles{
#define PATROL_TRIAL_INDEX(flag, vehicle) vehicle,
    PATROL_TRIAL_VEHICLES(PATROL_TRIAL_INDEX)
#undef PATROL_TRIAL_INDEX
};

// The offer flag's place in the list for a trial vehicle, or -1 when the vehicle is not lent.
constexpr int trialSlot(int vehicle) {
  for (std::size_t k = 0; k < kTrialVehicles.size(); ++k)
    if (kTrialVehicles[k] == vehicle) return static_cast<int>(k);
  return -1;
}

}  // namespace patrol::facts
