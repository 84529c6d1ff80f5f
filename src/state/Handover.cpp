#include "state/Handover.h"

#include "platform/content/FieldTraits.h"
#include "platform/engine/Engine.h"

namespace patrol {

std::int32_t* LevelSelectionStatics::levelOfMode(int mode) {
  switch (mode) {
    case 1: return &mode1lvlno;
    case 2: return &mode2lvlno;
    case 3: return &mode3lvlno;
    case 4: return &mode4lvlno;
    case 5: return &mode5lvlno;
    default: return nullptr;
  }
}

namespace {

StaticInfo intStatic(const char* name, std::int32_t* v) {
  return {name, [v] { return nlohmann::json(*v); },
          [v](const std::string& s) -> std::string {
            try {
              size_t used = 0;
              long long x = std::stoll(s, &used);
              if (used != s.size() || x < INT32_MIN || x > INT32_MAX) return "expected a 32-bit integer";
              *v = static_cast<std::int32_t>(x);
              return {};
            } catch (...) {
              return "expected a 32-bit integer";
            }
          }};
}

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

const std::vector<StaticInfo>& handoverStatics() {
  using L = LevelSelectionStatics;
  using G = GamePlayManagerStatics;
  static const std::vector<StaticInfo> all = {
      intStatic("LevelSelection.modeValue", &L::modeValue),
      intStatic("LevelSelection.mode1lvlno", &L::mode1lvlno),
      intStatic("LevelSelection.mode2lvlno", &L::mode2lvlno),
      intStatic("LevelSelection.mode3lvlno", &L::mode3lvlno),
      intStatic("LevelSelection.mode4lvlno", &L::mode4lvlno),
      intStatic("LevelSelection.mode5lvlno", &L::mode5lvlno),
      intStatic("LevelSelection.noOfLevelsCompleted", &L::noOfLevelsCompleted),
      boolStatic("GamePlayManager.homeclickonLoading", &G::homeclickonLoading),
      boolStatic("GamePlayManager.loadingreplay", &G::loadingreplay),
      boolStatic("GamePlayManager.isLevelComplete", &G::isLevelComplete),
      boolStatic("GamePlayManager.isLevelFailed", &G::isLevelFailed),
      {"GamePlayManager.checkpointTransform",
       [] {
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
         if (!o) return "no object at path '" + path + "'";
         G::checkpointTransform.reset(o);
         return {};
       }},
      boolStatic("GamePlayManager.car1gpreward", &G::car1gpreward),
      boolStatic("GamePlayManager.car2gpreward", &G::car2gpreward),
      boolStatic("GamePlayManager.car3gpreward", &G::car3gpreward),
      boolStatic("GamePlayManager.car4gpreward", &G::car4gpreward),
      boolStatic("GamePlayManager.car5gpreward", &G::car5gpreward),
      boolStatic("GamePlayManager.car6gpreward", &G::car6gpreward),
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
  L::modeValue = L::mode1lvlno = L::mode2lvlno = L::mode3lvlno = L::mode4lvlno = L::mode5lvlno = L::noOfLevelsCompleted = 0;
  G::homeclickonLoading = G::loadingreplay = G::isLevelComplete = G::isLevelFailed = false;
  G::checkpointTransform.reset();
  G::car1gpreward = G::car2gpreward = G::car3gpreward = G::car4gpreward = G::car5gpreward = G::car6gpreward = false;
  VehicleSelectionStatics::showrewardedvideobool = false;
  AllAdsFunctionsStatics::BannerAtLeft = false;
  CompleteFailStatics::lerpBoolf = CompleteFailStatics::resetlerpBoolf = CompleteFailStatics::lerpBoolfinish = false;
}

}  // namespace patrol
