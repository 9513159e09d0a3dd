#include <iostream>

#include "analytics/AnalyticsUploader.h"
#include "analytics/MobileAnalyticsController.h"
#include "app/Commands.h"
#include "app/LegalScene.h"
#include "app/MainScene.h"
#include "app/Scenes.h"
#include "device/RecorderActivity.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/Reachability.h"
#include "engine/platform/Host.h"
#include "engine/platform/Paths.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Texture.h"
#include "engine/ui/Gallery.h"
#include "engine/ui/Ui.h"
#include "localisation/ArabicText.h"
#include "menu_ui/NavBehaviours.h"
#include "startup/StartupWiring.h"
#include "startup/config/Config.h"

#ifndef SS_VERSION
#define SS_VERSION "0.0.0"
#endif

namespace app {

int RunApp(const AppOptions& o) {
  if (!o.dataDir.empty()) engine::Paths::SetDataDir(o.dataDir);
  if (!o.assetsDir.empty()) engine::Paths::SetAssetsDir(o.assetsDir);
  if (!o.moviesDir.empty()) engine::Paths::SetMoviesDir(o.moviesDir);

  if (o.offline) engine::Reachability::SetOverride(engine::NetworkReachability::NotReachable);
  std::vector<std::string> urlArgs;
  if (!o.localisationUrl.empty()) urlArgs.insert(urlArgs.end(), {"--localisation-url", o.localisationUrl});
  if (!o.storeConfigUrl.empty()) urlArgs.insert(urlArgs.end(), {"--store-config-url", o.storeConfigUrl});
  if (!Config::LoadDeploymentSettings(urlArgs)) {
    std::cerr << "storystage: a content-server address is not an http(s) address\n";
    return 2;
  }

  std::vector<std::string> analyticsArgs;
  if (!o.analyticsUrl.empty()) analyticsArgs = {"--analytics-url", o.analyticsUrl};
  if (!analytics::LoadEndpointSetting(analyticsArgs)) {
    std::cerr << "storystage: the analytics address must be https (or http to this machine)\n";
    return 2;
  }

  engine::Engine& engine = engine::Engine::Get();
  engine::ui::RegisterUiAnimProperties();
  InstallArabicText();
  RegisterMenuNavBehaviours();
  InstallStartupHooks();
  // The legal scene first: it has build index 0, the main scene 1.
  RegisterLegalScene();
  RegisterMainScene();
  RegisterDemoScene();
  engine::ui::RegisterUiGalleryScene();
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
  if (engine::RenderPipeline::InstallForHost(host, o.renderer).empty()) {
    std::cerr << "storystage: no renderer could be made (--renderer " << o.renderer << ")\n";
    host.Shutdown();
    return 3;
  }
  const engine::Audio::Output audio =
      engine::Audio::Init(host.headless() ? engine::Audio::Output::Null : engine::Audio::Output::Device);
  // A window without a sound device has no microphone either: the silent stand-in is for
  // headless runs, and --mic FILE stands for a real one.
  if (!host.headless() && audio == engine::Audio::Output::Null) engine::Microphone::SetStandInPresent(false);
  host.OnShutdown([] { engine::Audio::Shutdown(); });
  if (!o.mic.empty() && !engine::Microphone::SetFileSource(o.mic)) {
    // The microphone has said why in its one line.
    host.Shutdown();
    return 2;
  }
  // What an earlier filming left (a copied source, a half-written film) goes before any scene,
  // including the legal scene of a first start.
  device::RecorderActivity::RemoveLeftovers();
  engine.LoadSceneNow(scene);
  // From the first scene to the end of the run (it survives scene loads).
  engine.Build([&engine] {
    auto* c = engine.CreateObject("MobileAnalytics")->AddComponent<MobileAnalyticsController>();
    c->appName = "storystage";
    c->appVersion = SS_VERSION;
  });
  host.Run();
  if (!o.screenshot.empty()) {
    engine::Renderer* r = engine::RenderPipeline::renderer();
    if (!r || !engine::SavePng(o.screenshot, r->ReadFrame())) {
      std::cerr << "storystage: cannot save the screenshot " << o.screenshot.string() << "\n";
    }
  }
  host.Shutdown();
  return 0;
}

}  // namespace app
