// Rewarded videos and their rewards. Every offer of the game raises a reward-context flag and
// calls ShowRewardedReelADS, which prefers the second network's "rewardedVideo" and falls back
// to the primary network's video. The reward is chosen when a video ends, from the flag then
// raised: one reward per watched video, whichever network served it.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "ads/AllAdsFunctions.h"
#include "gameplay/GamePlayManager.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/store/SettingsStore.h"
#include "state/Keys.h"

namespace patrol {

namespace {

void debugLine(const std::string& line) {
  if (Engine* e = Engine::current()) e->log().debug(line);
}

// The garage's reward: cash, saturating rather than wrapping at the 32-bit limit. The payment
// is logged with its amount and the new total, like every change of the cash.
void creditCash(int amount) {
  SettingsStore& store = Engine::get().store();
  const std::int32_t before = store.getInt(keys::TotalEarning);
  const std::int64_t sum = static_cast<std::int64_t>(before) + amount;
  const auto after = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  store.setInt(keys::TotalEarning, after);
  Engine::get().log().info("TotalEarning +" + std::to_string(static_cast<std::int64_t>(after) - before) +
                           " for a rewarded video -> " + std::to_string(after));
}

GameObject* carAt(const GamePlayManager& gm, int index) {
  if (index < 0 || static_cast<size_t>(index) >= gm._cars.size()) return nullptr;
  return gm._cars[static_cast<size_t>(index)].get();
}

}  // namespace

// ---------------------------------------------------------------- primary network video

void AllAdsFunctions::RequestRewardBasedVideo(const std::string& rewardedID) {
  if (!live("RequestRewardBasedVideo")) return;
  rewardedVideoID = rewardedID;
  rewardBasedVideo = &ads::PrimaryRewardedVideo::instance();
  if (!rewardHandlersAttached_) {
    // Once per process: each event reaches each handler once, however often this runs.
    rewardHandlersAttached_ = true;
    ads::PrimaryRewardedVideo& v = *rewardBasedVideo;
    const Ref<AllAdsFunctions> self = selfRef();
    v.onAdLoaded().add([self] { post(self, &AllAdsFunctions::HandleRewardBasedVideoLoaded); });
    v.onAdFailedToLoad().add([self](const std::string& message) {
      Engine::get().mainQueue().post([self, message] {
        if (AllAdsFunctions* s = self.get()) s->HandleRewardBasedVideoFailedToLoad(message);
      });
    });
    v.onAdOpening().add([self] { post(self, &AllAdsFunctions::HandleRewardBasedVideoOpened); });
    v.onAdStarted().add([self] { post(self, &AllAdsFunctions::HandleRewardBasedVideoStarted); });
    // The reward and the close carry the show that was on when the network raised them.
    v.onAdRewarded().add([self](const ads::Reward& reward) {
      const std::uint64_t show = primaryVideoShow_.load();
      Engine::get().mainQueue().post([self, reward, show] {
        if (AllAdsFunctions* s = self.get())
          if (s->takePrimaryReward(show)) s->HandleRewardBasedVideoRewarded(reward);
      });
    });
    v.onAdClosed().add([self] {
      const std::uint64_t show = primaryVideoShow_.load();
      Engine::get().mainQueue().post([self, show] {
        if (AllAdsFunctions* s = self.get()) {
          s->primaryVideoClosed(show);
          s->HandleRewardBasedVideoClosed();
        }
      });
    });
  }
  rewardBasedVideo->loadAd(createAdRequest(), rewardedID);
}

void AllAdsFunctions::HandleRewardBasedVideoLoaded() { debugLine("HandleRewardBasedVideoLoaded event received."); }

void AllAdsFunctions::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
  debugLine("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
}

void AllAdsFunctions::HandleRewardBasedVideoOpened() { debugLine("HandleRewardBasedVideoOpened event received"); }

void AllAdsFunctions::HandleRewardBasedVideoStarted() { debugLine("HandleRewardBasedVideoStarted event received"); }

// The network's reward data is not read: the reward is the game's, chosen by the raised flag.
void AllAdsFunctions::HandleRewardBasedVideoRewarded(const ads::Reward&) { rewardDispatch(); }

void AllAdsFunctions::HandleRewardBasedVideoClosed() {
  debugLine("HandleRewardBasedVideoClosed event received");
  RequestRewardBasedVideo(rewardedVideoID);
}

void AllAdsFunctions::ShowAdMobVideo() {
  if (!live("ShowAdMobVideo")) return;
  try {
    if (!rewardBasedVideo) return;
    if (rewardBasedVideo->isLoaded()) showPrimaryVideo();
    else RequestRewardBasedVideo(rewardedVideoID);  // nothing shows now; the player asks again
  } catch (const std::exception& e) {
    exceptionRecord(e.what());
  }
}

// ---------------------------------------------------------------- the offer

void AllAdsFunctions::ShowRewardedReelADS() {
  if (!live("ShowRewardedReelADS")) return;
  try {
    if (ads::SecondNetwork::isReady(ads::kRewardedPlacementId)) {
      showSecondVideo();
      return;
    }
    if (!rewardBasedVideo) throw std::runtime_error("the rewarded video 'rewardBasedVideo' was never requested");
    // Nothing available: nothing shows, and the offer's flag stays raised for a later video.
    if (rewardBasedVideo->isLoaded()) showPrimaryVideo();
  } catch (const std::exception& e) {
    exceptionRecord(e.what());
  }
}

void AllAdsFunctions::ShowRewardedAdmobReelADS() {
  if (!live("ShowRewardedAdmobReelADS")) return;
  try {
    if (ads::SecondNetwork::isReady(ads::kRewardedPlacementId)) showSecondVideo();
  } catch (const std::exception& e) {
    exceptionRecord(e.what());
  }
}

// ---------------------------------------------------------------- second network listener (SDK thread)

void AllAdsFunctions::onPlacementReady(const std::string&) {}
void AllAdsFunctions::onNetworkError(const std::string&) {}
void AllAdsFunctions::onPlacementStarted(const std::string&) {}

void AllAdsFunctions::onPlacementFinished(const std::string& placementId, ads::ShowResult result) {
  // The default placement grants nothing. A video's end, whatever its result, ends the show;
  // skipped and failed ones grant nothing and change no flag.
  if (placementId != ads::kRewardedPlacementId) return;
  const std::uint64_t show = secondVideoShow_.load();
  const bool watched = result == ads::ShowResult::Finished;
  Engine::get().mainQueue().post([self = self_, show, watched] {
    if (AllAdsFunctions* s = self.get()) s->secondVideoEnded(show, watched);
  });
}

// ---------------------------------------------------------------- the game's video shows (main thread)

void AllAdsFunctions::showPrimaryVideo() {
  const std::uint64_t show = ++primaryVideoShow_;  // before the show: its events carry it
  rewardBasedVideo->show();
  primaryVideoOwed_ = rewardBasedVideo->isShowing() ? show : 0;
}

void AllAdsFunctions::showSecondVideo() {
  const std::uint64_t show = ++secondVideoShow_;
  ads::SecondNetwork::show(ads::kRewardedPlacementId);
  secondVideoOwed_ = ads::SecondNetwork::showing() == ads::kRewardedPlacementId ? show : 0;
}

// The network raises a video's reward before its close: a reward after the close, a second
// one, or one raised before the game showed the video pays nothing.
bool AllAdsFunctions::takePrimaryReward(std::uint64_t show) {
  if (show == 0 || show != primaryVideoOwed_) {
    debugLine("ads: a reward of the primary network for no video on screen, ignored");
    return false;
  }
  primaryVideoOwed_ = 0;
  return true;
}

void AllAdsFunctions::primaryVideoClosed(std::uint64_t show) {
  if (show == primaryVideoOwed_) primaryVideoOwed_ = 0;
}

void AllAdsFunctions::secondVideoEnded(std::uint64_t show, bool watched) {
  if (show == 0 || show != secondVideoOwed_) {
    debugLine("ads: an end of the second network's video for no video on screen, ignored");
    return;
  }
  secondVideoOwed_ = 0;
  if (watched) rewardDispatch();
}

// ---------------------------------------------------------------- reward dispatch (main thread)

void AllAdsFunctions::rewardDispatch() {
  if (VehicleSelectionStatics::showrewardedvideobool) {
    VehicleSelectionStatics::showrewardedvideobool = false;
    creditCash(100);
    return;
  }
  using G = GamePlayManagerStatics;
  struct Trial {
    bool* flag;
    int vehicle;
  };
  const Trial trials[] = {{&G::car1gpreward, 3}, {&G::car2gpreward, 4}, {&G::car3gpreward, 6},
                          {&G::car4gpreward, 7}, {&G::car5gpreward, 11}, {&G::car6gpreward, 14}};
  for (const Trial& t : trials) {
    if (!*t.flag) continue;
    try {
      swapVehicle(t.vehicle);
    } catch (const std::exception& e) {
      exceptionRecord(e.what());
    }
    *t.flag = false;
    return;  // one trial per finished video
  }
}

// The trial vehicle takes the driven one's place on the live gameplay controller. The stored
// vehicle choice is untouched: the trial lasts until the gameplay scene loads again.
void AllAdsFunctions::swapVehicle(int index) {
  GamePlayManager* gm = GamePlayManager::instance.get();
  if (!gm) {
    Engine::get().log().info("ads: no live gameplay controller; trial vehicle " + std::to_string(index) + " not swapped in");
    return;
  }
  GameObject* next = carAt(*gm, index);
  if (!next) throw std::runtime_error("_cars has no vehicle " + std::to_string(index));
  GameObject* driven = carAt(*gm, gm->carIndex);
  Engine::get().time().timeScale = 1.f;  // the trial-car panel had all but stopped play
  if (GameObject* panel = gm->gameplayCarsPanel.get()) panel->setActive(false);
  const Vec3 where = driven ? driven->position() : next->position();
  const Quat facing = driven ? driven->rotation() : next->rotation();
  if (driven) driven->setActive(false);
  next->setActive(true);
  next->setPosition(where);
  next->setRotation(facing);
  gm->carIndex = index;
}

// Hides the garage's error notice. The garage controller is found through the registry, by
// its type name, so the ad service needs nothing of the garage's code.
void AllAdsFunctions::hideerrormsg() {
  const TypeInfo* garage = Registry::get().find("VehicleSelection");
  const FieldInfo* field = garage ? garage->findField("msgerrortext") : nullptr;
  if (!field) return;
  for (Component* c : Engine::get().allComponents()) {
    if (c->typeInfo() != garage || !c->isActiveAndEnabled()) continue;
    const json ref = field->dump(*c);
    if (ref.is_object() && ref.contains("path") && ref["path"].is_string())
      if (GameObject* o = Engine::get().findPath(ref["path"].get<std::string>())) o->setActive(false);
    return;
  }
}

}  // namespace patrol
