// The garage's own no-video notice (msgerrortext): the ad service reaches it through the live
// garage controller, VehicleSelection.instance, shows it for an offer with no video ready and
// hides it (hideerrormsg) 2 s of real time later. In-process, with garage controllers on plain
// objects.
#include <gtest/gtest.h>

#include "ads_inprocess.h"
#include "menus/VehicleSelection.h"

namespace patrol::test {
namespace {

struct GarageNotice : AdsFixture {
  struct Garage {
    VehicleSelection* controller;
    GameObject* notice;
  };
  Garage garage(const std::string& name) {
    GameObject* root = engine.createObject(name);
    GameObject* notice = engine.createObject("msgerrortext", root);
    notice->setActive(false);
    auto* vs = root->addComponent<VehicleSelection>();
    vs->msgerrortext.reset(notice);
    return {vs, notice};
  }
  void TearDown() override {
    VehicleSelection::instance.reset();
    AdsFixture::TearDown();
  }
  void offerWithNoVideo() {
    ads->RequestRewardBasedVideo("video");  // requested, never filled (manual networks)
    ads->ShowRewardedReelADS();
  }
};

TEST_F(GarageNotice, TheLiveGarageShowsItsOwnNoticeAndTheServiceHidesItTwoSecondsLater) {
  // Two garage controllers, the live one created last: the notice is the live one's, whichever
  // a search by type would find first.
  const Garage old = garage("OldGarage");
  const Garage live = garage("Garage");
  ASSERT_EQ(VehicleSelection::instance.get(), live.controller);
  offerWithNoVideo();
  EXPECT_TRUE(live.notice->activeSelf());
  EXPECT_FALSE(old.notice->activeSelf());
  EXPECT_TRUE(ads->noVideoNoticeShown());
  EXPECT_EQ(engine.findPath("NoVideoNotice"), nullptr) << "the garage has its own notice";
  frames(60);  // 1 s
  EXPECT_TRUE(live.notice->activeSelf());
  old.notice->setActive(true);  // some other garage's notice is left as it is
  frames(75);  // 2.25 s in all
  EXPECT_FALSE(live.notice->activeSelf());
  EXPECT_TRUE(old.notice->activeSelf());
  EXPECT_FALSE(ads->noVideoNoticeShown());
}

TEST_F(GarageNotice, AwayFromTheGarageTheServiceShowsItsOwnNotice) {
  const Garage g = garage("Garage");
  engine.destroy(g.controller->gameObject());
  frames(1);
  ASSERT_EQ(VehicleSelection::instance.get(), nullptr) << "the garage went with its scene";
  offerWithNoVideo();
  GameObject* own = engine.findPath("NoVideoNotice");
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->activeSelf());
  frames(135);
  EXPECT_FALSE(own->activeSelf());
}

}  // namespace
}  // namespace patrol::test
