// The two placement selectors: the first raised flag's unit is shown, the rest of its group
// hidden, the other group untouched. In-process, with the units created as at start-up.
#include <gtest/gtest.h>

#include <string>

#include "ads_inprocess.h"
#include "platform/content/Registry.h"

using namespace patrol;
using namespace patrol::test;

namespace {

// The order is the contract here: entry i is the unit that flag i of the banner selector serves,
// and visibleBanners writes its digit at place i. A result of "0100000" therefore means that
// bannerView1 alone is up. Reordering the array would break the match with the case strings.
const char* kBanners[] = {"bannerView", "bannerView1", "bannerView2", "bannerView3", "bannerView4", "bannerView5", "bannerView6"};
// Same rule as for the banners: entry i belongs to flag i of the rectangle selector, so "00010"
// stands for bannerViewRectangle3. The Quit, Pause and WinLose rectangles are left out because the
// selector does not take flags for them.
const char* kRects[] = {"bannerViewRectangle", "bannerViewRectangle1", "bannerViewRectangle2", "bannerViewRectangle3",
                        "bannerViewRectangle4"};

// "1" for each visible unit of the group, "0" otherwise.
std::string visibleBanners(AllAdsFunctions& a) {
  // The unit pointer is used without a null check, so each field in the list must have been
  // created first. Tests that call this helper run createStartUpUnits beforehand; the one that
  // works without units reads the log instead.
  std::string out;
  for (const char* f : kBanners) out += a.unitByField(f)->isVisible() ? '1' : '0';
  return out;
}
std::string visibleRects(AllAdsFunctions& a) {
  // Needs the five rectangle units to exist, just as visibleBanners needs the seven banners.
  std::string out;
  for (const char* f : kRects) out += a.unitByField(f)->isVisible() ? '1' : '0';
  return out;
}

// Puts both groups fully on screen before a selector runs. Starting from all visible makes the
// hiding observable: a selector that only showed its unit and forgot to hide the others would
// leave extra ones in the string.
void showAll(AllAdsFunctions& a) {
  a.showBanner(), a.showBanner1(), a.showBanner2(), a.showBanner3(), a.showBanner4(), a.showBanner5(), a.showBanner6();
  a.showRectangle(), a.showRectangle1(), a.showRectangle2(), a.showRectangle3(), a.showRectangle4();
}

}  // namespace

using AdsPlacements = AdsFixture;

TEST_F(AdsPlacements, BannerSelectorServesTheFirstRaisedFlagOnly) {
  createStartUpUnits();
  // Both strings have one character per banner, in selector argument order. The flags are the
  // input and the visible string is the full expected state of the group, not just the unit that
  // should be up.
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
  // The units live on between cases, so each round begins with showAll to wipe out what the
  // previous selection hid. Without it, a case could pass on the leftovers of the one before.
  for (const Case& c : cases) {
    showAll(*ads);
    // Turns character i of the case into the boolean for argument i. For "0110000", arguments 1
    // and 2 are true; the selector stops at the first, so the result is "0100000".
    auto f = [&](int i) { return c.flags[i] == '1'; };
    ads->showOnebannerAtATime(f(0), f(1), f(2), f(3), f(4), f(5), f(6));
    EXPECT_EQ(visibleBanners(*ads), c.visible) << "flags " << c.flags;
    EXPECT_EQ(visibleRects(*ads), "11111") << "the banner selector leaves the rectangles alone";
  }
}

TEST_F(AdsPlacements, RectangleSelectorServesTheFirstRaisedFlagOnly) {
  createStartUpUnits();
  // Five characters per string, one for each rectangle flag. The row with "00011" is the priority
  // check: flags 3 and 4 are both raised and only the rectangle at place 3 may stay visible.
  struct Case {
    const char* flags;  // exitR pauseR rewardScreenR settingMenuR winloseR
    const char* visible;
  };
  const Case cases[] = {
      {"10000", "10000"}, {"01000", "01000"}, {"00100", "00100"}, {"00010", "00010"}, {"00001", "00001"},
      {"00011", "00010"}, {"00000", "00000"},
  };
  for (const Case& c : cases) {
    // Shows the banners as well, so that the later check for "1111111" can notice a banner hidden
    // by the rectangle selector.
    showAll(*ads);
    auto f = [&](int i) { return c.flags[i] == '1'; };
    ads->showOneRectangleAtATime(f(0), f(1), f(2), f(3), f(4));
    EXPECT_EQ(visibleRects(*ads), c.visible) << "flags " << c.flags;
    EXPECT_EQ(visibleBanners(*ads), "1111111") << "the rectangle selector leaves the banners alone";
  }
}

