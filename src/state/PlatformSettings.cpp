// What the game hands the platform, which knows none of the game's keys, scenes or statics:
// the vehicles' AUTO switch key and when they make engine sound, and the cross-scene statics
// for the automation dump and the developer inspector (dump member "statics").
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/locale/LocaleSettings.h"
#include "platform/engine/SettingsStore.h"
#include "platform/vehicle/VehicleSettings.h"
#include "state/Handover.h"
#include "state/Keys.h"
#include "state/Scenes.h"

namespace patrol {

PATROL_HOST_INIT(platformSettings) {
  VehicleSettings& v = vehicleSettings();
  v.autoAccelerateKey = keys::AutoAccelerate;
  localeSettings().languageKey = keys::Language;
  v.tiltKey = keys::TiltSteering;
  v.tiltSensitivityKey = keys::TiltSensitivity;
  v.soundAllowed = [] {
    Engine* e = Engine::current();
    return e && e->store().getInt(keys::Sound) == 0 && e->activeSceneName() == scenes::FinalScene;
  };
  Host::get().addDumpMember("statics", [] {
    nlohmann::json statics = nlohmann::json::object();
    for (const StaticInfo& s : handoverStatics()) statics[s.name] = s.get();
    return statics;
  });
}

}  // namespace patrol
