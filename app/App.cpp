#include <iostream>

#include "analytics/AnalyticsUploader.h"
#include "analytics/MobileAnalyticsController.h"
#include "app/Commands.h"
#include "app/LegalScene.h"
#include "app/MainScene.h"
#include "app/Scenes.h"
#include "app/WindowTitle.h"
#include "device/RecorderActivity.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/Reachability.h"
#include "engine/platform/CrashReport.h"
#include "engine/platform/Host.h"
#include "engine/platform/LogFile.h"
#include "engine/platform/Paths.h"
#include "engine/platform/SingleInstance.h"
#include "engine/platform/WindowState.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Texture.h"
#include "engine/ui/Gallery.h"
#include "engine/ui/Ui.h"
#include "localisation/ArabicText.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisationXml.h"
#include "menu_ui/NavBehaviours.h"
#include "startup/StartupWiring.h"
#include "startup/config/Config.h"

#ifndef SS_VERSION
#define SS_VERSION "0.0.0"
#endif

namespace app {
namespace {
// The desktop id of the installed entry, icons and metainfo.
constexpr const char* kAppId = "org.storystage.storystage";

// The log file, the crash handler and the news of an earlier crash: all in the state
// directory, none of it on screen.
void StartDiagnostics() {
  const auto& state = engine::Paths::StateDir();
  engine::LogFile::Open(state);
  engine::CrashReport::Install(state, VersionString());
  engine::Log::Info(VersionString() + " starting; assets in " + engine::Paths::AssetsDir().string());
  engine::CrashReport::AnnouncePrevious(state);
}

// The window's title until the text store is up (the main scene then keeps it in the
// chosen language): the app's name from the built-in texts.
std::string FirstTitle() {
  std::string text;
  if (!engine::Paths::ReadFile(engine::Paths::AssetsDir() / "localisation" / LocalisationManager::kShippedFileName,
                               text))
    return "";
  for (const auto& asset : localisation::xml::LoadCatalogue(text, nullptr)) {
    if (asset->name() != WindowTitle::kTextKey) continue;
    if (auto name = asset->m_data.getString(LanguageId::English)) return *name;
  }
  return "";
}

// False when another app already has these stories open: it was asked to come to the front.
bool BecomeTheOnlyApp() {
  using engine::SingleInstance::Outcome;
  const auto r = engine::SingleInstance::Acquire(engine::Paths::DataDir());
  switch (r.outcome) {
    case Outcome::Acquired: return true;
    case Outcome::TookOverStale:
      engine::Log::Info("took over the lock left by process " + std::to_string(r.otherPid) + ", which has ended");
      return true;
    case Outcome::Failed:
      engine::Log::Warning("cannot make the lock in the data directory; running without it");
      return true;
    case Outcome::AlreadyRunning: break;
  }
  engine::Log::Info("already running (process " + std::to_string(r.otherPid) +
                    "): its window was asked to come to the front");
  return false;
}
}  // namespace

int RunApp(const AppOptions& o) {
  if (!o.dataDir.empty()) engine::Paths::SetDataDir(o.dataDir);
  if (!o.assetsDir.empty()) engine::Paths::SetAssetsDir(o.assetsDir);
  if (!o.moviesDir.empty()) engine::Paths::SetMoviesDir(o.moviesDir);
  // Without a display there is nothing to start: one line says so, and nothing is written.
  if (const std::string problem = o.headless ? "" : engine::Host::DisplayProblem(); !problem.empty()) {
    std::cerr << "storystage: " << problem << "; run with --headless to play without a window\n";
    return 3;
  }
  StartDiagnostics();
  // A window is the app a person started; headless runs are tools on their own data dirs.
  if (!o.headless && !BecomeTheOnlyApp()) return 0;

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
  h.appId = kAppId;
  if (!o.headless) {
    if (std::string title = FirstTitle(); !title.empty()) h.title = title;
  }
  h.sizeGiven = o.sizeGiven;
  h.windowStateFile = engine::Paths::StateDir() / engine::WindowState::kFileName;
  engine::Image icon;
  if (engine::LoadPng(engine::Paths::AssetsDir() / "art" / "app" / "icon_small.png", icon)) {
    h.iconRgba = std::move(icon.rgba);
    h.iconWidth = icon.width;
    h.iconHeight = icon.height;
  }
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
