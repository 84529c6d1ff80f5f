// Sound and video figures: clip synthesis at start-up, the device's mixing per frame, the
// per-frame sync of the sound backend, and decoding the slow-motion clip.
//   patrol_bench --benchmark_filter='Synth|Mix|Sound|Video'
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSynth.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/video/VideoPlayer.h"

using namespace patrol;

// OpenAL reads its driver list once, on its first use: choose the null output before any.
[[maybe_unused]] static const int kNullSound = setenv("ALSOFT_DRIVERS", "null", 0);

// Every built-in clip, as the sound backend makes them on its worker at start-up.
static void BM_SynthesizeAllClips(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& c : synth::clips()) benchmark::DoNotOptimize(synth::synthesize(c.name));
}
BENCHMARK(BM_SynthesizeAllClips)->Unit(benchmark::kMillisecond)->Iterations(3);

// OpenAL Soft's mixer for one 1/60 s frame of N looping, resampled voices (offline device).
static void BM_MixFrame(benchmark::State& state) {
  for (auto _ : state) {
    const double us = audio::measureMixPerFrame(static_cast<int>(state.range(0)), 120);
    if (us < 0) {
      state.SkipWithError("no loopback device");
      return;
    }
    state.SetIterationTime(us * 1e-6);
  }
}
BENCHMARK(BM_MixFrame)->Arg(4)->Arg(16)->Arg(32)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

// A whole engine frame with the sound backend syncing N playing sources (live volume and
// pitch changes every frame, like the engine tone), on OpenAL's null output.
static void BM_SoundFrame(benchmark::State& state) {
  Engine engine;
  engine.log().setEcho(false);
  engine.contentDir = PATROL_CONTENT_DIR;
  HostOptions opt;
  opt.offscreen = true;
  Plugin* audio = nullptr;
  for (auto& p : Host::get().plugins())
    if (p.name == "audio") audio = &p;
  if (!audio) {
    state.SkipWithError("no audio plugin");
    return;
  }
  audio->start(engine, opt);
  if (!AudioBackend::current) {
    state.SkipWithError("no sound device");
    return;
  }
  std::vector<AudioSource*> sources;
  const char* loops[] = {"engine", "tyre", "siren", "propeller"};
  for (int i = 0; i < state.range(0); ++i) {
    auto* s = engine.createObject("Voice" + std::to_string(i))->addComponent<AudioSource>();
    s->clip.name = loops[i % 4];
    s->loop = true;
    s->volume = 0.2f;
    s->play();
    sources.push_back(s);
  }
  float t = 0.f;
  for (auto _ : state) {
    t += 1.f / 60.f;
    for (auto* s : sources) s->pitch = 1.f + 0.5f * std::sin(t);
    engine.runFrame(1.0 / 60.0);
  }
  audio->stop(engine);
}
BENCHMARK(BM_SoundFrame)->Arg(0)->Arg(16)->Unit(benchmark::kMicrosecond);

// One new picture of the shipped slow-motion clip (640 x 360) decoded and converted to RGBA,
// as the player does once a game frame at playback speed 1.
static void BM_VideoDecodeFrame(benchmark::State& state) {
  Engine engine;
  engine.log().setEcho(false);
  engine.contentDir = PATROL_CONTENT_DIR;
  auto* vp = engine.createObject("Main Camera")->addComponent<VideoPlayer>();
  vp->url = "/Resources/Comp 1_4.mp4";
  vp->isLooping = true;
  vp->Play();
  if (!vp->isPlaying()) {
    state.SkipWithError("the clip does not play");
    return;
  }
  for (auto _ : state) engine.runFrame(1.0 / 60.0);
  state.counters["frames"] = static_cast<double>(vp->frameCount);
}
BENCHMARK(BM_VideoDecodeFrame)->Unit(benchmark::kMicrosecond);
