// The window, its GL context and the frame's presentation: a plugin started whenever the game
// is not headless. It owns the SDL window (remembering its size and fullscreen choice in
// window.json in the data folder), the renderer, the input devices and the UI input, and
// hooks them into the engine's input and render stages. With --offscreen it renders through
// SDL's offscreen driver (EGL, no display) at the size given on the command line.
//
// Frame stages (main thread): input: drain SDL events -> Input, then UI pointer and focus
// input (also while the game is suspended); render: draw 3D, video, UI; swap.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "platform/backend/Backend.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/os/DataFile.h"
#include "platform/os/Os.h"
#include "platform/render/Gl.h"
#include "platform/backend/sdl/InputDevices.h"
#include "platform/render/Png.h"
#include "platform/render/Renderer.h"
#include "platform/render/Inspector.h"
#include "platform/render/ViewScale.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiInput.h"
#include "platform/render/UiRenderer.h"

namespace patrol {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

const auto g_processStart = std::chrono::steady_clock::now();

// Marks a window event pushed by "inject" (in a field the event's kind leaves unused).
constexpr Sint32 kInjected = 0x7a7a;

struct WindowConfig {
  int width = 1280, height = 720;
  bool fullscreen = false;
};

WindowConfig loadWindowConfig(const std::string& file, Log& log) {
  WindowConfig c;
  const os::FileText read = os::readRegularFile(file, 1u << 20);
  if (read.status == os::FileStatus::Missing) return c;
  if (read.status == os::FileStatus::Refused) {
    log.warning("window.json " + read.why + "; using the default window size");
    return c;
  }
  json j = json::parse(read.text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    log.warning("window.json: not valid JSON; using the default window size");
    return c;
  }
  auto num = [&](const char* k, int& out) {
    if (j.contains(k) && j[k].is_number_integer()) out = std::clamp(j[k].get<int>(), 160, 8192);
  };
  num("width", c.width);
  num("height", c.height);
  if (j.contains("fullscreen") && j["fullscreen"].is_boolean()) c.fullscreen = j["fullscreen"].get<bool>();
  return c;
}

void saveWindowConfig(const std::string& file, const WindowConfig& c) {
  // Something other than a file in its place was reported when it was read.
  std::string why;
  os::replaceRegularFile(file, json{{"width", c.width}, {"height", c.height}, {"fullscreen", c.fullscreen}}.dump(2) + "\n", why);
}

// The fog colour the first scene's RenderSettings name ("#rrggbb"), the colour its picture
// fades into: what the window shows before the renderer is ready. False when there is none.
bool firstSceneColour(const std::string& contentDir, const std::string& scene, Vec3& out) {
  const os::FileText read = os::readRegularFile(contentDir + "/scenes/" + scene + ".json", 8u << 20);
  if (read.status != os::FileStatus::Ok) return false;
  const json j = json::parse(read.text, nullptr, false);
  // The walk below recurses: a file nested beyond the loader's limit is left to the loader,
  // which refuses it by name.
  if (j.is_discarded() || !nestedWithinLimit(j)) return false;
  bool found = false;
  std::function<void(const json&)> walk = [&](const json& n) {
    if (found) return;
    if (n.is_object()) {
      if (n.value("type", "") == "RenderSettings" && n.contains("fogColor") && n["fogColor"].is_string()) {
        const std::string c = n["fogColor"].get<std::string>();
        unsigned v = 0;
        if (c.size() == 7 && c[0] == '#' && std::sscanf(c.c_str() + 1, "%6x", &v) == 1) {
          out = Vec3(static_cast<float>((v >> 16) & 0xff), static_cast<float>((v >> 8) & 0xff), static_cast<float>(v & 0xff)) / 255.f;
          found = true;
        }
        return;
      }
      for (const auto& [k, child] : n.items()) walk(child);
    } else if (n.is_array()) {
      for (const auto& child : n) walk(child);
    }
  };
  if (!j.is_discarded()) walk(j);
  return found;
}

struct Options {
  CLI::App* cli = nullptr;
  bool timing = false;
  std::string viewScale;  // "auto", a share of the window, or "" (auto in windowed free play)
};
Options g_options;

class Presentation : public EngineSystem {
 public:
  Presentation(Engine& e, const HostOptions& opt) : engine_(e), opt_(opt) {}
  ~Presentation() override { shutdown(); }

