// The window, its GL context and the frame's presentation: a plugin started whenever the game
// is not headless. It owns the SDL window (remembering its size and fullscreen choice in
// window.json in the data folder), the renderer, the input devices and the UI input, and
// hooks them into the engine's input and render stages. With --offscreen it renders through
// SDL's offscreen driver (EGL, no display) at the size given on the command line.
//
// Frame stages (main thread): input: drain SDL events -> Input, then UI pointer and focus
// input (also while the game is suspended); render: draw 3D, video, UI; swap.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/host/Host.h"
#include "platform/render/Gl.h"
#include "platform/render/InputDevices.h"
#include "platform/render/Png.h"
#include "platform/render/Renderer.h"
#include "platform/render/Inspector.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiRenderer.h"

namespace patrol {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Set while the program's globals are initialised, so the first-frame time logged by render() also
// covers the start-up work done before this plugin.
const auto g_processStart = std::chrono::steady_clock::now();

struct WindowConfig {
  int width = 1280, height = 720;
  bool fullscreen = false;
};

// Never fails: a missing file gives the defaults silently, broken JSON gives them with a warning,
// and a key that is absent or of the wrong type keeps just its own default.
WindowConfig loadWindowConfig(const std::string& file, Log& log) {
  WindowConfig c;
  std::error_code ec;
  if (!fs::exists(file, ec)) return c;
  std::ifstream in(file);
  // The false turns exceptions off; a syntax error then shows up as a discarded value.
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    log.warning("window.json: not valid JSON; using the default window size");
    return c;
  }
  auto num = [&](const char* k, int& out) {
    // Whole numbers are pulled into range, so 100 becomes 160 and 20000 becomes 8192. A fraction
    // such as 1280.5 is ignored.
    if (j.contains(k) && j[k].is_number_integer()) out = std::clamp(j[k].get<int>(), 160, 8192);
  };
  num("width", c.width);
  num("height", c.height);
  if (j.contains("fullscreen") && j["fullscreen"].is_boolean()) c.fullscreen = j["fullscreen"].get<bool>();
  return c;
}

// Writes a temporary file beside the target and renames it over the old one, so a reader does not
// meet a half-written file. The inner block closes the stream before the rename. Failures are
// silent, as losing the window size is no reason to stop the game.
void saveWindowConfig(const std::string& file, const WindowConfig& c) {
  const std::string tmp = file + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) return;
    out << json{{"width", c.width}, {"height", c.height}, {"fullscreen", c.fullscreen}}.dump(2) << "\n";
  }
  std::error_code ec;
  fs::rename(tmp, file, ec);
}

struct Options {
  // Kept so that start() can ask whether an option was really typed or merely has its default.
  CLI::App* cli = nullptr;
  bool timing = false;
};
Options g_options;

// The engine holds a plain pointer to this object between addSystem and removeSystem, so it must
// stay at one address and be shut down before it goes; the destructor sees to the latter.
class Presentation : public EngineSystem {
 public:
  Presentation(Engine& e, const HostOptions& opt) : engine_(e), opt_(opt) {}
  ~Presentation() override { shutdown(); }

  void start();
  void shutdown();
  void pollInput(Input& in) override;
  void render() override;
  std::string screenshot(const std::string& file);
  json dumpMember() const;

 private:
  void updateSize();
  void toggleFullscreen();
  Engine& engine_;
  HostOptions opt_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  InputDevices devices_;
  UiInput ui_;
  Inspector inspector_;
  // Width and height are the windowed size in window units, not pixels, and keep that meaning
  // while fullscreen.
  WindowConfig config_;
  std::string configFile_, bindingsFile_;
  // Drawable size in pixels, at least 1 each once updateSize() has run.
  int width_ = 0, height_ = 0;
  // ready_ is true only between a completed start() and shutdown(); render() and screenshot() do
  // nothing without it.
  bool videoStarted_ = false, firstFrame_ = true, ready_ = false;
  // Timing (--render-timing): running sums over the frames since the last dump.
  double cpuSum_ = 0, totalSum_ = 0, ourSum_ = 0;
  int timedFrames_ = 0;
};

