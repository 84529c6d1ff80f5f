// Renderer figures, measured on the real game with Mesa llvmpipe and no display
// (--offscreen --render-timing: every frame is finished on the GPU before the clock stops):
//   - a menu-like screen (the UI gallery: panels, icons, text) and the game's main menu;
//   - a 3D scene of 300 meshes (250 static, 50 moving) with a road, fog and a sky;
// at 1280x720, 300 frames each. Counters: ourCpuMs (our own CPU work per frame: gathering,
// batching, particles, UI layout), renderCpuMs (wall time of drawing, with the driver's work
// on the main thread), frameMs (the whole frame with the GPU finished), startMs (process
// start to the first drawn frame), peakRssMB (the game process).
//
//   build/bench/patrol_bench --benchmark_filter=Render
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string tempDir(const std::string& tag) {
  const fs::path d = fs::temp_directory_path() / ("patrol-render-bench-" + std::to_string(getpid())) / tag;
  fs::create_directories(d);
  return d.string();
}

// The game's content plus the test-only UI gallery and a generated 300-mesh scene.
std::string benchContent() {
  static const std::string dir = [] {
    const std::string d = tempDir("content");
    fs::copy(PATROL_CONTENT_DIR, d, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(std::string(PATROL_SOURCE_DIR) + "/tests/content/render/scenes", d + "/scenes", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    json objects = json::array();
    objects.push_back({{"name", "Main Camera"}, {"tag", "MainCamera"}, {"position", {0, 12, -40}}, {"rotation", {12, 0, 0}},
                       {"components", {{{"type", "Camera"}, {"fieldOfView", 60}}}}});
    objects.push_back({{"name", "Sun"}, {"rotation", {50, -30, 0}}, {"components", {{{"type", "Light"}}}}});
    objects.push_back({{"name", "RenderSettings"}, {"components", {{{"type", "RenderSettings"}, {"skyboxMaterial", "sky_day"}}}}});
    objects.push_back({{"name", "Ground"}, {"scale", {600, 1, 600}}, {"components", {{{"type", "MeshRenderer"}, {"mesh", "plane"}, {"mainTexture", "grass"}, {"isStatic", true}}}}});
    objects.push_back({{"name", "Road"}, {"components", {{{"type", "RoadMesh"}, {"points", {{0, 0.02, -60}, {0, 0.02, 60}, {40, 0.02, 140}}}}}}});
    const char* meshes[] = {"box", "bevelbox", "cylinder", "cone", "sphere", "wedge"};
    json props = json::array();
    for (int i = 0; i < 250; ++i) {
      const float x = static_cast<float>((i % 25) - 12) * 7.f, z = static_cast<float>(i / 25) * 9.f;
      props.push_back({{"name", "Prop" + std::to_string(i)}, {"position", {x, 1.5, z}}, {"scale", {2, 3, 2}},
                       {"components", {{{"type", "MeshRenderer"}, {"mesh", meshes[i % 6]}, {"color", {0.3 + (i % 7) * 0.1, 0.5, 0.8 - (i % 5) * 0.1}},
                                        {"isStatic", true}, {"mainTexture", i % 4 == 0 ? json("windows") : json(nullptr)}}}}});
    }
    objects.push_back({{"name", "Props"}, {"children", props}});
    json movers = json::array();
    for (int i = 0; i < 50; ++i)
      movers.push_back({{"name", "Car" + std::to_string(i)}, {"position", {(i % 10) * 4.0 - 18, 0.6, (i / 10) * 6.0}}, {"scale", {1.9, 0.8, 4.2}},
                        {"components", {{{"type", "MeshRenderer"}, {"mesh", "bevelbox"}, {"color", "#e23b3b"}}}}});
    // The moving ones sit under a turning turntable (DemoPanel spins its `spin` object).
    objects.push_back({{"name", "Traffic"}, {"components", {{{"type", "BlobShadow"}}}}, {"children", movers}});
    objects.push_back({{"name", "Spinner"}, {"components", {{{"type", "DemoPanel"}, {"spin", "Traffic"}, {"spinSpeed", 10}}}}});
    std::ofstream(d + "/scenes/Bench300.json") << json{{"objects", objects}}.dump(1);
    return d;
  }();
  return dir;
}

struct Run {
  json render;
  double startMs = -1;
  double peakRssMB = 0;
  bool ok = false;
};

Run runOffscreen(const std::string& scene, const std::string& extraArgs, int frames) {
  const std::string dir = tempDir(scene);
  const std::string script = dir + "/script.txt", out = dir + "/out.txt", err = dir + "/err.txt";
  std::ofstream(script) << "frames " << frames << "\ndump\n";
  const std::string cmd = "exec env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(PATROL_EXE) + " --offscreen --render-timing --verbose " + extraArgs +
                          " --scene " + scene + " --data-dir " + dir + "/data --content-dir " + benchContent() + " --script " + script + " > " + out + " 2> " + err;
  Run r;
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);  // the shell execs the game: this is the game's own usage
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  r.peakRssMB = static_cast<double>(ru.ru_maxrss) / 1024.0;
  std::ifstream o(out);
  std::string line;
  while (std::getline(o, line))
    if (!line.empty() && line[0] == '{') r.render = json::parse(line, nullptr, false)["render"];
  std::ifstream e(err);
  while (std::getline(e, line)) {
    const auto at = line.find("first frame drawn ");
    if (at != std::string::npos) r.startMs = std::atof(line.c_str() + at + 18);
  }
  return r;
}

void report(benchmark::State& state, const std::string& scene, int w, int h) {
  Run r;
  for (auto _ : state) r = runOffscreen(scene, "--width " + std::to_string(w) + " --height " + std::to_string(h), 300);
  if (!r.ok || !r.render.is_object() || !r.render.contains("frames")) {
    state.SkipWithError("the game did not run");
    return;
  }
  state.counters["ourCpuMs"] = r.render["ourCpuMs"].get<double>();
  state.counters["renderCpuMs"] = r.render["renderCpuMs"].get<double>();
  state.counters["frameMs"] = r.render["frameMsWithDriver"].get<double>();
  state.counters["drawCalls"] = r.render["drawCalls"].get<double>();
  state.counters["triangles"] = r.render["triangles"].get<double>();
  state.counters["startMs"] = r.startMs;
  state.counters["peakRssMB"] = r.peakRssMB;
}

void RenderMenuLikeScreen(benchmark::State& s) { report(s, "UiGallery", 1280, 720); }
void RenderMainMenu(benchmark::State& s) { report(s, "MainMenu", 1280, 720); }
void Render300Meshes(benchmark::State& s) { report(s, "Bench300", 1280, 720); }
void RenderDemo(benchmark::State& s) { report(s, "Demo", 1280, 720); }

}  // namespace

BENCHMARK(RenderMenuLikeScreen)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderMainMenu)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Render300Meshes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderDemo)->Iterations(1)->Unit(benchmark::kMillisecond);