  void openWindow();
  void start();
  void shutdown();
  void pollInput(Input& in) override;
  void render() override;
  void sceneWillUnload(Scene& outgoing) override;
  std::string screenshot(const std::string& file);
  json dumpMember() const;
  std::string inject(const std::vector<std::string>& args);

 private:
  void updateSize();
  void toggleFullscreen();
  void applySleepTimeout();
  bool idle() const;
  bool drawWhileIdle();
  Engine& engine_;
  HostOptions opt_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::optional<ViewScaleControl> scaleControl_;  // when the 3D view's scale follows the frame time
  InputDevices devices_;
  // The picture a scene load left on screen: the outgoing scene's name and its labels.
  std::string leavingScene_;
  std::vector<std::string> leavingLabels_;
  UiInput ui_;
  Inspector inspector_;
  WindowConfig config_;
  std::string configFile_;
  int width_ = 0, height_ = 0;
  bool videoStarted_ = false, firstFrame_ = true, ready_ = false;
  // Timing (--render-timing): running sums over the frames since the last dump (a dump starts
  // them again, so a script can time one stretch of play).
  mutable double cpuSum_ = 0, totalSum_ = 0, ourSum_ = 0, prepareSum_ = 0;
  mutable int timedFrames_ = 0;
  // Per frame: the whole frame (end of one drawn frame to the end of the next: game, render
  // and driver) and our own CPU in it (the frame less the time spent in the GL driver), ms.
  mutable std::vector<float> frameMs_, ourFrameMs_;
  mutable std::chrono::steady_clock::time_point lastEnd_{};
  // Idling (a window of free play that is hidden or has lost the focus): when it began, the
  // last picture drawn since, and whether the window asked to be drawn again (uncovered).
  std::chrono::steady_clock::time_point idleSince_{}, idleDrawn_{};
  bool wasIdle_ = false, exposed_ = false;
  long long framesDrawn_ = 0;
  // Free play leaves a frame that would look as the last one undrawn (the picture on screen
  // stays); one after the window was uncovered or resized is drawn whatever it holds.
  long long framesKept_ = 0;
  bool redraw_ = true;
};

// The window, its GL context and the first picture: the first step of the game's start-up.
void Presentation::openWindow() {
  const bool offscreen = opt_.offscreen;
  if (offscreen && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());
  videoStarted_ = true;

  configFile_ = engine_.dataDir + "/window.json";
  std::error_code ec;
  fs::create_directories(engine_.dataDir, ec);
  config_ = loadWindowConfig(configFile_, engine_.log());
  const bool sizeGiven = g_options.cli && (g_options.cli->count("--width") > 0 || g_options.cli->count("--height") > 0);
  if (offscreen || sizeGiven) {
    config_.width = opt_.width;
    config_.height = opt_.height;
    if (offscreen) config_.fullscreen = false;
  }

  // OpenGL 3.3 core, or OpenGL ES 3.0 where that is all there is (PATROL_GLES=1 asks for it).
  const char* wantEs = std::getenv("PATROL_GLES");
  const bool esFirst = wantEs && *wantEs == '1';
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (!offscreen) flags |= SDL_WINDOW_RESIZABLE;
  if (config_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  for (int attempt = 0; attempt < 2 && !context_; ++attempt) {
    const bool es = (attempt == 0) == esFirst;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (window_) SDL_DestroyWindow(window_);
    window_ = SDL_CreateWindow("Patrol", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config_.width, config_.height, flags);
    if (!window_) continue;
    context_ = SDL_GL_CreateContext(window_);
    if (context_) gl::setEs(es);
  }
  if (!window_ || !context_) throw std::runtime_error(std::string("cannot open a window with OpenGL 3.3 or OpenGL ES 3.0: ") + SDL_GetError());
  const auto sinceStart = [] {
    return std::to_string(static_cast<int>(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_processStart).count()));
  };
  engine_.log().debug("render: window and GL context " + sinceStart() + " ms after start");
  SDL_GL_MakeCurrent(window_, context_);
  std::string missing;
  if (!gl::load(&missing)) throw std::runtime_error("the OpenGL driver lacks " + missing);
  if (!offscreen && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);  // adaptive vsync where offered
  if (offscreen) SDL_GL_SetSwapInterval(0);
  // Something on screen at once: the first scene's own backdrop colour while the programs,
  // textures and the scene load (a few hundred milliseconds on a software renderer).
  if (Vec3 c; !offscreen && firstSceneColour(engine_.contentDir, opt_.scene, c)) {
    gl::ClearColor(c.x, c.y, c.z, 1.f);
    gl::Clear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window_);
    engine_.log().debug("render: backdrop shown " + sinceStart() + " ms after start");
  }
}