// Each step needs the one before: SDL, settings, window and context, GL functions, renderer, and
// last the registration with the engine. A fatal problem throws, and the plugin's start then
// destroys the object, which lets shutdown() undo whatever was reached.
void Presentation::start() {
  const bool offscreen = opt_.offscreen;
  // Must precede the SDL initialisation, which reads the variable. A driver already chosen in the
  // environment is kept.
  if (offscreen && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Stops SDL from turning touches into mouse events and the reverse, so one press does not arrive
  // twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());
  // Set at once, so that shutdown() closes the video system even if a later step throws.
  videoStarted_ = true;
  if (!offscreen && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) devices_.openControllers();

  configFile_ = engine_.dataDir + "/window.json";
  bindingsFile_ = engine_.dataDir + "/input.json";
  std::error_code ec;
  fs::create_directories(engine_.dataDir, ec);
  devices_.setBindings(InputBindings::load(bindingsFile_, engine_.log()));
  config_ = loadWindowConfig(configFile_, engine_.log());
  // Either option alone replaces both stored sizes: with just --width, the height comes from the
  // options too, not from window.json.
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
    // Tries both kinds once each. With esFirst false, attempt 0 gives false (desktop core) and
    // attempt 1 gives true (ES); with esFirst true the order is reversed.
    const bool es = (attempt == 0) == esFirst;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The attributes take effect when a window is created, so the second attempt needs a new
    // window rather than another context on the old one.
    if (window_) SDL_DestroyWindow(window_);
    window_ = SDL_CreateWindow("Patrol", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config_.width, config_.height, flags);
    if (!window_) continue;
    context_ = SDL_GL_CreateContext(window_);
    // Recorded before the renderer is built, because shader sources get their version line
    // according to this flag.
    if (context_) gl::setEs(es);
  }
  if (!window_ || !context_) throw std::runtime_error(std::string("cannot open a window with OpenGL 3.3 or OpenGL ES 3.0: ") + SDL_GetError());
  SDL_GL_MakeCurrent(window_, context_);
  std::string missing;
  if (!gl::load(&missing)) throw std::runtime_error("the OpenGL driver lacks " + missing);
  // -1 asks for adaptive vsync and returns non-zero where it is not supported; plain vsync is the
  // fallback.
  if (!offscreen && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);  // adaptive vsync where offered
  if (offscreen) SDL_GL_SetSwapInterval(0);

  renderer_ = std::make_unique<Renderer>(engine_, engine_.contentDir);
  std::string err;
  if (!renderer_->init(err)) throw std::runtime_error("renderer: " + err);
  // Looks up the current backend at the time of the call instead of capturing this renderer, so a
  // release with no renderer in place does nothing.
  RenderTexture::onRelease = [](std::uint64_t id) {
    if (auto* r = dynamic_cast<Renderer*>(RenderBackend::current)) r->releaseRenderTexture(id);
  };
  updateSize();
  engine_.log().debug(std::string("render: ") + reinterpret_cast<const char*>(gl::GetString(GL_RENDERER)) + ", " +
                      reinterpret_cast<const char*>(gl::GetString(GL_VERSION)) + (offscreen ? " (offscreen)" : ""));
  // Last, so that the engine's stages never call into a half-built object.
  engine_.addSystem(this);
  ready_ = true;
}

// Copes with a second call and with a start() that stopped half way, since each step checks its
// own flag or handle. The window settings are saved only after a complete start.
void Presentation::shutdown() {
  if (ready_) {
    engine_.removeSystem(this);
    ready_ = false;
    if (!opt_.offscreen) saveWindowConfig(configFile_, config_);
  }
  RenderTexture::onRelease = nullptr;
  // The renderer goes before the context, because its GL objects can only be deleted while that
  // context exists.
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
  // Falls back to the window size when the drawable size is not known. The minimum of 1 below
  // keeps later divisions by the size valid.
  if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
  width_ = std::max(1, w);
  height_ = std::max(1, h);
  engine_.screenWidth = width_;
  engine_.screenHeight = height_;
}

