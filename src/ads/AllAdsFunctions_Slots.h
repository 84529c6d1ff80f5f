#pragma once
// The nineteen banner-type units of the ad service, one row each: the unit and request
// fields, the size, and the corner used when the unit is created with BannerAtLeft raised
// (with it lowered every unit goes to the top-right corner). Rows 0..6 are the banners of the
// banner selector, 7..11 the rectangles of the rectangle selector.
#include <array>
#include <memory>

#include "ads/AllAdsFunctions.h"

namespace patrol {

struct BannerSlot {
  const char* field;
  const char *create, *show, *hide;  // the unit's operations
  std::unique_ptr<ads::PrimaryBanner> AllAdsFunctions::*unit;
  ads::AdRequest AllAdsFunctions::*request;
  ads::AdSize size;
  ads::AdPosition atLeft;
};

struct AllAdsFunctionsSlots {
  using A = AllAdsFunctions;
  using P = ads::AdPosition;
  static const std::array<BannerSlot, 19>& table() {
    static const ads::AdSize square{200, 200};
    static const std::array<BannerSlot, 19> slots{{
        {"bannerView", "initAdmobBanner", "showBanner", "hideBanner", &A::bannerView, &A::request, ads::standardBanner, P::TopLeft},
        {"bannerView1", "initAdmobBanner1", "showBanner1", "hideBanner1", &A::bannerView1, &A::request1, ads::fullBanner, P::Top},
        {"bannerView2", "initAdmobBanner2", "showBanner2", "hideBanner2", &A::bannerView2, &A::request2, ads::fullBanner, P::Top},
        {"bannerView3", "initAdmobBanner3", "showBanner3", "hideBanner3", &A::bannerView3, &A::request3, ads::fullBanner, P::Top},
        {"bannerView4", "initAdmobBanner4", "showBanner4", "hideBanner4", &A::bannerView4, &A::request4, ads::fullBanner, P::Bottom},
        {"bannerView5", "initAdmobBanner5", "showBanner5", "hideBanner5", &A::bannerView5, &A::request5, ads::fullBanner, P::Top},
        {"bannerView6", "initAdmobBanner6", "showBanner6", "hideBanner6", &A::bannerView6, &A::request6, ads::fullBanner, P::Top},
        {"bannerViewRectangle", "initAdmobRectangle", "showRectangle", "hideMainMenuRectangle", &A::bannerViewRectangle, &A::requestRectangle, ads::mediumRectangle, P::BottomLeft},
        {"bannerViewRectangle1", "initAdmobRectangle1", "showRectangle1", "hideMainMenuRectangle1", &A::bannerViewRectangle1, &A::requestRectangle1, square, P::BottomLeft},
        {"bannerViewRectangle2", "initAdmobRectangle2", "showRectangle2", "hideMainMenuRectangle2", &A::bannerViewRectangle2, &A::requestRectangle2, ads::mediumRectangle, P::BottomLeft},
        {"bannerViewRectangle3", "initAdmobRectangle3", "showRectangle3", "hideMainMenuRectangle3", &A::bannerViewRectangle3, &A::requestRectangle3, ads::mediumRectangle, P::BottomLeft},
        {"bannerViewRectangle4", "initAdmobRectangle4", "showRectangle4", "hideMainMenuRectangle4", &A::bannerViewRectangle4, &A::requestRectangle4, ads::mediumRectangle, P::BottomLeft},
        {"bannerViewRectangleQuit", "initAdmobRectangleQuit", "showRectangleQuit", "hideRectangleQuit", &A::bannerViewRectangleQuit, &A::requestRectangleQuit, ads::mediumRectangle, P::BottomLeft},
        {"bannerViewRectanglePause", "initAdmobRectanglePause", "showRectanglePause", "hideRectanglePause", &A::bannerViewRectanglePause, &A::requestRectanglePause, ads::mediumRectangle, P::BottomLeft},
        {"bannerViewRectangleWinLose", "initAdmobRectangleWinLose", "showRectangleWinLose", "hideRectangleWinLose", &A::bannerViewRectangleWinLose, &A::requestRectangleWinLose, ads::mediumRectangle,
         P::BottomLeft},
        {"bannerNative", "initAdmobBannerNative", "showNative", "hideNative", &A::bannerNative, &A::requestNative, ads::mediumRectangle, P::BottomLeft},
        {"bannerNativeExtra", "initAdmobBannerNativeExtra", "showNativeExtra", "hideNativeExtra", &A::bannerNativeExtra, &A::requestNativeExtra, square, P::BottomLeft},
        {"bannerSmartCustom", "initAdmobBannerCustom", "showbaraBanner", "hidebaraBanner", &A::bannerSmartCustom, &A::requestSmartCustom, ads::fullBanner, P::TopLeft},
        {"bannerSmartCustomRight", "initAdmobBannerCustomRight", "showbaraBannerRight", "hidebaraBannerRight", &A::bannerSmartCustomRight, &A::requestSmartCustomRight, ads::fullBanner, P::BottomRight},
    }};
    return slots;
  }
};

inline const std::array<BannerSlot, 19>& bannerSlots() { return AllAdsFunctionsSlots::table(); }

}  // namespace patrol
