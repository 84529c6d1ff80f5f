#pragma once
// The ad service (placeholder until the ad networks land): found through Instance(),
// survives scene loads, and logs each call it is asked for.
#include <string>

#include "platform/engine/Component.h"
#include "state/Handover.h"

namespace patrol {

class AllAdsFunctions : public Component, public AllAdsFunctionsStatics {
 public:
  static inline Ref<AllAdsFunctions> _instance;
  // The live service, found in the loaded scenes when needed; nullptr when there is none.
  static AllAdsFunctions* Instance();

  void awake() override;

  void showOnebannerAtATime(bool loadingB, bool mainmenuB, bool exitB, bool pauseB, bool failcomplete, bool settingsB,
                            bool levelSelectionB);
  void showOneRectangleAtATime(bool exitR, bool pauseR, bool rewardScreenR, bool settingMenuR, bool winloseR);
  void ShowInterstitail();
  void ShowInterstitailExtra();
  void showReelAdMobInterstital();
  void showAdMobInterstitalReel();
  void ShowRewardedReelADS();

 private:
  void note(const std::string& call);
};

}  // namespace patrol
