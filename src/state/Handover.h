#pragma once
// Cross-scene hand-over values: process-wide statics of the scene controllers. They start
// at 0/false/empty when the process starts, survive scene loads and are never saved.
// Each controller class derives from its statics struct, so LevelSelection::modeValue is
// the one value every reader and writer sees.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "state/Facts.h"

namespace patrol {

struct LevelSelectionStatics {
  static inline std::int32_t modeValue = 0;  // 0 none, 1..5
  // mode1lvlno .. mode5lvlno: the level chosen in each mode, 0 none.
#define PATROL_MODE_LEVEL_STATIC(n) static inline std::int32_t mode##n##lvlno = 0;
  PATROL_MODES(PATROL_MODE_LEVEL_STATIC)
#undef PATROL_MODE_LEVEL_STATIC
  static inline std::int32_t noOfLevelsCompleted = 0;
  // Level number statics by mode (1..5); nullptr for any other mode.
  static std::int32_t* levelOfMode(int mode);
};

struct GamePlayManagerStatics {
  static inline bool homeclickonLoading = false, loadingreplay = false;
  static inline bool isLevelComplete = false, isLevelFailed = false;
  static inline Ref<GameObject> checkpointTransform;
  // car1gpreward .. car6gpreward: the in-level offer put up that trial vehicle.
#define PATROL_TRIAL_FLAG(flag, vehicle) static inline bool flag = false;
  PATROL_TRIAL_VEHICLES(PATROL_TRIAL_FLAG)
#undef PATROL_TRIAL_FLAG
  // The offer flag of trial slot k (facts::kTrialVehicles[k]); nullptr outside the list.
  static bool* trialFlag(int slot);
  // Lowers every offer flag but the one of slot keep (-1: all).
  static void lowerTrialFlags(int keep = -1);
};

struct VehicleSelectionStatics {
  static inline bool showrewardedvideobool = false;
};

struct AllAdsFunctionsStatics {
  static inline bool BannerAtLeft = false;
};

struct CompleteFailStatics {
  static inline bool lerpBoolf = false, resetlerpBoolf = false, lerpBoolfinish = false;
};

// For automation: every static by "Owner.name", read as JSON and set from text.
struct StaticInfo {
  std::string name;
  std::function<nlohmann::json()> get;
  // Returns an error message, or "" on success.
  std::function<std::string(const std::string& value)> set;
};
const std::vector<StaticInfo>& handoverStatics();
// Back to process-start values (tests that reuse a process).
void resetHandover();

}  // namespace patrol
