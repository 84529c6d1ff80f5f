// The two placement selectors: the first raised flag's unit is shown, the rest of its group
// hidden, the other group untouched. In-process, with the units created as at start-up.
#include <gtest/gtest.h>

#include <string>

#include "ads_inprocess.h"

using namespace patrol;
using namespace patrol::test;

namespace {

const char* kBanners[] = {"bannerView", "bannerView1", "bannerView2", "bannerView3", "bannerView4", "bannerView5", "bannerView6"};
const char* kRects[] = {"bannerViewRectangle", "bannerViewRectangle1", "bannerViewRectangle2", "bannerViewRectangle3",
                        "bannerViewRectangle4"};

// "1" for each visible unit of the group, "0" otherwise.
std::string visibleBanners(AllAdsFunctions& a) {
  std::string out;
  for (const char* f : kBanners) out += a.unitByField(f)->isVisible() ? '1' : '0';
  return out;
}
std::string visibleRects(AllAdsFunctions& a) {
  std::string out;
  for (const char* f : kRects) out += a.unitByField(f)->isVisible() ? '1' : '0';
  return out;
}

void showAll(AllAdsFunctions& a) {
  a.showBanner(), a.showBanner1(), a.showBanner2(), a.showBanner3(), a.showBanner4(), a.showBanner5(), a.showBanner6();
  a.showRectangle(), a.showRectangle1(), a.showRectangle2(), a.showRectangle3(), a.showRectangle4();
}

}  // namespace

using AdsPlacements = AdsFixture;

TEST_F(AdsPlacements, BannerSelectorServesTheFirstRaisedFlagOnly) {
  createStartUpUnits();
  struct Case {
    const char* flags;  // loadingB mainmenuB exitB pauseB failcomplete settingsB levelSelectionB
    const char* visible;
  };
  const Case cases[] = {
      {"1000000", "1000000"}, {"0100000", "0100000"}, {"0010000", "0010000"}, {"0001000", "0001000"},
      {"0000100", "0000100"}, {"0000010", "0000010"}, {"0000001", "0000001"},
      {"0110000", "0100000"},  // mainmenuB and exitB: only bannerView1
      {"1111111", "1000000"},
      {"0000000", "0000000"},  // how a screen clears its group
  };
  for (const Case& c : cases) {
    showAll(*ads);
    auto f = [&](int i) { return c.flags[i] == '1'; };
    ads->showOnebannerAtATime(f(0), f(1), f(2), f(3), f(4), f(5), f(6));
    EXPECT_EQ(visibleBanners(*ads), c.visible) << "flags " << c.flags;
    EXPECT_EQ(visibleRects(*ads), "11111") << "the banner selector leaves the rectangles alone";
  }
}

TEST_F(AdsPlacements, RectangleSelectorServesTheFirstRaisedFlagOnly) {
  createStartUpUnits();
  struct Case {
    const char* flags;  // exitR pauseR rewardScreenR settingMenuR winloseR
    const char* visible;
  };
  const Case cases[] = {
      {"10000", "10000"}, {"01000", "01000"}, {"00100", "00100"}, {"00010", "00010"}, {"00001", "00001"},
      {"00011", "00010"}, {"00000", "00000"},
  };
  for (const Case& c : cases) {
    showAll(*ads);
    auto f = [&](int i) { return c.flags[i] == '1'; };
    ads->showOneRectangleAtATime(f(0), f(1), f(2), f(3), f(4));
    EXPECT_EQ(visibleRects(*ads), c.visible) << "flags " << c.flags;
    EXPECT_EQ(visibleBanners(*ads), "1111111") << "the rectangle selector leaves the banners alone";
  }
}

TEST_F(AdsPlacements, SelectorsLeaveTheFurtherUnitsAloneAndShowingTwiceChangesNothing) {
  createStartUpUnits();
  ads->initAdmobBannerNative("n");
  ads->showNative();
  ads->showOnebannerAtATime(false, true, false, false, false, false, false);
  ads->showOnebannerAtATime(false, true, false, false, false, false, false);
  ads->showOneRectangleAtATime(false, false, false, false, false);
  EXPECT_EQ(visibleBanners(*ads), "0100000");
  EXPECT_TRUE(ads->unitByField("bannerNative")->isVisible());
}

TEST_F(AdsPlacements, SelectorsBeforeAnyUnitExistsChangeNothingAndLogOnlyTheShow) {
  ads->showOnebannerAtATime(true, false, false, false, false, false, false);
  ads->showOneRectangleAtATime(false, false, false, false, false);
  const auto log = engine.log().takeNew();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Exception: the ad unit 'bannerView' was never created (context: AllAdsFunctions)");
}

TEST_F(AdsPlacements, AShownBannerIsDrawnAtItsSizeAndCornerOnceItsAdHasLoaded) {
  createStartUpUnits();
  ads->showBanner4();
  frames(1);
  auto drawn = [&]() -> GameObject* {
    GameObject* root = engine.findPath("AdNetworks");
    if (!root) return nullptr;
    for (auto& c : root->children())
      if (c->activeSelf()) return c.get();
    return nullptr;
  };
  EXPECT_EQ(drawn(), nullptr) << "a shown unit without an ad shows nothing";
  ASSERT_EQ(ads::automation::primaryLoaded(ads->unitByField("bannerView4")->state()), "");
  frames(1);
  GameObject* view = drawn();
  ASSERT_NE(view, nullptr);
  auto* rt = view->getComponent<RectTransform>();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->anchorMin, Vec2(0.5f, 0.f)) << "bannerView4 sits at the bottom edge, centred";
  EXPECT_EQ(rt->sizeDelta, Vec2(468 * ads::kDensity, 60 * ads::kDensity));
  ads->hideBanner4();
  frames(1);
  EXPECT_EQ(drawn(), nullptr);
}
