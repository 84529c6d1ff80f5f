#pragma once
// The garage ("Garage"): the fifteen vehicles one at a time on the turntable, with price, four
// stat bars and the owned/locked view; buying with cash, choosing a vehicle for play, and the
// garage's rewarded video (100 cash, paid by the ad service).
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/ui/Ui.h"
#include "state/Handover.h"
#include "state/Rewards.h"

namespace patrol {

// The four stat bars of one vehicle, as fill fractions 0 (empty) to 1 (full). Authored in the
// vehicle table (content/vehicles.json, "stats"), which the gameplay vehicles also drive from.
struct VehicleInfo {
  float speed = 0.f;
  float handling = 0.f;
  float acceleration = 0.f;
  float grip = 0.f;
};
void to_json(nlohmann::json& j, const VehicleInfo& v);
void from_json(const nlohmann::json& j, VehicleInfo& v);

class VehicleSelection : public Component, public VehicleSelectionStatics {
 public:
  // The live garage controller, or none once its scene has unloaded.
  static inline Ref<VehicleSelection> instance;

  Ref<AudioSource> soundAudioSource;  // the click; its object is active only while sound is on
  Ref<AudioSource> musicAudioSource;
  Ref<GameObject> playButton;  // shown when the current vehicle is owned
  Ref<GameObject> loadingPanel;  // no operation reads it
  Ref<GameObject> watchVideoPanel;
  Ref<Text> totalEarningTxt;
  Ref<Text> priceText;
  Ref<Button> rightButton, leftButton;
  Ref<GameObject> insuficientCash;  // notice: the cash does not cover the price
  Ref<GameObject> buybutton;        // shown when the current vehicle is not owned
  Ref<GameObject> lockSprite;
  Ref<Image> speed, acceleration, handling, grip;
  std::vector<Ref<GameObject>> vehicleList;  // the models, in garage order
  std::vector<int> prices;                   // cash, same order
  std::vector<VehicleInfo> vehicleInfo_List;  // stats, same order
  // The garage's vehicles: the rows of the vehicle table its prices come from (a showroom with
  // fewer models shows only those).
  int vehicleCount() const { return static_cast<int>(std::min(prices.size(), vehicleList.size())); }
  bool isLocked = false;
  int activeObjectIdx = 0;
  Ref<GameObject> msgerrortext;  // hidden by the ad service

  void awake() override;
  void onEnable() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // Browsing
  void LeftFun();
  void RightFun();
  void backPressed();
  void showWatchVideoPanel();
  void closeWatchVideoPanel();
  void statsHolderDataAssigning();
  void setLeftRightButtons(int number, int min, int max);
  void setLocks();
  void LockFree();
  void BtnClickSound();

  // Buying and choosing
  void Buy();
  void inSufficientCashCancel();
  bool IsEnoughCash(int amount);
  void Play();
  void showNextScene();
  void Back();
  void watchRewardVideo();
  void rewardedVideoButtonAds() {}
  void noButtonads() {}

  void adsbtnClicked(std::string abc);

 private:
  void step(int delta);
  bool inRange(int index) const { return index >= 0 && static_cast<size_t>(index) < vehicleList.size(); }
  void ownedView();
  void lockedView();
  void playInteractable();

  rewards::Subscription noticeLent_;  // msgerrortext, for the ad service's no-video notice
};

}  // namespace patrol