// The renderer in the window opened first: programs, textures, batches.
void Presentation::start() {
  const bool offscreen = opt_.offscreen;
  const auto sinceStart = [] {
    return std::to_string(static_cast<int>(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_processStart).count()));
  };
  // Game controllers after the first picture (the joystick layer scans the system's devices).
  if (!offscreen && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) devices_.openControllers();
  renderer_ = std::make_unique<Renderer>(engine_, engine_.contentDir);
  std::string err;
  if (!renderer_->init(err)) throw std::runtime_error("renderer: " + err);
  engine_.log().debug("render: renderer ready " + sinceStart() + " ms after start");
  os::releaseFreedMemory();  // the patterns and icons made on the CPU are in GL's hands now
  RenderTexture::onRelease = [](std::uint64_t id) {
    if (auto* r = dynamic_cast<Renderer*>(RenderBackend::current)) r->releaseRenderTexture(id);
  };
  // The 3D view's resolution: chosen from the frame time in windowed free play (and when asked
  // for), else the share given, else full size, so scripted and offscreen pictures are the same
  // on every machine.
  const std::string& scale = g_options.viewScale;
  if (scale == "auto" || (scale.empty() && !offscreen && opt_.script.empty())) {
    scaleControl_.emplace(0.85 * 1000.0 / os::displayRate());
  } else if (!scale.empty()) {
    renderer_->setViewScale(std::stof(scale));
  }
  updateSize();
  engine_.log().debug(std::string("render: ") + reinterpret_cast<const char*>(gl::GetString(GL_RENDERER)) + ", " +
                      reinterpret_cast<const char*>(gl::GetString(GL_VERSION)) + (offscreen ? " (offscreen)" : ""));
  engine_.addSystem(this);
  ready_ = true;
}

void Presentation::shutdown() {
  if (ready_) {
    engine_.removeSystem(this);
    ready_ = false;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - g_processStart).count();
    engine_.log().debug("render: " + std::to_string(framesDrawn_) + " frames drawn in " + std::to_string(static_cast<int>(s * 1000)) + " ms, " +
                        std::to_string(framesKept_) + " left as they were");
    if (!opt_.offscreen) saveWindowConfig(configFile_, config_);
  }
  RenderTexture::onRelease = nullptr;
  renderer_.reset();
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  videoStarted_ = false;
}

void Presentation::updateSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
  width_ = std::max(1, w);
  height_ = std::max(1, h);
  engine_.screenWidth = width_;
  engine_.screenHeight = height_;
}

