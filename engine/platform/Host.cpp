#include "engine/platform/Host.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptInput.h"
#include "engine/input/SdlInput.h"
#include "engine/platform/SingleInstance.h"
#include "engine/platform/WindowState.h"

namespace engine {
namespace {
Host* g_current = nullptr;

// Polls several sources in turn (SDL events and a script in one window run).
class CombinedSource : public InputSource {
 public:
  explicit CombinedSource(std::vector<InputSource*> s) : sources_(std::move(s)) {}
  void Poll(InputFrame& frame) override {
    for (auto* s : sources_) s->Poll(frame);
  }

 private:
  std::vector<InputSource*> sources_;
};

// SIGTERM and SIGINT end the run as a quit would, between two frames, without asking.
std::atomic<bool> g_stopSignal{false};
extern "C" void onStopSignal(int) { g_stopSignal.store(true); }

Uint8 channel(float v) { return static_cast<Uint8>(Clamp01(v) * 255.0f + 0.5f); }

// True when at least a corner of the title bar area lies on one of the displays now attached
// (a saved place on a screen that has gone would open the window out of sight).
bool onSomeDisplay(int x, int y, int w) {
  for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    const SDL_Point points[] = {{x + 16, y + 16}, {x + w - 16, y + 16}};
    for (const SDL_Point& p : points) {
      if (SDL_PointInRect(&p, &r)) return true;
    }
  }
  return false;
}
}  // namespace

// Sanitizer builds: libdbus never frees the read buffer of the connection SDL opens.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the sanitizer runtime looks up
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

Host::Host(HostOptions options) : options_(std::move(options)) {
  if (options_.width <= 0) options_.width = 1280;
  if (options_.height <= 0) options_.height = 720;
  if (options_.fps <= 0) options_.fps = options_.headless ? 30 : 60;
}

Host::~Host() {
  Shutdown();
  if (g_current == this) g_current = nullptr;
}

Host* Host::Current() { return g_current; }

std::string Host::DisplayProblem() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && *driver) return "";  // the user chose a driver; let SDL decide
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if ((x && *x) || (w && *w)) return "";
  return "no display found (DISPLAY and WAYLAND_DISPLAY are unset)";
}

bool Host::Init(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (initialised_) return true;
  Engine& engine = Engine::Get();

  std::unique_ptr<ScriptInputSource> script;
  if (!options_.script.empty()) {
    script = std::make_unique<ScriptInputSource>();
    if (!script->Load(options_.script)) return fail("the input script cannot be read");
  }

  if (options_.headless) {
    engine.SetClock(MakeFixedClock(options_.fps));
    Screen::SetSize(options_.width, options_.height);
  } else {
    std::string problem = DisplayProblem();
    if (!problem.empty()) return fail(problem);
    SdlInputSource::ApplyHints();
    // Wayland matches a window to its .desktop entry by this id (SDL reads it from the
    // environment); one the user set stays.
    if (!options_.appId.empty()) setenv("SDL_VIDEO_WAYLAND_WMCLASS", options_.appId.c_str(), 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("cannot open a window: ") + SDL_GetError());
    sdlVideo_ = true;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    bool restoredPlace = false;
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    if (!options_.windowStateFile.empty() && !options_.sizeGiven) {
      if (auto saved = WindowState::Load(options_.windowStateFile)) {
        options_.width = saved->width;
        options_.height = saved->height;
        if (onSomeDisplay(saved->x, saved->y, saved->width)) {
          x = saved->x;
          y = saved->y;
        }
        if (saved->fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        restoredPlace = true;
      }
    }
    window_ = SDL_CreateWindow(options_.title.c_str(), x, y, options_.width, options_.height, flags);
    if (!window_) {
      std::string why = std::string("cannot open a window: ") + SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      sdlVideo_ = false;
      return fail(why);
    }
    if (!options_.iconRgba.empty() && options_.iconWidth > 0 && options_.iconHeight > 0 &&
        options_.iconRgba.size() == size_t(options_.iconWidth) * size_t(options_.iconHeight) * 4) {
      SDL_Surface* icon =
          SDL_CreateRGBSurfaceWithFormatFrom(options_.iconRgba.data(), options_.iconWidth, options_.iconHeight, 32,
                                             options_.iconWidth * 4, SDL_PIXELFORMAT_RGBA32);
      if (icon) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
      }
    }
    windowedW_ = options_.width;
    windowedH_ = options_.height;
    // A window opened full screen reports the screen's corner; its windowed place is the saved one.
    if (restoredPlace && (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) && x != SDL_WINDOWPOS_CENTERED) {
      windowedX_ = x;
      windowedY_ = y;
    } else {
      SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    Screen::SetSize(w, h);
    float dpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &dpi, nullptr, nullptr) == 0) Screen::SetDpi(dpi);
    SDL_StartTextInput();
    engine.SetClock(MakeRealClock());
    sources_.push_back(std::make_unique<SdlInputSource>());
  }
  if (script) sources_.push_back(std::move(script));
  if (sources_.size() == 1) {
    SetInputSource(sources_[0].get());
  } else if (sources_.size() > 1) {
    std::vector<InputSource*> raw;
    for (auto& s : sources_) raw.push_back(s.get());
    combined_ = std::make_unique<CombinedSource>(raw);
    SetInputSource(combined_.get());
  } else {
    SetInputSource(nullptr);
  }
  g_stopSignal.store(false);
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, &oldTerm_);
  sigaction(SIGINT, &sa, &oldInt_);
  signalsInstalled_ = true;
  initialised_ = true;
  shutDown_ = false;
  g_current = this;
  nextFrameAt_ = 0;
  return true;
}

