#pragma once
// The slot table of the banner-type units, made from the unit list (AllAdsFunctions_Units.h):
// one row a unit, in the list's order, with the unit and request fields, the operation names,
// the size, the corner used when the unit is created with BannerAtLeft raised (with it lowered
// every unit goes to the top-right corner) and the selector group. The selectors' groups are
// the list's rows of that group, in order.
#include <array>
#include <cstddef>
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
  BannerGroup group;
};

struct AllAdsFunctionsSlots {
  static const std::array<BannerSlot, kBannerUnitCount>& table() {
    using A = AllAdsFunctions;
    static const std::array<BannerSlot, kBannerUnitCount> slots{{
#define PATROL_UNIT_SLOT(unit, req, create, show, hide, size, corner, group) \
  {#unit, #create, #show, #hide, &A::unit, &A::req, ads::size, ads::AdPosition::corner, BannerGroup::group},
        PATROL_BANNER_UNITS(PATROL_UNIT_SLOT)
#undef PATROL_UNIT_SLOT
    }};
    return slots;
  }
};

inline const std::array<BannerSlot, kBannerUnitCount>& bannerSlots() { return AllAdsFunctionsSlots::table(); }

// The units of a selector group, in list order, and how many there are.
template <BannerGroup G>
struct BannerGroupUnits {
  static constexpr std::size_t count = 0
#define PATROL_UNIT_IN_GROUP(unit, req, create, show, hide, size, corner, group) +(BannerGroup::group == G ? 1 : 0)
      PATROL_BANNER_UNITS(PATROL_UNIT_IN_GROUP)
#undef PATROL_UNIT_IN_GROUP
      ;
  static constexpr std::array<BannerUnit, count> units() {
    std::array<BannerUnit, count> out{};
    std::size_t n = 0;
#define PATROL_UNIT_PICK(unit, req, create, show, hide, size, corner, group) \
  if (BannerGroup::group == G) out[n++] = BannerUnit::unit;
    PATROL_BANNER_UNITS(PATROL_UNIT_PICK)
#undef PATROL_UNIT_PICK
    return out;
  }
};

}  // namespace patrol
