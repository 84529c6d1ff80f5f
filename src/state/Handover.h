#pragma once
// Cross-scene hand-over values: process-wide statics of the scene controllers. They start
// at 0/false/empty when the process starts, survive scene loads and are never saved.
// Each controller class derives from its statics struct, so LevelSelection::modeValue is
// the one value every reader and writer sees.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace patrol {

struct LevelSelectionStatics {
  static inline std::int32_t modeValue = 0;  // 0 none, 1..5
  static inline std::int32_t mode1lvlno = 0, mode2lvlno = 0, mode3lvlno = 0, mode4lvlno = 0, mode5lvlno = 0;
  static inline std::int32_t noOfLevelsCompleted = 0;
  // Level number statics by mode (1..5); nullptr for any other mode.
  static std::int32_t* levelOfMode(int mode);
};

struct GamePlayManagerStatics {
  static inline bool homeclickonLoading = false, loadingreplay = false;
  static inline bool isLevelComplete = false, isLevelFailed = false;
  static inline Ref<GameObject> checkpointTransform;
  static inline bool car1gpreward = false, car2gpreward = false, car3gpreward = false, car4gpreward = false,
                     car5gpreward = false, car6gpreward = false;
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