void Host::AttachRenderer() {
  rendererAttached_ = true;
  if (fallback_) {
    SDL_DestroyRenderer(fallback_);
    fallback_ = nullptr;
  }
}

void Host::clearFallback() {
  if (!window_ || rendererAttached_ || Engine::Get().HasSystem(SystemPhase::Render)) return;
  if (!fallback_) {
    // A software renderer is enough to clear, and loads no GL driver.
    fallback_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!fallback_) {
      Log::Warning(std::string("no renderer for the window: ") + SDL_GetError());
      rendererAttached_ = true;  // do not try every frame
      return;
    }
  }
  const Color& c = options_.clearColor;
  SDL_SetRenderDrawColor(fallback_, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
  SDL_RenderClear(fallback_);
  SDL_RenderPresent(fallback_);
  ++clearedFrames_;
}

void Host::pace() {
  if (options_.headless) return;
  // Frame cap in a window; the real clock measures whatever time actually passed.
  const int target = Time::targetFrameRate();
  double period = 1.0 / (target > 0 ? target : options_.fps);
  double now = SDL_GetTicks64() / 1000.0;
  if (nextFrameAt_ <= 0 || now - nextFrameAt_ > 0.25) nextFrameAt_ = now;
  if (nextFrameAt_ > now) SDL_Delay(static_cast<Uint32>((nextFrameAt_ - now) * 1000.0));
  nextFrameAt_ += period;
}

bool Host::RunFrame() {
  if (!initialised_ || shutDown_) return false;
  Engine& engine = Engine::Get();
  if (g_stopSignal.load()) engine.RequestQuit();
  if (engine.quitRequested()) return false;
  pace();
  engine.Step();
  windowFrame();
  clearFallback();
  ++framesRun_;
  if (options_.frames > 0 && framesRun_ >= options_.frames) return false;
  return !engine.quitRequested();
}

void Host::windowFrame() {
  if (!window_) return;
  // After the first frame, when the window is up and answers input.
  if (framesRun_ == 0) {
    Log::Info("window: " + std::to_string(windowedW_) + "x" + std::to_string(windowedH_) + " at " +
              std::to_string(windowedX_) + "," + std::to_string(windowedY_) +
              (fullscreen() ? ", full screen" : ", not full screen"));
  }
  if (Input::GetKeyDown("F11")) ToggleFullscreen();
  if (SingleInstance::TakeRaiseRequest()) {
    Log::Info("another start asked for the window: raised it");
    Raise();
  }
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if (!(flags &
        (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))) {
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
  }
}

void Host::SetTitle(const std::string& title) {
  options_.title = title;
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

bool Host::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void Host::ToggleFullscreen() {
  if (!window_) return;
  const bool to = !fullscreen();
  if (SDL_SetWindowFullscreen(window_, to ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning(std::string("cannot switch full screen: ") + SDL_GetError());
    return;
  }
  if (!to && windowedW_ >= 16 && windowedH_ >= 16) {
    // Back to the place and size it had before (a window that opened full screen never had
    // them on screen; some window managers leave it the screen's size).
    SDL_SetWindowSize(window_, windowedW_, windowedH_);
    SDL_SetWindowPosition(window_, windowedX_, windowedY_);
  }
  Log::Info(to ? "full screen on" : "full screen off");
}

void Host::Raise() {
  if (!window_) return;
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
}

void Host::saveWindowState() {
  if (!window_ || options_.windowStateFile.empty() || options_.sizeGiven) return;
  WindowState s;
  s.x = windowedX_;
  s.y = windowedY_;
  s.width = windowedW_;
  s.height = windowedH_;
  s.fullscreen = fullscreen();
  if (s.width < 16 || s.height < 16) return;
  if (!s.Save(options_.windowStateFile)) Log::Warning("cannot keep the window's place for the next run");
}

long long Host::Run() {
  long long start = framesRun_;
  while (RunFrame()) {
  }
  return framesRun_ - start;
}

void Host::Shutdown() {
  if (!initialised_ || shutDown_) return;
  shutDown_ = true;
  Engine::Get().Shutdown();
  for (auto& fn : shutdownHooks_) fn();
  shutdownHooks_.clear();
  if (signalsInstalled_) {
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGINT, &oldInt_, nullptr);
    signalsInstalled_ = false;
  }
  SetInputSource(nullptr);
  combined_.reset();
  sources_.clear();
  if (fallback_) SDL_DestroyRenderer(fallback_);
  fallback_ = nullptr;
  saveWindowState();
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  }
  window_ = nullptr;
  // SDL's video stays initialised until the process ends: quitting it only unloads the X
  // libraries SDL opened (which also leaves leak checkers with allocations they cannot place),
  // and a later host in the same process initialises it again by reference count.
  sdlVideo_ = false;
}

}  // namespace engine