void Presentation::toggleFullscreen() {
  config_.fullscreen = !config_.fullscreen;
  SDL_SetWindowFullscreen(window_, config_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  saveWindowConfig(configFile_, config_);
}

// A window of free play (not offscreen, no script) that is hidden, minimised or without the
// focus idles: the game goes on at the pace of its events (a level pauses itself on losing the
// focus), and the picture stays as it was. Scripted runs never idle, so they stay as fast as
// the machine allows whatever happens to the window.
bool Presentation::idle() const {
  if (opt_.offscreen || !opt_.script.empty() || !window_) return false;
  const Uint32 flags = SDL_GetWindowFlags(window_);
  return (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0 || !engine_.focused;
}

// While idling, a hidden window draws nothing; one still on screen draws for a moment after
// losing the focus (the pause panel coming up), when it is uncovered, and then once a second.
bool Presentation::drawWhileIdle() {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  if (!wasIdle_) {
    wasIdle_ = true;
    idleSince_ = now;
  }
  if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return false;
  if (exposed_ || now - idleSince_ < milliseconds(400) || now - idleDrawn_ >= seconds(1)) {
    exposed_ = false;
    idleDrawn_ = now;
    return true;
  }
  return false;
}

void Presentation::pollInput(Input& in) {
  // Idling: sleep until something happens to the window (or a tenth of a second passes, so
  // the game's clocks still move) instead of polling at the display's rate.
  if (idle()) backend::waitForEvents(100);
  devices_.beginFrame();
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  updateSize();
  const Vec2 toDrawable(static_cast<float>(width_) / static_cast<float>(std::max(1, ww)), static_cast<float>(height_) / static_cast<float>(std::max(1, wh)));
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) engine_.requestQuit();
    if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: engine_.requestQuit(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // An injected change (data1 set) always counts; the system's own as the backend says.
          if (e.window.data1 == kInjected || backend::followsSystemFocus(!opt_.script.empty()))
            engine_.setFocus(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          exposed_ = true;
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          redraw_ = true;
          updateSize();
          if (!config_.fullscreen && !opt_.offscreen) {
            SDL_GetWindowSize(window_, &config_.width, &config_.height);
            saveWindowConfig(configFile_, config_);
          }
          break;
        default: break;
      }
    }
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
      const SDL_Keycode k = e.key.keysym.sym;
      if (!opt_.offscreen && (k == SDLK_F11 || (k == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
        toggleFullscreen();
        continue;
      }
      if (k == SDLK_F1) inspector_.toggle();
      if (k == SDLK_F2) inspector_.nextPage();
    }
    devices_.handle(e, in, toDrawable, Vec2(static_cast<float>(width_), static_cast<float>(height_)));
  }
  devices_.endFrame(in);
  ui_.setMouse(devices_.mouse, devices_.mouseInside);
  ui_.process(engine_, width_, height_, devices_.pointers, devices_.nav);
}

// The engine's sleep timeout reaches the platform once a frame: never sleeping (-1, set by the
// garage and kept from then on) keeps the screen saver off, which on Android keeps the screen
// on; the system setting lets it run.
void Presentation::applySleepTimeout() {
  const bool neverSleep = engine_.sleepTimeout == -1;
  if (neverSleep == !SDL_IsScreenSaverEnabled()) return;
  if (neverSleep)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

// A load replaces the scene at the end of the frame that asked for it, before that frame is
// drawn: the outgoing scene is drawn and shown once more first, so the frame that issued the
// load is seen as it stands (the loading screen's "100%").
void Presentation::sceneWillUnload(Scene& outgoing) {
  if (!ready_ || idle()) return;
  updateSize();
  renderer_->drawFrame(width_, height_);
  SDL_GL_SwapWindow(window_);
  ++framesDrawn_;
  leavingScene_ = outgoing.name();
  leavingLabels_.clear();
  for (const UiNode& n : renderer_->ui().lastLayout().nodes())
    if (auto* t = n.object->getComponent<Text>(); t && !n.hidden && !t->text.empty()) leavingLabels_.push_back(t->text);
}

void Presentation::render() {
  if (!ready_) return;
  applySleepTimeout();
  if (idle()) {
    if (!drawWhileIdle()) return;
  } else {
    wasIdle_ = false;
  }
  const auto t0 = std::chrono::steady_clock::now();
  updateSize();
  renderer_->advance();
  renderer_->ui().setOverlay(inspector_.lines(engine_, renderer_->stats()));
  // Scripted, offscreen and timed runs draw every frame (their figures and pictures count them).
  const bool freePlay = !opt_.offscreen && opt_.script.empty() && !g_options.timing;
  if (freePlay && !redraw_) {
    if (!renderer_->drawFrameIfChanged(width_, height_)) {
      ++framesKept_;
      return;
    }
  } else {
    renderer_->drawFrame(width_, height_);
  }
  redraw_ = false;
  ++framesDrawn_;
  const auto t1 = std::chrono::steady_clock::now();
  if (g_options.timing) gl::Finish();
  const auto t2 = std::chrono::steady_clock::now();
  SDL_GL_SwapWindow(window_);
  if (scaleControl_)
    renderer_->setViewScale(scaleControl_->frame(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count()));
  if (g_options.timing) {
    ourSum_ += std::chrono::duration<double, std::milli>(t1 - t0).count();
    totalSum_ += std::chrono::duration<double, std::milli>(t2 - t0).count();
    cpuSum_ += renderer_->stats().cpuMs;
    prepareSum_ += renderer_->stats().prepareMs;
    ++timedFrames_;
    if (lastEnd_ != std::chrono::steady_clock::time_point{} && frameMs_.size() < 1'000'000) {
      const double frame = std::chrono::duration<double, std::milli>(t2 - lastEnd_).count();
      const double driver = std::chrono::duration<double, std::milli>(t2 - t0).count() - renderer_->stats().prepareMs;
      frameMs_.push_back(static_cast<float>(frame));
      ourFrameMs_.push_back(static_cast<float>(std::max(0.0, frame - driver)));
    }
    lastEnd_ = std::chrono::steady_clock::now();
  }
  if (firstFrame_) {
    firstFrame_ = false;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_processStart).count();
    engine_.log().debug("render: first frame drawn " + std::to_string(static_cast<int>(ms)) + " ms after start");
  }
}

std::string Presentation::screenshot(const std::string& file) {
  if (!ready_) return "no renderer";
  // Draw the current state again into the back buffer and read it before any swap.
  updateSize();
  renderer_->drawFrame(width_, height_);
  const auto px = renderer_->readPixels(width_, height_);
  return png::write(file, width_, height_, px.data());
}

json Presentation::dumpMember() const {
  json j;
  j["width"] = width_;
  j["height"] = height_;
  j["gl"] = gl::isEs() ? "es3" : "gl3";
  j["viewScale"] = renderer_ ? renderer_->viewScale() : 1.f;
  j["drawCalls"] = renderer_ ? renderer_->stats().drawCalls : 0;
  j["triangles"] = renderer_ ? renderer_->stats().triangles : 0;
  j["staticRebuilds"] = renderer_ ? renderer_->stats().staticRebuilds : 0;
  // The static scenery as batched (bounds to the centimetre, triangles): a scene drawn after
  // any number of loads gives the same list as the same scene loaded first.
  json pieces = json::array();
  if (renderer_)
    for (const StaticPiece& p : renderer_->staticPieces()) {
      json row = json::array();
      for (const Vec3& v : {p.lo, p.hi})
        for (int a = 0; a < 3; ++a) row.push_back(std::lround(v[a] * 100.f) / 100.0);
      row.push_back(p.triangles);
      pieces.push_back(std::move(row));
    }
  j["staticPieces"] = std::move(pieces);
  j["controllers"] = devices_.controllers();
  const Input& in = engine_.input();
  static const char* const devices[] = {"keyboard", "touch", "gamepad"};
  j["focused"] = engine_.focused;
  j["screenSaver"] = SDL_IsScreenSaverEnabled() == SDL_TRUE;
  j["input"] = {{"Horizontal", in.getAxis("Horizontal")},
                {"Vertical", in.getAxis("Vertical")},
                {"lastDevice", devices[static_cast<int>(in.lastDevice())]},
                {"pointer", {in.mousePosition().x, in.mousePosition().y}},
                {"buttons", {in.getMouseButton(0), in.getMouseButton(1), in.getMouseButton(2)}},
                {"keys", devices_.heldSet()}};
  json actions = json::array();
  for (const auto& a : in.bindings().actions)
    if (in.getAction(a.name)) actions.push_back(a.name);
  j["input"]["actions"] = actions;
  if (timedFrames_ > 0) {
    j["frames"] = timedFrames_;
    j["renderCpuMs"] = cpuSum_ / timedFrames_;
    j["ourCpuMs"] = prepareSum_ / timedFrames_;
    j["presentCpuMs"] = ourSum_ / timedFrames_;
    j["frameMsWithDriver"] = totalSum_ / timedFrames_;
  }
  if (!frameMs_.empty()) {
    auto pct = [](std::vector<float> v, double q) {
      std::sort(v.begin(), v.end());
      return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
    };
    j["wholeFrameMs"] = {{"p50", pct(frameMs_, 0.5)}, {"p95", pct(frameMs_, 0.95)}, {"max", pct(frameMs_, 1.0)}};
    j["ourFrameMs"] = {{"p50", pct(ourFrameMs_, 0.5)}, {"p95", pct(ourFrameMs_, 0.95)}, {"max", pct(ourFrameMs_, 1.0)}};
    j["framesOver33ms"] = std::count_if(frameMs_.begin(), frameMs_.end(), [](float f) { return f > 33.f; });
  }
  cpuSum_ = totalSum_ = ourSum_ = prepareSum_ = 0;
  timedFrames_ = 0;
  frameMs_.clear();
  ourFrameMs_.clear();
  lastEnd_ = {};
  // Where the buttons are on screen, for driving the UI with real pointer events.
  json buttons = json::array();
  if (renderer_)
    for (const UiNode& n : renderer_->ui().lastLayout().nodes()) {
      auto* b = n.object->getComponent<Button>();
      if (!b || n.hidden) continue;
      buttons.push_back({{"path", n.object->path()},
                         {"node", &n - renderer_->ui().lastLayout().nodes().data()},
                         {"rect", {n.screenMin.x, n.screenMin.y, n.screenMax.x - n.screenMin.x, n.screenMax.y - n.screenMin.y}},
                         {"interactable", b->interactable},
                         {"pressed", b->pressed},
                         {"hovered", b->hovered},
                         {"focused", b->focused}});
    }
  j["buttons"] = buttons;
  // Where the labels are, and what takes a press without being a button (panels, ad units),
  // for layout checks; "node" is the drawing order.
  json labels = json::array(), blockers = json::array(), images = json::array();
  if (renderer_) {
    const auto& nodes = renderer_->ui().lastLayout().nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
      const UiNode& n = nodes[i];
      if (n.hidden) continue;
      const json rect = {n.screenMin.x, n.screenMin.y, n.screenMax.x - n.screenMin.x, n.screenMax.y - n.screenMin.y};
      if (auto* t = n.object->getComponent<Text>(); t && !t->text.empty()) {
        json label = {{"path", n.object->path()}, {"node", i}, {"rect", rect}, {"text", t->text},
                      {"color", {t->color.x, t->color.y, t->color.z, t->color.w}}, {"shadow", t->shadow}};
        // What was drawn, where a language other than English is in force.
        if (const std::string_view shown = t->translate ? textShown(t->text) : std::string_view(t->text); shown != t->text) label["shown"] = std::string(shown);
        // Where the text itself was drawn (it may be smaller than its box, or shrunk to fit).
        const auto& drawn = renderer_->ui().lastTextRects();
        if (i < drawn.size() && drawn[i].z > 0.f) label["textRect"] = {drawn[i].x, drawn[i].y, drawn[i].z, drawn[i].w};
        labels.push_back(std::move(label));
      }
      // Every image drawn: icons (sprites drawn from the icon set) and panels, with the
      // opacity they are drawn at, so a check can tell what a label sits on or under.
      if (auto* img = n.object->getComponent<Image>(); img && img->enabled() && n.alpha * img->color.w > 0.01f)
        images.push_back({{"path", n.object->path()},
                          {"node", i},
                          {"rect", rect},
                          {"icon", findSprite(img->sprite.name).kind == SpriteKind::Icon},
                          {"alpha", n.alpha * img->color.w},
                          {"color", {img->color.x, img->color.y, img->color.z}}});
      if (auto* img = n.object->getComponent<Image>(); img && img->raycastTarget && !n.object->getComponent<Button>())
        blockers.push_back({{"path", n.object->path()}, {"node", i}, {"rect", rect}});
    }
  }
  j["labels"] = labels;
  j["leaving"] = {{"scene", leavingScene_}, {"labels", leavingLabels_}};
  j["blockers"] = blockers;
  j["images"] = images;
  return j;
}

