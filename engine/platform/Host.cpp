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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("cannot open a window: ") + SDL_GetError());
    sdlVideo_ = true;
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                               options_.height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
      std::string why = std::string("cannot open a window: ") + SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      sdlVideo_ = false;
      return fail(why);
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
  clearFallback();
  ++framesRun_;
  if (options_.frames > 0 && framesRun_ >= options_.frames) return false;
  return !engine.quitRequested();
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
