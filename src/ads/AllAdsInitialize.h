#pragma once
// The ad start-up, beside the ad service in the first scene. On creation it restores normal
// game speed, creates and loads the twelve banner-type units, both interstitials and the
// rewarded video, starts the second network, then starts the primary network. Before the
// first frame it starts the analytics dependency check. Its other operations are one-line
// wrappers over the ad service for scene UI to bind.
#include <string>

#include "platform/engine/Component.h"

namespace patrol {

class AllAdsInitialize : public Component {
 public:
  // Scene data, in declaration order.
  std::string appId;  // the primary network's application id (passed to nothing)
  std::string BannerId, BannerId1, BannerId2, BannerId3, BannerId4, BannerId5, BannerId6;
  std::string RectangleID, RectangleID1, RectangleID2, RectangleID3, RectangleID4;
  std::string InterstitialId, InterstitialExtraId;
  std::string reelID;  // the second network's game id
  std::string admobRewardedVideo;
  bool orgads = false;       // production: the creation pass with the ids as configured (once)
  bool testadsbool = false;  // test: the primary network's published test ids, then the pass

  // The primary network's published test unit ids.
  static constexpr const char* testAppId = "ca-app-pub-3940256099942544~3347511713";
  static constexpr const char* testBannerId = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* testInterstitialId = "ca-app-pub-3940256099942544/1033173712";
  static constexpr const char* testRewardedId = "ca-app-pub-3940256099942544/5224354917";

  void awake() override;
  // Before the first frame: the analytics dependency check.
  void start() override;

  // Starts the second network once, in production mode, with this game id.
  void InitReeladd(const std::string& gameId);

  void LoadNextScene();  // shows (or makes pending) the second interstitial; loads no scene
  void hideInterstitial();
  void showAdmobInterstitial();
  void showAdmobBanner();
  void hideAdmobBanner();
  void showRectangle();
  void hideAdmobRectangle();
  void showNativeRect();
  void hideNativeRect();
  void showbaraywalabanner();
  void hidebaraywalabanner();
  void showbaraywalabannerRight();
  void hidebaraywalabannerRight();
  void admobVideoShow();

 private:
  void creationPass();
};

}  // namespace patrol
