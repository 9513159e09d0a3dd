#include <iostream>

#include "app/Commands.h"
#include "app/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Host.h"
#include "engine/platform/Paths.h"

namespace app {

int RunApp(const AppOptions& o) {
  if (!o.dataDir.empty()) engine::Paths::SetDataDir(o.dataDir);
  if (!o.assetsDir.empty()) engine::Paths::SetAssetsDir(o.assetsDir);
  if (!o.moviesDir.empty()) engine::Paths::SetMoviesDir(o.moviesDir);

  engine::Engine& engine = engine::Engine::Get();
  RegisterDemoScene();
  std::string scene = o.scene.empty() ? DefaultSceneName() : o.scene;
  if (!engine.HasScene(scene)) {
    std::cerr << "storystage: no scene named '" << scene << "'\n";
    return 2;
  }

  engine::HostOptions h;
  h.headless = o.headless;
  h.fps = o.fps;
  h.width = o.width;
  h.height = o.height;
  h.frames = o.frames;
  h.script = o.script;
  engine::Host host(h);
  std::string error;
  if (!host.Init(&error)) {
    if (!o.headless) {
      std::cerr << "storystage: " << error << "; run with --headless to play without a window\n";
    } else {
      std::cerr << "storystage: " << error << "\n";
    }
    return 3;
  }
  engine.LoadSceneNow(scene);
  host.Run();
  host.Shutdown();
  return 0;
}

}  // namespace app
