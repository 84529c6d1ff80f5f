#pragma once
// In-process fixture for the ad tests: an engine with the simulated networks installed in
// manual mode and an ad service on a fresh object, its units created as the start-up does.
#include <gtest/gtest.h>

#include "ads/AllAdsFunctions.h"
#include "app/ProcessState.h"
#include "platform/ads/AdAutomation.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ads/AdSystem.h"
#include "platform/ui/Ui.h"
#include "platform/engine/Engine.h"

namespace patrol::test {

struct AdsFixture : ::testing::Test {
  Engine engine;
  AllAdsFunctions* ads = nullptr;

  void SetUp() override {
    resetProcessState();
    ads::AdSettings s;
    s.mode = ads::AdMode::Manual;
    ads::install(engine, s);
    engine.log().setEcho(false);
    ads = engine.createObject("Ads")->addComponent<AllAdsFunctions>();
  }
  void TearDown() override {
    ads::uninstall(engine);
    resetProcessState();
  }
  // The twelve units of the start-up, at the BannerAtLeft corners.
  void createStartUpUnits() {
    AllAdsFunctions::BannerAtLeft = true;
    ads->initAdmobBanner("b0");
    ads->initAdmobBanner1("b1");
    ads->initAdmobBanner2("b2");
    ads->initAdmobBanner3("b3");
    ads->initAdmobBanner4("b4");
    ads->initAdmobBanner5("b5");
    ads->initAdmobBanner6("b6");
    ads->initAdmobRectangle("r0");
    ads->initAdmobRectangle1("r1");
    ads->initAdmobRectangle2("r2");
    ads->initAdmobRectangle3("r3");
    ads->initAdmobRectangle4("r4");
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(1.0 / 60.0);
  }
};

}  // namespace patrol::test
