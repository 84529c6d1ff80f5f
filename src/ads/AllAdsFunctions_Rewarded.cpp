// Rewarded videos and their rewards. Every offer of the game raises a reward-context flag and
// calls ShowRewardedReelADS, which prefers the second network's "rewardedVideo" and falls back
// to the primary network's video. The reward is chosen when a video ends, from the flag then
// raised: one reward per watched video, whichever network served it. The primary network may
// send a watched video's reward after its close; it pays until the next show starts.
// An offer with no video ready shows the "No video right now" notice for 2 s.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "ads/AllAdsFunctions.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SettingsStore.h"
#include "state/Cash.h"
#include "state/Facts.h"
#include "state/Keys.h"
#include "state/Rewards.h"

namespace patrol {

namespace {

void rewardDebugLine(const std::string& line) {
  if (Engine* e = Engine::current()) e->log().debug(line);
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
    v.onAdClosed().add([self] { post(self, &AllAdsFunctions::HandleRewardBasedVideoClosed); });
    v.onAdFailedToShow().add([self](const std::string& message) {
      const std::uint64_t show = primaryVideoShow_.load();
      Engine::get().mainQueue().post([self, show, message] {
        if (AllAdsFunctions* s = self.get()) {
          s->failedToShow("rewardBasedVideo", message);
          s->primaryVideoFailedToShow(show);
        }
      });
    });
  }
  rewardedRetryAt_ = -1;  // a load is on its way; a failure of it sets the next try
  rewardBasedVideo->loadAd(createAdRequest(), rewardedID);
}

void AllAdsFunctions::HandleRewardBasedVideoLoaded() {
  rewardDebugLine("HandleRewardBasedVideoLoaded event received.");
  rewardedRetryDelay_ = kRewardedRetryFirst;
}

// The video is loaded again after a wait that doubles with each failure in a row (2 s, 4 s,
// ... up to 64 s); a load that fills starts the waits over.
void AllAdsFunctions::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
  rewardDebugLine("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
  if (rewardedRetryAt_ >= 0) return;  // the same failure told twice: one try
  rewardedRetryAt_ = Engine::get().time().realtimeSinceStartup + rewardedRetryDelay_;
  rewardDebugLine("ads: the rewarded video loads again in " + std::to_string(static_cast<int>(rewardedRetryDelay_)) + " s");
  rewardedRetryDelay_ = std::min(rewardedRetryDelay_ * 2, kRewardedRetryMost);
}

void AllAdsFunctions::HandleRewardBasedVideoOpened() { rewardDebugLine("HandleRewardBasedVideoOpened event received"); }

void AllAdsFunctions::HandleRewardBasedVideoStarted() { rewardDebugLine("HandleRewardBasedVideoStarted event received"); }

// The network's reward data is not read: the reward is the game's, chosen by the raised flag.
void AllAdsFunctions::HandleRewardBasedVideoRewarded(const ads::Reward&) { rewardDispatch(); }

void AllAdsFunctions::HandleRewardBasedVideoClosed() {
  rewardDebugLine("HandleRewardBasedVideoClosed event received");
  RequestRewardBasedVideo(rewardedVideoID);
}

void AllAdsFunctions::ShowAdMobVideo() {
  if (!live("ShowAdMobVideo")) return;
  try {
    if (!rewardBasedVideo || covered("ShowAdMobVideo")) return;
    if (rewardBasedVideo->isLoaded()) showPrimaryVideo();
    else RequestRewardBasedVideo(rewardedVideoID);  // nothing shows now; the player asks again
  } catch (const std::exception& e) {
    exceptionRecord(e.what());
  }
}

// ---------------------------------------------------------------- the offer

void AllAdsFunctions::ShowRewardedReelADS() {
  if (!live("ShowRewardedReelADS")) return;
  if (covered("ShowRewardedReelADS")) return;
  bool shown = false;
  try {
    if (ads::SecondNetwork::isReady(ads::kRewardedPlacementId)) {
      showSecondVideo();
      return;
    }
    if (!rewardBasedVideo) throw std::runtime_error("the rewarded video 'rewardBasedVideo' was never requested");
    if (rewardBasedVideo->isLoaded()) {
      showPrimaryVideo();
      shown = true;
    }
  } catch (const std::exception& e) {
    exceptionRecord(e.what());
  }
  // Nothing available: the player is told, and the offer's flag stays raised for a later video.
  if (!shown) noVideoNotice();
}

void AllAdsFunctions::ShowRewardedAdmobReelADS() {
  if (!live("ShowRewardedAdmobReelADS")) return;
  try {
    if (covered("ShowRewardedAdmobReelADS")) return;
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

// A show is awaited from the moment the game asks for it: the networks say nothing at once of
// whether it came up. A refusal comes later as its own event.
void AllAdsFunctions::showPrimaryVideo() {
  primaryVideoOwed_ = ++primaryVideoShow_;  // before the show: its events carry it
  rewardBasedVideo->show();
}

void AllAdsFunctions::showSecondVideo() {
  secondVideoOwed_ = ++secondVideoShow_;
  ads::SecondNetwork::show(ads::kRewardedPlacementId);
}

// A reward pays for the show it belongs to once, before or after the video's close, until the
// game starts the next show; a second one, or one raised before the game showed the video,
// pays nothing.
bool AllAdsFunctions::takePrimaryReward(std::uint64_t show) {
  if (show == 0 || show != primaryVideoOwed_) {
    rewardDebugLine("ads: a reward of the primary network for no video of the game, ignored");
    return false;
  }
  primaryVideoOwed_ = 0;
  return true;
}

void AllAdsFunctions::primaryVideoFailedToShow(std::uint64_t show) {
  if (show == primaryVideoOwed_) primaryVideoOwed_ = 0;
}

void AllAdsFunctions::secondVideoEnded(std::uint64_t show, bool watched) {
  if (show == 0 || show != secondVideoOwed_) {
    rewardDebugLine("ads: an end of the second network's video for no video on screen, ignored");
    return;
  }
  secondVideoOwed_ = 0;
  if (watched) rewardDispatch();
}

// ---------------------------------------------------------------- reward dispatch (main thread)

void AllAdsFunctions::rewardDispatch() {
  if (VehicleSelectionStatics::showrewardedvideobool) {
    VehicleSelectionStatics::showrewardedvideobool = false;
    {
      StoreBatch reward(Engine::get().store());  // the reward's writes land in one commit
      cash::move(facts::kVideoReward, cash::Reason::VideoReward, "a rewarded video");
    }
    return;
  }
  // The first raised offer flag, in the list's order: one trial per finished video.
  for (int k = 0; bool* flag = GamePlayManagerStatics::trialFlag(k); ++k) {
    if (!*flag) continue;
    try {
      swapVehicle(facts::kTrialVehicles[static_cast<size_t>(k)]);
    } catch (const std::exception& e) {
      exceptionRecord(e.what());
    }
    *flag = false;
    return;
  }
  // A video watched with no offer raised (the main menu's, level selection's): it earns nothing,
  // and nothing on screen says otherwise.
  rewardDebugLine("ads: a watched video with no reward offer raised; nothing granted");
}

// The trial vehicle goes to the live gameplay controller, which swaps it in.
void AllAdsFunctions::swapVehicle(int index) {
  if (!rewards::grantTrial(index))
    Engine::get().log().info("ads: no live gameplay controller; trial vehicle " + std::to_string(index) + " not swapped in");
}

namespace {

// The screen's own error notice (the garage lends its error text), or null.
GameObject* garageErrorText() { return rewards::lentNotice(); }

constexpr double kNoticeSeconds = 2.0;  // real seconds: the trial panel all but stops game time
const char* const kNoVideoText = "No video right now. Please try again soon.";

// The service's own notice, for screens without one: the garage's text and colour on a dark
// band across the upper middle of the screen (in a panel, over its subtitle), in a canvas of the current scene (it goes with
// the scene) above the game's canvases and below the ads'.
GameObject* buildNotice() {
  Engine& e = Engine::get();
  const bool portrait = e.screenHeight > e.screenWidth;
  GameObject* root = e.createObject("NoVideoNotice");
  auto* rt = root->addComponent<RectTransform>();
  rt->anchorMin = {0.f, 0.f};
  rt->anchorMax = {1.f, 1.f};
  rt->sizeDelta = {0.f, 0.f};
  auto* canvas = root->addComponent<Canvas>();
  canvas->sortOrder = 20000;
  if (portrait) {
    canvas->referenceWidth = 1080.f;
    canvas->referenceHeight = 1920.f;
  }
  GameObject* band = e.createObject("Band", root);
  auto* brt = band->addComponent<RectTransform>();
  brt->anchorMin = brt->anchorMax = {0.5f, 0.5f};
  brt->anchoredPosition = {0.f, portrait ? 380.f : 310.f};
  brt->sizeDelta = {portrait ? 1000.f : 1100.f, portrait ? 110.f : 90.f};
  auto* bg = band->addComponent<Image>();
  bg->color = {0.06f, 0.08f, 0.14f, 0.97f};
  bg->sprite.name = "rounded";
  bg->cornerRadius = 40.f;
  GameObject* label = e.createObject("Text", band);
  auto* lrt = label->addComponent<RectTransform>();
  lrt->anchorMin = {0.f, 0.f};
  lrt->anchorMax = {1.f, 1.f};
  lrt->sizeDelta = {-40.f, 0.f};
  auto* t = label->addComponent<Text>();
  t->text = kNoVideoText;
  t->fontSize = portrait ? 36 : 40;
  t->color = {1.f, 0.773f, 0.192f, 1.f};  // #ffc531, the garage's notice
  return root;
}

}  // namespace

void AllAdsFunctions::noVideoNotice() {
  Engine& e = Engine::get();
  noticeUntil_ = e.time().realtimeSinceStartup + kNoticeSeconds;
  e.log().info("ads: no rewarded video is ready; the player is told so");
  if (GameObject* own = garageErrorText()) {
    own->setActive(true);
    return;
  }
  GameObject* n = notice_.get();
  if (!n) {
    n = buildNotice();
    notice_.reset(n);
  }
  n->setActive(true);
}

bool AllAdsFunctions::noVideoNoticeShown() const {
  if (GameObject* n = notice_.get(); n && n->activeInHierarchy()) return true;
  GameObject* own = garageErrorText();
  return own && own->activeInHierarchy();
}

void AllAdsFunctions::hideNoVideoNotice() {
  noticeUntil_ = -1;
  hideerrormsg();
  if (GameObject* n = notice_.get()) n->setActive(false);
}

// Hides the garage's error notice.
void AllAdsFunctions::hideerrormsg() {
  if (GameObject* o = garageErrorText()) o->setActive(false);
}

}  // namespace patrol
