// The ad service on the main thread: what a placement selector costs (every screen calls both
// on its start), and how long an SDK-thread event takes to reach the game (handed over on the
// SDK thread, then run by the main-thread queue at the start of the next frame).
#include <benchmark/benchmark.h>

#include "ads/AllAdsFunctions.h"
#include "platform/ads/AdAutomation.h"
#include "platform/ads/AdSystem.h"
#include "platform/engine/Engine.h"
#include "state/Handover.h"

using namespace patrol;

namespace {

struct AdBench {
  Engine engine;
  AllAdsFunctions* ads = nullptr;
  AdBench() {
    resetHandover();
    AllAdsFunctions::resetProcessState();
    ads::AdSettings s;
    s.mode = ads::AdMode::Manual;
    ads::install(engine, s);
    engine.log().setEcho(false);
    ads = engine.createObject("Ads")->addComponent<AllAdsFunctions>();
    AllAdsFunctions::BannerAtLeft = true;
    for (auto fn : {&AllAdsFunctions::initAdmobBanner, &AllAdsFunctions::initAdmobBanner1, &AllAdsFunctions::initAdmobBanner2,
                    &AllAdsFunctions::initAdmobBanner3, &AllAdsFunctions::initAdmobBanner4, &AllAdsFunctions::initAdmobBanner5,
                    &AllAdsFunctions::initAdmobBanner6, &AllAdsFunctions::initAdmobRectangle, &AllAdsFunctions::initAdmobRectangle1,
                    &AllAdsFunctions::initAdmobRectangle2, &AllAdsFunctions::initAdmobRectangle3,
                    &AllAdsFunctions::initAdmobRectangle4})
      (ads->*fn)("bench");
  }
  ~AdBench() {
    ads::uninstall(engine);
    AllAdsFunctions::resetProcessState();
  }
};

void BM_BannerSelector(benchmark::State& state) {
  AdBench b;
  bool flip = false;
  for (auto _ : state) {
    b.ads->showOnebannerAtATime(flip, !flip, false, false, false, false, false);
    flip = !flip;
  }
}
BENCHMARK(BM_BannerSelector);

void BM_RectangleSelector(benchmark::State& state) {
  AdBench b;
  bool flip = false;
  for (auto _ : state) {
    b.ads->showOneRectangleAtATime(flip, false, false, !flip, false);
    flip = !flip;
  }
}
BENCHMARK(BM_RectangleSelector);

// One event from the SDK thread to its effect: the handover to the SDK thread, the handler
// posting to the main queue, and the frame whose start runs it. "frames" is how many frames
// passed before the effect ran (1: the next frame).
void BM_SdkEventToEffect(benchmark::State& state) {
  AdBench b;
  ads::PrimaryBanner banner("bench", ads::standardBanner, ads::AdPosition::Top);
  int effects = 0;
  banner.onAdLoaded().add([&] { Engine::get().mainQueue().post([&] { ++effects; }); });
  long frames = 0, events = 0;
  for (auto _ : state) {
    state.PauseTiming();
    banner.loadAd(ads::AdRequest::Builder().build());
    const int before = effects;
    state.ResumeTiming();
    ads::automation::primaryLoaded(banner.state());
    while (effects == before) {
      b.engine.runFrame(1.0 / 60.0);
      ++frames;
    }
    ++events;
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(events));
}
BENCHMARK(BM_SdkEventToEffect);

}  // namespace