TEST_F(AdsPlacements, SelectorsLeaveTheFurtherUnitsAloneAndShowingTwiceChangesNothing) {
  createStartUpUnits();
  // bannerNative is not among the start-up units, so it has to be created before it can be shown.
  // It belongs to neither selector group, which is what makes it a good witness for units that
  // must stay untouched.
  ads->initAdmobBannerNative("n");
  ads->showNative();
  ads->showOnebannerAtATime(false, true, false, false, false, false, false);
  // The same selection a second time must not toggle anything: bannerView1 stays up and the other
  // six stay down.
  ads->showOnebannerAtATime(false, true, false, false, false, false, false);
  // With no flag raised, this call clears the rectangle group, and neither the banner picked above
  // nor the native unit may go with it.
  ads->showOneRectangleAtATime(false, false, false, false, false);
  EXPECT_EQ(visibleBanners(*ads), "0100000");
  EXPECT_TRUE(ads->unitByField("bannerNative")->isVisible());
}

TEST_F(AdsPlacements, SelectorsBeforeAnyUnitExistsChangeNothingAndLogOnlyTheShow) {
  // No units have been created in this test. The raised first flag leads to a show of bannerView,
  // which is the one step that logs; hiding the absent remaining units has to pass silently.
  ads->showOnebannerAtATime(true, false, false, false, false, false, false);
  ads->showOneRectangleAtATime(false, false, false, false, false);
  const auto log = engine.log().takeNew();
  // An ASSERT rather than an EXPECT, because the next line indexes the log and would read past its
  // end if it were empty.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Exception: the ad unit 'bannerView' was never created (context: AllAdsFunctions)");
}

TEST_F(AdsPlacements, AShownBannerIsDrawnAtItsSizeAndCornerOnceItsAdHasLoaded) {
  createStartUpUnits();
  ads->showBanner4();
  frames(1);
  // Finds what is really on screen rather than what the unit claims: the first active child below
  // the AdNetworks root. It gives null both when the root does not exist and when all its children
  // are inactive, so callers need not tell the two apart.
  auto drawn = [&]() -> GameObject* {
    GameObject* root = engine.findPath("AdNetworks");
    if (!root) return nullptr;
    for (auto& c : root->children())
      if (c->activeSelf()) return c.get();
    return nullptr;
  };
  EXPECT_EQ(drawn(), nullptr) << "a shown unit without an ad shows nothing";
  // The load is completed by hand through the automation interface. Visibility was requested
  // earlier, so the frame that follows must draw the view without a second call to show.
  ASSERT_EQ(ads::automation::primaryLoaded(ads->unitByField("bannerView4")->state()), "");
  frames(1);
  GameObject* view = drawn();
  ASSERT_NE(view, nullptr);
  auto* rt = view->getComponent<RectTransform>();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->anchorMin, Vec2(0.5f, 0.f)) << "bannerView4 sits at the bottom edge, centred";
  // The unit's size of 468 by 60 is multiplied by the density, so the rectangle is compared in
  // scaled units and follows a change of kDensity.
  EXPECT_EQ(rt->sizeDelta, Vec2(468 * ads::kDensity, 60 * ads::kDensity));
  ads->hideBanner4();
  frames(1);
  EXPECT_EQ(drawn(), nullptr);
}

