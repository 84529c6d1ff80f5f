// The ad service as automation sees it: the "ads" member of every dump, and the "ad" driver
// command that raises network events on request (--ads manual):
//   ad primary loaded UNIT | ad primary failed UNIT "message" | ad primary close UNIT
//   ad primary reward | ad second ready PLACEMENT on|off
//   ad second finish PLACEMENT finished|skipped|failed
// UNIT is a banner-type unit field, interstitial, interstitialExtra or rewardBasedVideo;
// PLACEMENT is default or rewardedVideo. Each event is delivered on the network's SDK thread;
// the command returns once it has been handed over, so its effect shows after the next frame.
#include <nlohmann/json.hpp>

#include "ads/AllAdsFunctions.h"
#include "ads/AllAdsFunctions_Slots.h"
#include "platform/ads/AdAutomation.h"
#include "platform/ads/AdWorld.h"
#include "platform/host/Host.h"

namespace patrol {

namespace {

using json = nlohmann::json;

json sizeJson(ads::AdSize s) { return json::array({s.width, s.height}); }

json adsDump() {
  AllAdsFunctions* svc = AllAdsFunctions::_instance.get();
  json j;
  j["primaryInitialized"] = ads::PrimaryNetwork::initialized();
  json units = json::object();
  for (const BannerSlot& s : bannerSlots()) {
    const ads::PrimaryBanner* u = svc ? (svc->*s.unit).get() : nullptr;
    json e;
    e["created"] = u != nullptr;
    e["unitId"] = u ? u->unitId() : std::string();
    e["loaded"] = u && u->isLoaded();
    e["visible"] = u && u->isVisible();
    e["size"] = sizeJson(u ? u->size() : s.size);
    // A unit not yet created reports where it would be created now.
    const ads::AdPosition where = u ? u->position() : (AllAdsFunctionsStatics::BannerAtLeft ? s.atLeft : ads::AdPosition::TopRight);
    e["position"] = ads::positionName(where);
    units[s.field] = std::move(e);
  }
  j["units"] = std::move(units);
  // Loads asked for whose outcome has not come yet.
  auto waiting = [](const std::shared_ptr<ads::UnitState>& u) -> int {
    if (!u) return 0;
    std::lock_guard<std::mutex> lock(ads::AdWorld::get().mutex());
    return static_cast<int>(u->pendingLoads.size());
  };
  auto full = [&](const ads::PrimaryInterstitial* u) {
    return json{{"created", u != nullptr},
                {"unitId", u ? u->unitId() : std::string()},
                {"loaded", u && u->isLoaded()},
                {"showing", u && u->isShowing()},
                {"loadsWaiting", u ? waiting(u->state()) : 0}};
  };
  j["interstitial"] = full(svc ? svc->interstitial.get() : nullptr);
  j["interstitialExtra"] = full(svc ? svc->interstitialExtra.get() : nullptr);
  const ads::PrimaryRewardedVideo& video = ads::PrimaryRewardedVideo::instance();
  const bool bound = svc && svc->rewardBasedVideo;
  j["rewardBasedVideo"] = {{"bound", bound},
                           {"unitId", bound ? video.unitId() : std::string()},
                           {"loaded", bound && video.isLoaded()},
                           {"showing", bound && video.isShowing()},
                           {"loadsWaiting", waiting(video.state())}};
  const std::string showing = ads::SecondNetwork::showing();
  j["second"] = {{"initialized", ads::SecondNetwork::isInitialized()},
                 {"gameId", ads::SecondNetwork::gameId()},
                 {"testMode", ads::SecondNetwork::testMode()},
                 {"listeners", ads::SecondNetwork::listenerCount()},
                 {"ready",
                  {{ads::kDefaultPlacementId, ads::SecondNetwork::isReady(ads::kDefaultPlacementId)},
                   {ads::kRewardedPlacementId, ads::SecondNetwork::isReady(ads::kRewardedPlacementId)}}},
                 {"showing", showing.empty() ? json(nullptr) : json(showing)}};
  j["noVideoNotice"] = svc && svc->noVideoNoticeShown();
  // What the networks did: videos that ended watched or not, and the misbehaviour delivered.
  ads::AdTally tally;
  {
    std::lock_guard<std::mutex> lock(ads::AdWorld::get().mutex());
    tally = ads::AdWorld::get().tally;
  }
  j["network"] = {{"videosWatched", tally.videosWatched}, {"videosUnwatched", tally.videosUnwatched},
                  {"duplicated", tally.duplicated},       {"disordered", tally.disordered},
                  {"strays", tally.strays},               {"oddMessages", tally.oddMessages}};
  return j;
}

std::string stripQuotes(const std::string& t) {
  return (t.size() >= 2 && t.front() == '"' && t.back() == '"') ? t.substr(1, t.size() - 2) : t;
}

// The unit state behind a UNIT word; null state and an error when there is none.
std::shared_ptr<ads::UnitState> unitNamed(const std::string& name, std::string& error) {
  if (name == "rewardBasedVideo") return ads::PrimaryRewardedVideo::instance().state();
  AllAdsFunctions* svc = AllAdsFunctions::_instance.get();
  bool isField = name == "interstitial" || name == "interstitialExtra";
  for (const BannerSlot& s : bannerSlots()) isField = isField || name == s.field;
  if (!isField) {
    error = "unknown unit '" + name + "' (a banner-type unit field, interstitial, interstitialExtra or rewardBasedVideo)";
    return nullptr;
  }
  if (!svc) {
    error = "no ad service in this run";
    return nullptr;
  }
  if (name == "interstitial" && svc->interstitial) return svc->interstitial->state();
  if (name == "interstitialExtra" && svc->interstitialExtra) return svc->interstitialExtra->state();
  if (ads::PrimaryBanner* b = svc->unitByField(name)) return b->state();
  error = "the unit '" + name + "' was never created";
  return nullptr;
}

std::string primaryCommand(const std::vector<std::string>& a) {
  const std::string& what = a[1];
  if (what == "reward") return a.size() == 2 ? ads::automation::primaryReward() : "ad primary reward takes no argument";
  if (what != "loaded" && what != "failed" && what != "close") return "ad primary needs loaded, failed, close or reward";
  if (a.size() < 3) return "ad primary " + what + " needs UNIT";
  const size_t most = what == "failed" ? 4 : 3;
  if (a.size() > most) return "ad primary " + what + ": too many arguments";
  std::string error;
  auto unit = unitNamed(a[2], error);
  if (!unit) return error;
  if (what == "loaded") error = ads::automation::primaryLoaded(unit);
  else if (what == "failed") error = ads::automation::primaryFailed(unit, a.size() == 4 ? stripQuotes(a[3]) : "No fill");
  else error = ads::automation::primaryClose(unit);
  return error.empty() ? error : a[2] + ": " + error;
}

std::string secondCommand(const std::vector<std::string>& a) {
  const std::string& what = a[1];
  if (what != "ready" && what != "finish") return "ad second needs ready or finish";
  if (a.size() != 4) return what == "ready" ? "ad second ready needs PLACEMENT on|off" : "ad second finish needs PLACEMENT finished|skipped|failed";
  const std::string placement = a[2];
  if (placement != ads::kDefaultPlacementId && placement != ads::kRewardedPlacementId)
    return "unknown placement '" + placement + "' (default or rewardedVideo)";
  if (what == "ready") {
    if (a[3] != "on" && a[3] != "off") return "ad second ready needs on or off";
    return ads::automation::secondReady(placement, a[3] == "on");
  }
  ads::ShowResult r;
  if (!ads::parseShowResult(a[3], r)) return "ad second finish needs finished, skipped or failed";
  return ads::automation::secondFinish(placement, r);
}

std::string adCommand(const std::vector<std::string>& a) {
  if (a.size() < 2) return "ad needs primary or second and an event";
  if (a[0] == "primary") return primaryCommand(a);
  if (a[0] == "second") return secondCommand(a);
  return "ad needs primary or second, got '" + a[0] + "'";
}

}  // namespace

}  // namespace patrol

PATROL_HOST_INIT(ads_service) {
  patrol::Host::get().addDumpMember("ads", &patrol::adsDump);
  patrol::Host::get().addCommand("ad", &patrol::adCommand);
}