// Device events pushed into SDL's queue, read by the next frame's input stage exactly like
// the player's (positions in drawable pixels):
//   inject key down|up NAME            (SDL key names: Right, Return, A, "Left Shift")
//   inject mouse move|down|up X Y      (left button)
//   inject wheel STEPS
//   inject finger down|move|up ID X Y
//   inject pinch DISTANCE              (normalised, + apart)
//   inject pad added | removed
//   inject pad button NAME down|up     (SDL names: a, b, x, dpup, start)
//   inject pad axis NAME VALUE         (leftx, lefty, lefttrigger, righttrigger; -1..1)
//   inject focus lost|gained
std::string Presentation::inject(const std::vector<std::string>& a) {
  auto unq = [](std::string t) { return t.size() >= 2 && t.front() == '"' && t.back() == '"' ? t.substr(1, t.size() - 2) : t; };
  auto num = [](const std::string& t, float& out) {
    try {
      size_t used = 0;
      out = std::stof(t, &used);
      return used == t.size() && std::isfinite(out);
    } catch (...) {
      return false;
    }
  };
  if (a.empty()) return "inject needs a device: key, mouse, wheel, finger, pinch, pad, focus";
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  const float toWindowX = static_cast<float>(ww) / static_cast<float>(std::max(1, width_));
  const float toWindowY = static_cast<float>(wh) / static_cast<float>(std::max(1, height_));
  SDL_Event e{};
  const std::string& dev = a[0];
  if (dev == "key" && a.size() == 3 && (a[1] == "down" || a[1] == "up")) {
    const SDL_Keycode k = SDL_GetKeyFromName(unq(a[2]).c_str());
    if (k == SDLK_UNKNOWN) return "inject key: unknown key '" + unq(a[2]) + "'";
    e.type = a[1] == "down" ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = a[1] == "down" ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
    e.key.windowID = SDL_GetWindowID(window_);
  } else if (dev == "mouse" && a.size() == 4) {
    float x, y;
    if (!num(a[2], x) || !num(a[3], y)) return "inject mouse needs X Y in pixels";
    const int wx = static_cast<int>(std::lround(x * toWindowX)), wy = static_cast<int>(std::lround(y * toWindowY));
    if (a[1] == "move") {
      e.type = SDL_MOUSEMOTION;
      e.motion.x = wx;
      e.motion.y = wy;
      e.motion.windowID = SDL_GetWindowID(window_);
    } else if (a[1] == "down" || a[1] == "up") {
      e.type = a[1] == "down" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = a[1] == "down" ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = wx;
      e.button.y = wy;
      e.button.windowID = SDL_GetWindowID(window_);
    } else {
      return "inject mouse move|down|up X Y";
    }
  } else if (dev == "wheel" && a.size() == 2) {
    float steps;
    if (!num(a[1], steps)) return "inject wheel needs a number of steps";
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<Sint32>(steps);
    e.wheel.preciseY = steps;
  } else if (dev == "finger" && a.size() == 5) {
    float id, x, y;
    if (!num(a[2], id) || !num(a[3], x) || !num(a[4], y)) return "inject finger needs ID X Y";
    e.type = a[1] == "down" ? SDL_FINGERDOWN : a[1] == "up" ? SDL_FINGERUP : a[1] == "move" ? SDL_FINGERMOTION : 0;
    if (!e.type) return "inject finger down|move|up ID X Y";
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = static_cast<SDL_FingerID>(id);
    e.tfinger.x = x / static_cast<float>(std::max(1, width_));
    e.tfinger.y = y / static_cast<float>(std::max(1, height_));
    e.tfinger.pressure = 1.f;
  } else if (dev == "pinch" && a.size() == 2) {
    float d;
    if (!num(a[1], d)) return "inject pinch needs a distance";
    e.type = SDL_MULTIGESTURE;
    e.mgesture.numFingers = 2;
    e.mgesture.dDist = d;
  } else if (dev == "pad" && a.size() == 2 && (a[1] == "added" || a[1] == "removed")) {
    e.type = a[1] == "added" ? SDL_CONTROLLERDEVICEADDED : SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = a[1] == "added" ? 0 : -1;
  } else if (dev == "pad" && a.size() == 4 && a[1] == "button") {
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(unq(a[2]).c_str());
    if (b == SDL_CONTROLLER_BUTTON_INVALID) return "inject pad button: unknown button '" + unq(a[2]) + "'";
    if (a[3] != "down" && a[3] != "up") return "inject pad button NAME down|up";
    e.type = a[3] == "down" ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = static_cast<Uint8>(b);
    e.cbutton.state = a[3] == "down" ? SDL_PRESSED : SDL_RELEASED;
  } else if (dev == "pad" && a.size() == 4 && a[1] == "axis") {
    const SDL_GameControllerAxis ax = SDL_GameControllerGetAxisFromString(unq(a[2]).c_str());
    float v;
    if (ax == SDL_CONTROLLER_AXIS_INVALID) return "inject pad axis: unknown axis '" + unq(a[2]) + "'";
    if (!num(a[3], v) || v < -1.f || v > 1.f) return "inject pad axis NAME VALUE (-1..1)";
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(ax);
    e.caxis.value = static_cast<Sint16>(std::lround(v * 32767.f));
  } else if (dev == "focus" && a.size() == 2 && (a[1] == "lost" || a[1] == "gained")) {
    e.type = SDL_WINDOWEVENT;
    e.window.event = a[1] == "lost" ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
    e.window.data1 = kInjected;
    e.window.windowID = SDL_GetWindowID(window_);
  } else {
    return "inject: unknown event '" + dev + "' (key, mouse, wheel, finger, pinch, pad, focus)";
  }
  e.common.timestamp = SDL_GetTicks();
  return SDL_PushEvent(&e) >= 0 ? std::string() : std::string("inject: ") + SDL_GetError();
}