// Each unit's own create, show and hide operations, called by name as a scene's button calls
// them, act on that unit and no other, at its size and corner. The rows are written here as
// the game's ad plan gives them, apart from the code's unit list, so a row of the list that
// names the wrong unit, operation, size or corner fails here.
TEST_F(AdsPlacements, EveryUnitsOwnOperationsReachThatUnitOnlyAtItsSizeAndCorner) {
  // Operation names are kept as text because they are resolved through the registry at run time.
  // The last column is the corner expected while BannerAtLeft is true; the test does not cover the
  // corners for the other setting.
  struct Row {
    const char *field, *create, *show, *hide;
    int w, h;
    ads::AdPosition atLeft;
  };
  using P = ads::AdPosition;
  const Row rows[] = {
      {"bannerView", "initAdmobBanner", "showBanner", "hideBanner", 320, 50, P::TopLeft},
      {"bannerView1", "initAdmobBanner1", "showBanner1", "hideBanner1", 468, 60, P::Top},
      {"bannerView2", "initAdmobBanner2", "showBanner2", "hideBanner2", 468, 60, P::Top},
      {"bannerView3", "initAdmobBanner3", "showBanner3", "hideBanner3", 468, 60, P::Top},
      {"bannerView4", "initAdmobBanner4", "showBanner4", "hideBanner4", 468, 60, P::Bottom},
      {"bannerView5", "initAdmobBanner5", "showBanner5", "hideBanner5", 468, 60, P::Top},
      {"bannerView6", "initAdmobBanner6", "showBanner6", "hideBanner6", 468, 60, P::Top},
      {"bannerViewRectangle", "initAdmobRectangle", "showRectangle", "hideMainMenuRectangle", 300, 250, P::BottomLeft},
      {"bannerViewRectangle1", "initAdmobRectangle1", "showRectangle1", "hideMainMenuRectangle1", 200, 200, P::BottomLeft},
      {"bannerViewRectangle2", "initAdmobRectangle2", "showRectangle2", "hideMainMenuRectangle2", 300, 250, P::BottomLeft},
      {"bannerViewRectangle3", "initAdmobRectangle3", "showRectangle3", "hideMainMenuRectangle3", 300, 250, P::BottomLeft},
      {"bannerViewRectangle4", "initAdmobRectangle4", "showRectangle4", "hideMainMenuRectangle4", 300, 250, P::BottomLeft},
      {"bannerViewRectangleQuit", "initAdmobRectangleQuit", "showRectangleQuit", "hideRectangleQuit", 300, 250, P::BottomLeft},
      {"bannerViewRectanglePause", "initAdmobRectanglePause", "showRectanglePause", "hideRectanglePause", 300, 250,
       P::BottomLeft},
      {"bannerViewRectangleWinLose", "initAdmobRectangleWinLose", "showRectangleWinLose", "hideRectangleWinLose", 300, 250,
       P::BottomLeft},
      {"bannerNative", "initAdmobBannerNative", "showNative", "hideNative", 300, 250, P::BottomLeft},
      {"bannerNativeExtra", "initAdmobBannerNativeExtra", "showNativeExtra", "hideNativeExtra", 200, 200, P::BottomLeft},
      {"bannerSmartCustom", "initAdmobBannerCustom", "showbaraBanner", "hidebaraBanner", 468, 60, P::TopLeft},
      {"bannerSmartCustomRight", "initAdmobBannerCustomRight", "showbaraBannerRight", "hidebaraBannerRight", 468, 60,
       P::BottomRight},
  };
  const TypeInfo* type = Registry::get().find("AllAdsFunctions");
  ASSERT_NE(type, nullptr);
  // Looks an operation up by name and invokes it on the service. The ASSERT inside the lambda
  // leaves only the lambda, so after a missing operation the test carries on and the checks on the
  // unit report as well.
  auto call = [&](const char* op, const std::string& arg = {}) {
    const OperationInfo* o = type->findOperation(op);
    ASSERT_NE(o, nullptr) << op << " is not an operation of the service";
    OpArg a;
    // An empty argument is sent as no argument at all. The create operations receive an id string,
    // while show and hide go through the same lambda without one.
    a.kind = arg.empty() ? ArgKind::None : ArgKind::String;
    a.s = arg;
    o->fn(*ads, a);
  };
  // Joins the names of all visible units with spaces. A comparison with a single field name thus
  // proves two things at once: that unit is up, and no other is. Units not yet created are skipped
  // instead of being dereferenced.
  auto visible = [&] {
    std::string out;
    for (const Row& r : rows)
      if (ads::PrimaryBanner* u = ads->unitByField(r.field); u && u->isVisible()) out += std::string(out.empty() ? "" : " ") + r.field;
    return out;
  };
  // Has to be set before the creation loop, because a unit takes its corner when it is created and
  // keeps it afterwards.
  AllAdsFunctions::BannerAtLeft = true;
  // All units are created before the first show. With the whole set alive, the second loop can
  // catch an operation that reaches a neighbour's unit; creating them one at a time would hide
  // such a mix-up.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.field);
    // Each unit gets its own id, for example "id-bannerView3". If a create operation filled the
    // wrong field, the id found there would not match the row.
    call(r.create, std::string("id-") + r.field);
    ads::PrimaryBanner* u = ads->unitByField(r.field);
    ASSERT_NE(u, nullptr) << r.create << " made no unit in " << r.field;
    EXPECT_EQ(u->unitId(), std::string("id-") + r.field);
    EXPECT_EQ(u->size(), (ads::AdSize{r.w, r.h}));
    EXPECT_EQ(u->position(), r.atLeft);
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.field);
    call(r.show);
    EXPECT_EQ(visible(), r.field) << r.show << " shows its own unit only";
    // Hiding before the next row keeps the starting point at nothing visible, so each show is
    // judged alone.
    call(r.hide);
    EXPECT_EQ(visible(), "") << r.hide << " hides it";
  }
}
