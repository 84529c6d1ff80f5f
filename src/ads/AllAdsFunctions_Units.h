#pragma once
// The nineteen banner-type units of the ad service, written once. Everything else about them is
// made from this list: the unit and request fields of AllAdsFunctions (in this order), their
// create, show and hide operations and their registry entries, the slot table the work is done
// from (AllAdsFunctions_Slots.h), the dump and the driver's unit names.
//
// One row a unit:
//   X(unit field, request field, create, show, hide, size, corner with BannerAtLeft, group)
// With BannerAtLeft lowered every unit is created in the top-right corner. The group says which
// placement selector serves the unit: Banners (showOnebannerAtATime, one flag per unit in this
// order), Rectangles (showOneRectangleAtATime, the same), Further (only its own operations).
// Sizes and corners are the names of ads::AdSize and ads::AdPosition (platform/ads/AdTypes.h).
#define PATROL_BANNER_UNITS(X)                                                                                              \
  X(bannerView, request, initAdmobBanner, showBanner, hideBanner, standardBanner, TopLeft, Banners)                         \
  X(bannerView1, request1, initAdmobBanner1, showBanner1, hideBanner1, fullBanner, Top, Banners)                            \
  X(bannerView2, request2, initAdmobBanner2, showBanner2, hideBanner2, fullBanner, Top, Banners)                            \
  X(bannerView3, request3, initAdmobBanner3, showBanner3, hideBanner3, fullBanner, Top, Banners)                            \
  X(bannerView4, request4, initAdmobBanner4, showBanner4, hideBanner4, fullBanner, Bottom, Banners)                         \
  X(bannerView5, request5, initAdmobBanner5, showBanner5, hideBanner5, fullBanner, Top, Banners)                            \
  X(bannerView6, request6, initAdmobBanner6, showBanner6, hideBanner6, fullBanner, Top, Banners)                            \
  X(bannerViewRectangle, requestRectangle, initAdmobRectangle, showRectangle, hideMainMenuRectangle, mediumRectangle,        \
    BottomLeft, Rectangles)                                                                                                 \
  X(bannerViewRectangle1, requestRectangle1, initAdmobRectangle1, showRectangle1, hideMainMenuRectangle1, square,  \
    BottomLeft, Rectangles)                                                                                                 \
  X(bannerViewRectangle2, requestRectangle2, initAdmobRectangle2, showRectangle2, hideMainMenuRectangle2, mediumRectangle,   \
    BottomLeft, Rectangles)                                                                                                 \
  X(bannerViewRectangle3, requestRectangle3, initAdmobRectangle3, showRectangle3, hideMainMenuRectangle3, mediumRectangle,   \
    BottomLeft, Rectangles)                                                                                                 \
  X(bannerViewRectangle4, requestRectangle4, initAdmobRectangle4, showRectangle4, hideMainMenuRectangle4, mediumRectangle,   \
    BottomLeft, Rectangles)                                                                                                 \
  X(bannerViewRectangleQuit, requestRectangleQuit, initAdmobRectangleQuit, showRectangleQuit, hideRectangleQuit,             \
    mediumRectangle, BottomLeft, Further)                                                                                   \
  X(bannerViewRectanglePause, requestRectanglePause, initAdmobRectanglePause, showRectanglePause, hideRectanglePause,        \
    mediumRectangle, BottomLeft, Further)                                                                                   \
  X(bannerViewRectangleWinLose, requestRectangleWinLose, initAdmobRectangleWinLose, showRectangleWinLose,                    \
    hideRectangleWinLose, mediumRectangle, BottomLeft, Further)                                                             \
  X(bannerNative, requestNative, initAdmobBannerNative, showNative, hideNative, mediumRectangle, BottomLeft, Further)       \
  X(bannerNativeExtra, requestNativeExtra, initAdmobBannerNativeExtra, showNativeExtra, hideNativeExtra, square,   \
    BottomLeft, Further)                                                                                                    \
  X(bannerSmartCustom, requestSmartCustom, initAdmobBannerCustom, showbaraBanner, hidebaraBanner, fullBanner, TopLeft,       \
    Further)                                                                                                                \
  X(bannerSmartCustomRight, requestSmartCustomRight, initAdmobBannerCustomRight, showbaraBannerRight, hidebaraBannerRight,   \
    fullBanner, BottomRight, Further)

#include <cstddef>

namespace patrol {

// A unit's place in the list, named after its unit field.
enum class BannerUnit : std::size_t {
#define PATROL_UNIT_ENUM(unit, req, create, show, hide, size, corner, group) unit,
  PATROL_BANNER_UNITS(PATROL_UNIT_ENUM)
#undef PATROL_UNIT_ENUM
};

// Which placement selector serves a unit.
enum class BannerGroup { Banners, Rectangles, Further };

inline constexpr std::size_t kBannerUnitCount = 0
#define PATROL_UNIT_COUNT(unit, req, create, show, hide, size, corner, group) +1
    PATROL_BANNER_UNITS(PATROL_UNIT_COUNT)
#undef PATROL_UNIT_COUNT
    ;

}  // namespace patrol