std::unique_ptr<Presentation> g_presentation;

}  // namespace

// Two steps of the start-up: the window with its first picture before anything else, the
// renderer later; the whole presentation goes when the renderer stops.
PATROL_HOST_INIT(render) {
  Plugin w;
  w.name = "window";
  w.start = [](Engine& e, const HostOptions& opt) {
    if (opt.headless) return;
    g_presentation = std::make_unique<Presentation>(e, opt);
    try {
      g_presentation->openWindow();
    } catch (...) {
      g_presentation.reset();
      throw;
    }
  };
  w.stop = [](Engine&) { g_presentation.reset(); };
  Host::get().addPlugin(std::move(w));
  Plugin p;
  p.name = "render";
  p.options = [](CLI::App& app) {
    g_options.cli = &app;
    app.add_flag("--render-timing", g_options.timing, "Finish every frame on the GPU and report frame times in the dump (\"render\")");
    app.add_option("--view-scale", g_options.viewScale,
                   "Resolution of the 3D view as a share of the window, 0.25 to 1, or auto (chosen from the frame time; "
                   "the default in windowed play, where scripted and offscreen runs draw at 1)")
        ->check([](const std::string& v) -> std::string {
          if (v == "auto") return {};
          char* end = nullptr;
          const float f = std::strtof(v.c_str(), &end);
          return end && *end == '\0' && f >= 0.25f && f <= 1.f ? std::string() : std::string("auto, or a number from 0.25 to 1");
        });
  };
  p.start = [](Engine&, const HostOptions&) {
    if (!g_presentation) return;
    try {
      g_presentation->start();
    } catch (...) {
      g_presentation.reset();
      throw;
    }
    Host::get().setScreenshot([](const std::string& file) { return g_presentation ? g_presentation->screenshot(file) : std::string("no renderer"); });
  };
  p.stop = [](Engine&) {
    Host::get().setScreenshot(nullptr);
    g_presentation.reset();
  };
  Host::get().addPlugin(std::move(p));
  Host::get().addDumpMember("render", [] { return g_presentation ? g_presentation->dumpMember() : json(); });
  Host::get().addCommand("inject", [](const std::vector<std::string>& args) -> std::string {
    if (!g_presentation) return "inject needs the window or --offscreen (no devices headless)";
    return g_presentation->inject(args);
  });
}

}  // namespace patrol
