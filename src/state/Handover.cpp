/*
 * Gives indexed and named access to the static values that scenes hand to one another. The mode
 * and trial-vehicle lists expand into the lookups and the table of named statics alike, so a new
 * list entry reaches them together. Each table entry pairs a reader giving JSON with a writer
 * taking text, whose empty reply means success. The reset goes through the same lookups to return
 * the values to zero, false or null.
 */
#include "state/Handover.h"

#include <iterator>

#include "platform/content/FieldTraits.h"
#include "platform/engine/Engine.h"

namespace patrol {

// Points at the static itself, so callers can write through it; a mode that is not in the list
// gives null and must be checked before use.
std::int32_t* LevelSelectionStatics::levelOfMode(int mode) {
  switch (mode) {
#define PATROL_MODE_CASE(n) \
  case n: return &mode##n##lvlno;
    PATROL_MODES(PATROL_MODE_CASE)
#undef PATROL_MODE_CASE
    default: return nullptr;
  }
}

// Slots follow the order of the trial list, so slot 0 is car1gpreward and slot 5 is car6gpreward.
// The null past the end is also what stops the loop in lowerTrialFlags.
bool* GamePlayManagerStatics::trialFlag(int slot) {
  static bool* const flags[] = {
#define PATROL_TRIAL_FLAG_PTR(flag, vehicle) &flag,
      PATROL_TRIAL_VEHICLES(PATROL_TRIAL_FLAG_PTR)
#undef PATROL_TRIAL_FLAG_PTR
  };
  // Ties the slots to kTrialVehicles, so that a slot found there by trialSlot fits this array.
  static_assert(std::size(flags) == facts::kTrialVehicles.size());
  return slot >= 0 && static_cast<size_t>(slot) < std::size(flags) ? flags[slot] : nullptr;
}

// Sets the kept flag as well as clearing the rest: keep = 2 makes car3gpreward true even if it was
// false. A keep that matches no slot clears them all.
void GamePlayManagerStatics::lowerTrialFlags(int keep) {
  for (int k = 0; bool* f = trialFlag(k); ++k) *f = k == keep;
}

namespace {

// The lambdas hold the bare pointer, so v must outlive the table; the variables passed in are
// static members.
StaticInfo intStatic(const char* name, std::int32_t* v) {
  return {name, [v] { return nlohmann::json(*v); },
          [v](const std::string& s) -> std::string {
            try {
              size_t used = 0;
              long long x = std::stoll(s, &used);
              // stoll stops at the first character it cannot use, so "12abc" gives 12 with used =
              // 2 and is refused by the length check. 2147483648 parses as a long long but fails
              // the range check.
              if (used != s.size() || x < INT32_MIN || x > INT32_MAX) return "expected a 32-bit integer";
              *v = static_cast<std::int32_t>(x);
              return {};
            } catch (...) {
              // stoll throws on text without a number and on values beyond long long; both end
              // here with the variable unchanged.
              return "expected a 32-bit integer";
            }
          }};
}

// Accepts just these four spellings, in lower case; other text leaves the value as it was.
StaticInfo boolStatic(const char* name, bool* v) {
  return {name, [v] { return nlohmann::json(*v); },
          [v](const std::string& s) -> std::string {
            if (s == "true" || s == "1") *v = true;
            else if (s == "false" || s == "0") *v = false;
            else return "expected true or false";
            return {};
          }};
}

}  // namespace

// Built on the first call and shared afterwards; the entries read and write the live variables, so
// the table never needs rebuilding.
const std::vector<StaticInfo>& handoverStatics() {
  using L = LevelSelectionStatics;
  using G = GamePlayManagerStatics;
  static const std::vector<StaticInfo> all = {
      intStatic("LevelSelection.modeValue", &L::modeValue),
#define PATROL_MODE_LEVEL_INFO(n) intStatic("LevelSelection.mode" #n "lvlno", &L::mode##n##lvlno),
      PATROL_MODES(PATROL_MODE_LEVEL_INFO)
#undef PATROL_MODE_LEVEL_INFO
      intStatic("LevelSelection.noOfLevelsCompleted", &L::noOfLevelsCompleted),
      boolStatic("GamePlayManager.homeclickonLoading", &G::homeclickonLoading),
      boolStatic("GamePlayManager.loadingreplay", &G::loadingreplay),
      boolStatic("GamePlayManager.isLevelComplete", &G::isLevelComplete),
      boolStatic("GamePlayManager.isLevelFailed", &G::isLevelFailed),
      {"GamePlayManager.checkpointTransform",
       [] {
         // Read through the reference each time, so an empty one reports null rather than a path.
         GameObject* o = G::checkpointTransform.get();
         return o ? nlohmann::json(o->path()) : nlohmann::json(nullptr);
       },
       [](const std::string& s) -> std::string {
         if (s == "null" || s.empty()) {
           G::checkpointTransform.reset();
           return {};
         }
         std::string path = s;
         if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
         GameObject* o = Engine::get().findPath(path);
         // Returns before the reference is touched, so a mistyped path keeps the earlier
         // checkpoint.
         if (!o) return "no object at path '" + path + "'";
         G::checkpointTransform.reset(o);
         return {};
       }},
#define PATROL_TRIAL_FLAG_INFO(flag, vehicle) boolStatic("GamePlayManager." #flag, &G::flag),
      PATROL_TRIAL_VEHICLES(PATROL_TRIAL_FLAG_INFO)
#undef PATROL_TRIAL_FLAG_INFO
      boolStatic("VehicleSelection.showrewardedvideobool", &VehicleSelectionStatics::showrewardedvideobool),
      boolStatic("AllAdsFunctions.BannerAtLeft", &AllAdsFunctionsStatics::BannerAtLeft),
      boolStatic("CompleteFail.lerpBoolf", &CompleteFailStatics::lerpBoolf),
      boolStatic("CompleteFail.resetlerpBoolf", &CompleteFailStatics::resetlerpBoolf),
      boolStatic("CompleteFail.lerpBoolfinish", &CompleteFailStatics::lerpBoolfinish),
  };
  return all;
}

void resetHandover() {
  using L = LevelSelectionStatics;
  using G = GamePlayManagerStatics;
  L::modeValue = L::noOfLevelsCompleted = 0;
  // Every mode from 1 to kModes has a case in levelOfMode, so the pointer is not null here.
  for (int m = 1; m <= facts::kModes; ++m) *L::levelOfMode(m) = 0;
  G::homeclickonLoading = G::loadingreplay = G::isLevelComplete = G::isLevelFailed = false;
  G::checkpointTransform.reset();
  G::lowerTrialFlags();
  VehicleSelectionStatics::showrewardedvideobool = false;
  AllAdsFunctionsStatics::BannerAtLeft = false;
  CompleteFailStatics::lerpBoolf = CompleteFailStatics::resetlerpBoolf = CompleteFailStatics::lerpBoolfinish = false;
}

}  // namespace patrol