void Presentation::toggleFullscreen() {
  // Changed before SDL is told, so the size event that follows already sees the new mode and
  // pollInput() does not store the fullscreen size as the windowed one.
  config_.fullscreen = !config_.fullscreen;
  SDL_SetWindowFullscreen(window_, config_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  saveWindowConfig(configFile_, config_);
}

// The devices gather all events between beginFrame and endFrame; the UI is processed afterwards,
// so it sees the whole frame's pointers and navigation.
void Presentation::pollInput(Input& in) {
  devices_.beginFrame();
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  updateSize();
  // Pixels per window unit: a window 1280 wide with a drawable of 2560 gives 2.
  const Vec2 toDrawable(static_cast<float>(width_) / static_cast<float>(std::max(1, ww)), static_cast<float>(height_) / static_cast<float>(std::max(1, wh)));
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) engine_.requestQuit();
    if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: engine_.requestQuit(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: engine_.setFocus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: engine_.setFocus(false); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          updateSize();
          if (!config_.fullscreen && !opt_.offscreen) {
            SDL_GetWindowSize(window_, &config_.width, &config_.height);
            saveWindowConfig(configFile_, config_);
          }
          break;
        default: break;
      }
    }
    // Key repeats are left out, so holding F11 switches once.
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
      const SDL_Keycode k = e.key.keysym.sym;
      if (!opt_.offscreen && (k == SDLK_F11 || (k == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
        toggleFullscreen();
        // The key stops here, so Alt+Enter does not also reach the game as Enter.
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

void Presentation::render() {
  if (!ready_) return;
  const auto t0 = std::chrono::steady_clock::now();
  updateSize();
  renderer_->advance();
  // Read before this frame is drawn, so the overlay's render figures cannot include the frame it
  // appears on.
  renderer_->ui().setOverlay(inspector_.lines(engine_, renderer_->stats()));
  renderer_->drawFrame(width_, height_);
  const auto t1 = std::chrono::steady_clock::now();
  // Waits until the GPU is done, so t2 - t0 includes the driver's work while t1 - t0 is the CPU
  // side alone. It stalls the pipeline, hence only when timing; the swap is in neither figure.
  if (g_options.timing) gl::Finish();
  const auto t2 = std::chrono::steady_clock::now();
  SDL_GL_SwapWindow(window_);
  if (g_options.timing) {
    ourSum_ += std::chrono::duration<double, std::milli>(t1 - t0).count();
    totalSum_ += std::chrono::duration<double, std::milli>(t2 - t0).count();
    cpuSum_ += renderer_->stats().cpuMs;
    ++timedFrames_;
  }
  if (firstFrame_) {
    firstFrame_ = false;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_processStart).count();
    engine_.log().debug("render: first frame drawn " + std::to_string(static_cast<int>(ms)) + " ms after start");
  }
}

// Returns an empty string on success, else the reason. It leaves out advance() and the swap, so a
// screenshot draws the frame without advancing the renderer or presenting.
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
  j["drawCalls"] = renderer_ ? renderer_->stats().drawCalls : 0;
  j["triangles"] = renderer_ ? renderer_->stats().triangles : 0;
  j["staticRebuilds"] = renderer_ ? renderer_->stats().staticRebuilds : 0;
  j["controllers"] = devices_.controllers();
  // The count stays zero without --render-timing, which both omits these keys and avoids a
  // division by zero.
  if (timedFrames_ > 0) {
    j["frames"] = timedFrames_;
    j["renderCpuMs"] = cpuSum_ / timedFrames_;
    j["presentCpuMs"] = ourSum_ / timedFrames_;
    j["frameMsWithDriver"] = totalSum_ / timedFrames_;
  }
  // Where the buttons are on screen, for driving the UI with real pointer events.
  json buttons = json::array();
  if (renderer_)
    for (const UiNode& n : renderer_->ui().lastLayout().nodes()) {
      auto* b = n.object->getComponent<Button>();
      if (!b || n.hidden) continue;
      // The rectangle is x, y, width, height in that order: corners (100, 200) and (300, 260) give
      // 100, 200, 200, 60.
      buttons.push_back({{"path", n.object->path()},
                         {"rect", {n.screenMin.x, n.screenMin.y, n.screenMax.x - n.screenMin.x, n.screenMax.y - n.screenMin.y}},
                         {"interactable", b->interactable},
                         {"pressed", b->pressed},
                         {"hovered", b->hovered},
                         {"focused", b->focused}});
    }
  j["buttons"] = buttons;
  return j;
}

// Empty when headless or stopped, which is why the callbacks below test it on each call.
std::unique_ptr<Presentation> g_presentation;

}  // namespace

PATROL_HOST_INIT(render) {
  Plugin p;
  p.name = "render";
  p.order = 10;
  p.options = [](CLI::App& app) {
    // Only the pointer is stored here; the options are counted later, in start().
    g_options.cli = &app;
    app.add_flag("--render-timing", g_options.timing, "Finish every frame on the GPU and report frame times in the dump (\"render\")");
  };
  p.start = [](Engine& e, const HostOptions& opt) {
    if (opt.headless) return;
    g_presentation = std::make_unique<Presentation>(e, opt);
    try {
      g_presentation->start();
    } catch (...) {
      // Destroying the object releases the window and SDL before the error travels on.
      g_presentation.reset();
      throw;
    }
    Host::get().setScreenshot([](const std::string& file) { return g_presentation ? g_presentation->screenshot(file) : std::string("no renderer"); });
  };
  p.stop = [](Engine&) {
    // The hook goes first, so no screenshot request can arrive during the teardown.
    Host::get().setScreenshot(nullptr);
    g_presentation.reset();
  };
  Host::get().addPlugin(std::move(p));
  Host::get().addDumpMember("render", [] { return g_presentation ? g_presentation->dumpMember() : json(); });
  Host::get().addCommand("bind", [](const std::vector<std::string>& args) -> std::string {
    (void)args;
    return "bind needs the window (not headless)";
  });
}

}  // namespace patrol
