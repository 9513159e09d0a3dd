#pragma once
// The program's host: owns the window (or runs headless), the frame clock and the input
// source, and runs the frame loop.
//
// Attaching a renderer (engine/render or any other module):
//   1. After Host::Init() succeeded, take the window: Host::Current()->window()
//      (nullptr when headless: render into memory instead).
//   2. Call Host::Current()->AttachRenderer() BEFORE creating an SDL_Renderer on that window;
//      the host then destroys its own fallback renderer (a window holds one renderer) and
//      never clears or presents again.
//   3. Register the drawing as Engine::AddSystem(SystemPhase::Render, ...); it clears,
//      draws and calls SDL_RenderPresent itself.
//   4. On shutdown, destroy your renderer in a callback given to OnShutdown(); the host
//      calls these before it destroys the window.
// Without an attached renderer and without any Render system, the host clears each frame
// with a plain SDL_Renderer so a window shows a cleared frame.
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

class InputSource;

struct HostOptions {
  bool headless = false;
  double fps = 0;  // 0: 30 headless (fixed clock), 60 in a window (frame cap)
  int width = 1280;
  int height = 720;
  long long frames = 0;          // stop after this many frames; 0 runs until quit
  std::filesystem::path script;  // scripted input; empty for none
  std::string title = "storystage";
  Color clearColor{0.1f, 0.1f, 0.12f, 1};
  // The window's icon, RGBA rows from the top; none when empty.
  std::vector<unsigned char> iconRgba;
  int iconWidth = 0, iconHeight = 0;
  // Desktop id (the Wayland app id, matching the installed .desktop entry); empty: SDL's default.
  std::string appId;
  // When set, the window opens where and as it was last time (unless the size was given)
  // and this file keeps its place, size and full-screen state at the end of the run.
  std::filesystem::path windowStateFile;
  bool sizeGiven = false;
};

class Host {
 public:
  explicit Host(HostOptions options);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The host in use (the last one initialised), or nullptr.
  static Host* Current();

  // Opens the window, or prepares a headless run: clock, input source, screen size.
  // Fails (false, reason in *error) without a display or when the script cannot be read.
  bool Init(std::string* error = nullptr);
  // Runs frames until quit is requested or the frame limit is reached; returns the frames run.
  // The window's close button goes to the app (Engine::SetCloseHandler); SIGTERM and SIGINT
  // quit at the next frame without asking.
  long long Run();
  // One frame (Engine::Step plus the host's own work). False once the loop should end.
  bool RunFrame();
  // OnApplicationQuit, every object destroyed, shutdown callbacks, window closed. Idempotent.
  void Shutdown();

  const HostOptions& options() const { return options_; }
  bool headless() const { return options_.headless; }
  long long framesRun() const { return framesRun_; }

  // For a renderer module, see the top of this file.
  SDL_Window* window() const { return window_; }
  void AttachRenderer();
  bool rendererAttached() const { return rendererAttached_; }
  void OnShutdown(std::function<void()> fn) { shutdownHooks_.push_back(std::move(fn)); }
  // True once the host cleared a frame itself (no renderer attached, no Render system).
  bool clearedAFrame() const { return clearedFrames_ > 0; }

  // Why a window cannot open here, or "" when a display looks usable.
  static std::string DisplayProblem();

  // Window only (no-ops headless). F11 calls ToggleFullscreen; another start calls Raise.
  void SetTitle(const std::string& title);
  void ToggleFullscreen();
  bool fullscreen() const;
  void Raise();

 private:
  void clearFallback();
  void pace();
  void windowFrame();
  void saveWindowState();

  HostOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* fallback_ = nullptr;
  bool rendererAttached_ = false;
  bool initialised_ = false;
  bool sdlVideo_ = false;
  bool shutDown_ = false;
  long long framesRun_ = 0;
  long long clearedFrames_ = 0;
  // The last place and size while not full screen: what the next run restores.
  int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
  double nextFrameAt_ = 0;
  std::vector<std::unique_ptr<InputSource>> sources_;
  std::unique_ptr<InputSource> combined_;
  std::vector<std::function<void()>> shutdownHooks_;
  struct sigaction oldTerm_ {};
  struct sigaction oldInt_ {};
  bool signalsInstalled_ = false;
};

}  // namespace engine
