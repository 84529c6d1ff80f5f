#pragma once
// The second ad network, simulated: initialised once with a game id, it loads its placements
// by itself and reports each ready to its listeners; the game asks whether a placement is
// ready and shows it. Two placements exist: the default one (a full-screen ad) and
// "rewardedVideo". A show ends with failed, skipped or finished. A show while any full-screen
// ad (its own or the primary network's) is open is refused with the error callback.
// Calls are made on the main thread; listener callbacks arrive on the network's SDK thread.
#include <string>

#include "platform/ads/AdTypes.h"

namespace patrol::ads {

inline const std::string kDefaultPlacementId = "default";
inline const std::string kRewardedPlacementId = "rewardedVideo";

// Callbacks in this order: ready, error, started, finished. They run on the SDK thread.
class SecondNetworkListener {
 public:
  virtual ~SecondNetworkListener() = default;
  virtual void onPlacementReady(const std::string& placementId) = 0;
  virtual void onNetworkError(const std::string& message) = 0;
  virtual void onPlacementStarted(const std::string& placementId) = 0;
  virtual void onPlacementFinished(const std::string& placementId, ShowResult result) = 0;
};

class SecondNetwork {
 public:
  // Once: later calls leave the network as it is, game id and all.
  static void initialize(const std::string& gameId, bool testMode);
  static bool isInitialized();
  static std::string gameId();
  static bool testMode();

  // A listener stays registered until removed; once removeListener returns it is never
  // called again (safe to destroy).
  static void addListener(SecondNetworkListener* l);
  static void removeListener(SecondNetworkListener* l);
  static int listenerCount();

  // The default placement, or a placement by id.
  static bool isReady();
  static bool isReady(const std::string& placementId);
  static void show();
  static void show(const std::string& placementId);
  // The placement on screen, "" when none.
  static std::string showing();
};

}  // namespace patrol::ads
