/*
 * Turns the ad ids stored on a scene component into requested ad units at start-up, and afterwards
 * passes calls on to the shared ad service. awake runs the creation pass once for each raised
 * flag, testadsbool before orgads, and starts the primary network last; start only reports on the
 * analytics dependencies. The units and the rewarded video's handlers belong to AllAdsFunctions,
 * so this component holds just its ids and flags. With both flags lowered, awake requests no unit
 * and leaves the second network unstarted.
 */
#include "ads/AllAdsInitialize.h"

#include "ads/AllAdsFunctions.h"
#include "platform/ads/PrimaryNetwork.h"
#include "platform/ads/SecondNetwork.h"
#include "platform/analytics/Analytics.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"

namespace patrol {

void AllAdsInitialize::awake() {
  Engine::get().time().timeScale = 1.f;
  if (testadsbool) {
    // The fields themselves are overwritten, so if orgads is raised as well, its pass below also
    // uses these test ids, not the configured ones. Rectangles take the same id as banners; reelID
    // keeps its configured value.
    for (std::string* id : {&BannerId, &BannerId1, &BannerId2, &BannerId3, &BannerId4, &BannerId5, &BannerId6, &RectangleID,
                            &RectangleID1, &RectangleID2, &RectangleID3, &RectangleID4})
      *id = testBannerId;
    InterstitialId = InterstitialExtraId = testInterstitialId;
    admobRewardedVideo = testRewardedId;
    // Raised before the pass because a unit's corner is settled when it is created: with it
    // lowered, bannerView would go to the top right instead of the top left.
    AllAdsFunctions::BannerAtLeft = true;
    creationPass();
  }
  if (orgads) {
    // Lowered before the pass, so another awake of this object does not repeat it unless the flag
    // is raised again.
    orgads = false;
    AllAdsFunctions::BannerAtLeft = true;
    creationPass();
  }
  // After the units were created and asked to load; the result changes nothing.
  ads::PrimaryNetwork::initialize([] {});
}

// Covers twelve of the nineteen banner-type units. The units behind showNativeRect and the two
// showbaraywalabanner operations are not among them.
void AllAdsInitialize::creationPass() {
  AllAdsFunctions* ads = AllAdsFunctions::Instance();
  ads->initAdmobBanner(BannerId);
  ads->initAdmobBanner1(BannerId1);
  ads->initAdmobBanner2(BannerId2);
  ads->initAdmobBanner3(BannerId3);
  ads->initAdmobBanner4(BannerId4);
  ads->initAdmobBanner5(BannerId5);
  ads->initAdmobBanner6(BannerId6);
  ads->initAdmobRectangle(RectangleID);
  ads->initAdmobRectangle1(RectangleID1);
  ads->initAdmobRectangle2(RectangleID2);
  ads->initAdmobRectangle3(RectangleID3);
  ads->initAdmobRectangle4(RectangleID4);
  ads->initAdmobInterstitial(InterstitialId);
  ads->initAdmobInterstitialExtra(InterstitialExtraId);
  // The service keeps this id to load the next video after a close. It attaches its event handlers
  // on the first call only, so a second pass does not double the rewards.
  ads->RequestRewardBasedVideo(admobRewardedVideo);
  InitReeladd(reelID);
}

void AllAdsInitialize::InitReeladd(const std::string& gameId) {
  // Once the network reports itself initialized, a further call does nothing and its gameId is
  // ignored.
  if (ads::SecondNetwork::isInitialized()) return;
  ads::SecondNetwork::initialize(gameId, false);  // production mode, whatever testadsbool says
}

void AllAdsInitialize::start() {
  // The continuation runs on a worker thread; it only writes a log line.
  analytics::checkAndFixDependencies().continueWith([](analytics::DependencyStatus status) {
    if (status == analytics::DependencyStatus::Available) return;
    // The engine is looked up when the check ends, not captured beforehand; if there is none by
    // then, the message is dropped.
    if (Engine* e = Engine::current())
      e->log().error(std::string("Could not resolve all analytics dependencies: ") + analytics::dependencyStatusName(status));
  });
}

void AllAdsInitialize::LoadNextScene() { AllAdsFunctions::Instance()->ShowInterstitailExtra(); }
void AllAdsInitialize::hideInterstitial() { AllAdsFunctions::Instance()->HideAdmobInterstitial(); }
void AllAdsInitialize::showAdmobInterstitial() { AllAdsFunctions::Instance()->ShowInterstitail(); }
void AllAdsInitialize::showAdmobBanner() { AllAdsFunctions::Instance()->showBanner(); }
void AllAdsInitialize::hideAdmobBanner() { AllAdsFunctions::Instance()->hideBanner(); }
void AllAdsInitialize::showRectangle() { AllAdsFunctions::Instance()->showRectangle(); }
void AllAdsInitialize::hideAdmobRectangle() { AllAdsFunctions::Instance()->hideMainMenuRectangle(); }
void AllAdsInitialize::showNativeRect() { AllAdsFunctions::Instance()->showNative(); }
void AllAdsInitialize::hideNativeRect() { AllAdsFunctions::Instance()->hideNative(); }
void AllAdsInitialize::showbaraywalabanner() { AllAdsFunctions::Instance()->showbaraBanner(); }
void AllAdsInitialize::hidebaraywalabanner() { AllAdsFunctions::Instance()->hidebaraBanner(); }
void AllAdsInitialize::showbaraywalabannerRight() { AllAdsFunctions::Instance()->showbaraBannerRight(); }
void AllAdsInitialize::hidebaraywalabannerRight() { AllAdsFunctions::Instance()->hidebaraBannerRight(); }
// Uses the primary network alone. If its video is not loaded, the service requests one and shows
// nothing, without the notice that ShowRewardedReelADS gives.
void AllAdsInitialize::admobVideoShow() { AllAdsFunctions::Instance()->ShowAdMobVideo(); }

// The quoted names are separate from the member pointers: renaming a C++ member leaves its
// registered name as it was, and changing a string breaks whatever looks it up.
PATROL_COMPONENT(AllAdsInitialize) {
  using A = AllAdsInitialize;
  t.field("appId", &A::appId);
  t.field("BannerId", &A::BannerId).field("BannerId1", &A::BannerId1).field("BannerId2", &A::BannerId2);
  t.field("BannerId3", &A::BannerId3).field("BannerId4", &A::BannerId4).field("BannerId5", &A::BannerId5);
  t.field("BannerId6", &A::BannerId6);
  t.field("RectangleID", &A::RectangleID).field("RectangleID1", &A::RectangleID1).field("RectangleID2", &A::RectangleID2);
  t.field("RectangleID3", &A::RectangleID3).field("RectangleID4", &A::RectangleID4);
  t.field("InterstitialId", &A::InterstitialId).field("InterstitialExtraId", &A::InterstitialExtraId);
  t.field("reelID", &A::reelID).field("admobRewardedVideo", &A::admobRewardedVideo);
  t.field("orgads", &A::orgads).field("testadsbool", &A::testadsbool);

  t.op("InitReeladd", &A::InitReeladd);
  t.op("LoadNextScene", &A::LoadNextScene).op("hideInterstitial", &A::hideInterstitial);
  t.op("showAdmobInterstitial", &A::showAdmobInterstitial).op("showAdmobBanner", &A::showAdmobBanner);
  t.op("hideAdmobBanner", &A::hideAdmobBanner).op("showRectangle", &A::showRectangle);
  t.op("hideAdmobRectangle", &A::hideAdmobRectangle).op("showNativeRect", &A::showNativeRect);
  t.op("hideNativeRect", &A::hideNativeRect).op("showbaraywalabanner", &A::showbaraywalabanner);
  t.op("hidebaraywalabanner", &A::hidebaraywalabanner).op("showbaraywalabannerRight", &A::showbaraywalabannerRight);
  t.op("hidebaraywalabannerRight", &A::hidebaraywalabannerRight).op("admobVideoShow", &A::admobVideoShow);
}

}  // namespace patrol
