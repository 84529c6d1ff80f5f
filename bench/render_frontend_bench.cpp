// The CPU cost of the renderer's front ends, without a window: the heaviest level (mode 5,
// level 10) loaded headless and driven by the autopilot for a few seconds, then per frame
//   BM_SceneFrontEnd   the 3D front end: gather, bounds, views, lighting, level of detail,
//                      culling, order and the vertex batches (the static batch built once)
//   BM_UiFrontEnd      the UI front end over the level's HUD: layout and draw list
// Counters: items (draw items), vertices (moving, see-through and effect vertices a frame),
// allocsPerFrame (heap allocations a frame in steady state: none is the goal).
//
//   build/bench/patrol_bench --benchmark_filter=FrontEnd
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/host/HeadlessGame.h"
#include "platform/render/DrawList.h"
#include "platform/render/Materials.h"
#include "platform/ui/GlyphAtlas.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiLayout.h"
#include "state/Handover.h"

namespace {
std::atomic<long> g_allocs{0};
}  // namespace

// Counts heap allocations (for allocsPerFrame); otherwise the ordinary allocator. (g++ takes
// the malloc / free pair of a replaced operator new for a mismatch once both are inlined.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace patrol;

namespace {

// The heaviest level, some seconds into an autopilot drive.
struct HeaviestLevel : HeadlessGame {
  HeaviestLevel() : HeadlessGame(PATROL_CONTENT_DIR) {
    LevelSelectionStatics::modeValue = 5;
    *LevelSelectionStatics::levelOfMode(5) = 10;
    engine.setScene(loader->load("FinalScene"));
    engine.input().setHeldAxis("Vertical", 1.f);
    frames(300);
  }
};

void BM_SceneFrontEnd(benchmark::State& state) {
  HeaviestLevel g;
  MaterialLibrary materials;
  materials.load(std::string(PATROL_CONTENT_DIR) + "/materials.json", g.engine.log());
  RenderFrontEnd fe(materials, g.engine.log());
  for (int i = 0; i < 3; ++i) fe.build(g.engine, 1280, 720);  // the static batch and the capacities
  long allocs = 0, frames = 0;
  for (auto _ : state) {
    const long before = g_allocs.load(std::memory_order_relaxed);
    fe.build(g.engine, 1280, 720);
    allocs += g_allocs.load(std::memory_order_relaxed) - before;
    ++frames;
    benchmark::DoNotOptimize(fe.frame().moving.verts.data());
  }
  const FrameDrawList& f = fe.frame();
  state.counters["items"] = static_cast<double>(f.items.size());
  state.counters["vertices"] = static_cast<double>(f.moving.verts.size() + f.transparent.verts.size() + f.effects.verts.size());
  state.counters["staticTriangles"] = static_cast<double>(f.staticBatch.idx.size() / 3);
  state.counters["allocsPerFrame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_SceneFrontEnd)->Unit(benchmark::kMicrosecond);

void BM_UiFrontEnd(benchmark::State& state) {
  HeaviestLevel g;
  GlyphAtlas atlas;
  std::string err;
  if (!atlas.init(err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  UiLayout layout;
  UiFrontEnd fe(g.engine.log());
  std::int64_t frame = 0;
  for (int i = 0; i < 3; ++i) {
    layout.build(g.engine, 1280, 720, ++frame, 0.f);
    fe.build(layout, atlas, {}, 1280, 720, frame);
  }
  long allocs = 0, frames = 0;
  for (auto _ : state) {
    layout.build(g.engine, 1280, 720, ++frame, 0.f);
    const long before = g_allocs.load(std::memory_order_relaxed);
    fe.build(layout, atlas, {}, 1280, 720, frame);
    allocs += g_allocs.load(std::memory_order_relaxed) - before;
    ++frames;
    atlas.endFrame();
  }
  state.counters["quads"] = static_cast<double>(fe.list().quads().size());
  state.counters["runs"] = static_cast<double>(fe.list().runs().size());
  state.counters["allocsPerFrame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_UiFrontEnd)->Unit(benchmark::kMicrosecond);

}  // namespace
