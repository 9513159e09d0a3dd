// Editor frame time: objects step with the asset bar open and 20 assets on the stage,
// drawn by the software renderer at 1280 x 720 on one core.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "editor_ui/EditorScreen.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderPipeline.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "recording/SpawnableAsset.h"
#include "tests/support/TempDir.h"

using namespace engine;

// Builds the real editor scene, fills the stage and lets it settle, all before the timed loop. The
// library may call this function several times while it looks for an iteration count, so
// everything is set up from scratch and taken down again on each call.
static void BM_EditorFrameBarOpen20Assets(benchmark::State& state) {
  Log::SetQuiet(true);
  Engine::Get().Reset();
  Screen::SetSize(1280, 720);
  RenderPipeline::Install(MakeSoftwareRenderer(1280, 720, 1));
  // Data and preferences go to a scratch folder, so earlier runs do not affect the result and the
  // user's own files stay untouched.
  sstest::TempDir scratch("ss_editor_bench");
  const std::filesystem::path& dir = scratch.path;
  Paths::SetDataDir(dir);
  Prefs::SetFile(dir / "prefs.json");
  Paths::SetAssetsDir(SS_ASSETS_BUILD);
  AnimatorControllers::Clear();
  editor_ui::editor_scene::RegisterShared();
  EditorScreen s;
  // The builder fills s by reference, and s.handler and s.bottom are used below, so the scene has
  // to be loaded before them.
  Engine::Get().RegisterScene("EditorBench", [&](Scene&) { s = editor_ui::editor_scene::Build(); });
  Engine::Get().LoadSceneNow("EditorBench");
  RecordSequence::instance()->CreateNewStory();
  s.handler->Initialise(LoadType::newGame);
  s.handler->ShowEditScreen();
  s.bottom->Filter(1);
  s.bottom->ShowFilterMenu();
  SceneObjectHandler* h = SceneObjectHandler::instance();
  int placed = 0;
  // Goes over the list again when it has fewer than 20 usable entries: with 8 of them, the rounds
  // place 8, 8 and 4. The limit of 10 rounds ends the loop even if nothing can be spawned.
  for (int round = 0; placed < 20 && round < 10; ++round) {
    for (auto& entry : h->m_currentList->m_objects) {
      if (placed >= 20) break;
      // Entries without a template and fullscreen effects do not count towards the 20.
      if (!entry->Template() || entry->m_type == assetType::fullscreenEffect) continue;
      SceneObject* o = h->SpawnAssetByID(entry->m_id);
      if (!o) continue;
      // Spreads the assets from x -7 to 6.3 over five heights: number 7 lands at x -2.1, y -2.
      o->transform().setPosition({-7.0f + 0.7f * placed, -2.5f + 0.25f * (placed % 5), 10});
      auto* a = o->GetComponent<SpawnableAsset>();
      a->Initialise(entry->m_id, entry, false);
      h->AddAsset(a);
      ++placed;
    }
  }
  // 60 steps of 1/30 s are two seconds of editor time.
  for (int i = 0; i < 60; ++i) Engine::Get().Step(1.0 / 30);  // settle animations and layout
  for (auto _ : state) Engine::Get().Step(1.0 / 30);
  // Reports the number really placed, which can be below 20 if the catalogue offers too little.
  state.counters["assets"] = placed;
  state.counters["bar_buttons"] = static_cast<double>(s.bottom->Buttons().size());
  Engine::Get().Reset();
  RenderPipeline::Uninstall();
  AnimatorControllers::Clear();
}
// At least three seconds of measuring, to even out differences between single frames.
BENCHMARK(BM_EditorFrameBarOpen20Assets)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The editor with nothing moving: the frame is probed, found unchanged and not drawn.
static void BM_EditorIdleFrame(benchmark::State& state) {
  Log::SetQuiet(true);
  Engine::Get().Reset();
  Screen::SetSize(1280, 720);
  RenderPipeline::Install(MakeSoftwareRenderer(1280, 720, 1));
  sstest::TempDir scratch("ss_editor_idle_bench");
  Paths::SetDataDir(scratch.path);
  Prefs::SetFile(scratch.path / "prefs.json");
  Paths::SetAssetsDir(SS_ASSETS_BUILD);
  AnimatorControllers::Clear();
  editor_ui::editor_scene::RegisterShared();
  EditorScreen s;
  Engine::Get().RegisterScene("EditorIdleBench", [&](Scene&) { s = editor_ui::editor_scene::Build(); });
  Engine::Get().LoadSceneNow("EditorIdleBench");
  RecordSequence::instance()->CreateNewStory();
  s.handler->Initialise(LoadType::newGame);
  s.handler->ShowEditScreen();
  // Four seconds of editor time, twice as long as above, since anything still moving would cause
  // drawing in the timed loop.
  for (int i = 0; i < 120; ++i) Engine::Get().Step(1.0 / 30);  // settle animations and layout
  Renderer* r = RenderPipeline::renderer();
  // The renderer has been counting since it was installed; taking this value off leaves out the
  // frames drawn while settling.
  const long long drawnBefore = r->framesDrawn();
  long long frames = 0;
  for (auto _ : state) {
    Engine::Get().Step(1.0 / 30);
    ++frames;
  }
  // Read this beside "frames": near zero means unchanged frames were skipped, while equal numbers
  // mean each step was drawn and the time is not that of an idle editor.
  state.counters["frames_drawn"] = static_cast<double>(r->framesDrawn() - drawnBefore);
  state.counters["frames"] = static_cast<double>(frames);
  // The renderer's counter is read above, before Uninstall, as r is not to be used after that.
  Engine::Get().Reset();
  RenderPipeline::Uninstall();
  AnimatorControllers::Clear();
}
BENCHMARK(BM_EditorIdleFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
