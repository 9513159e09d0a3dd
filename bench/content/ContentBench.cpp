// Loading the whole built-in catalogue headless: the asset entries with every picture and
// sound, their templates, the backgrounds (pictures; music separately) and the image
// sequences. Textures start cold in every iteration.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "scene/ContentData.h"
#include "scene/ContentTemplates.h"
#include "scene/SceneAssetLibrary.h"

namespace {

void setUp() {
  engine::Log::SetQuiet(true);
  engine::Paths::SetAssetsDir(std::getenv("SS_ASSETS_DIR") ? std::getenv("SS_ASSETS_DIR") : SS_BINARY_DIR "/assets");
}

void BM_LoadCatalogue(benchmark::State& state) {
  setUp();
  size_t entries = 0;
  for (auto _ : state) {
    engine::Textures::Clear();
    engine::Engine::Get().Reset();
    auto lib = SceneAssetLibrary::LoadDefault();
    auto names = scene::content_templates::RegisterDefault();
    auto bgs = scene::content_data::LoadBackgrounds(scene::content_data::DefaultBackgroundsFile(), false);
    scene::content_data::ImageSequence intro, outro;
    scene::content_data::LoadSequences(scene::content_data::DefaultSequencesFile(), intro, outro);
    auto libs = scene::content_data::LoadAudioLibs(scene::content_data::DefaultAudioLibsFile());
    entries = lib->m_objects.size() + bgs.list.size();
    benchmark::DoNotOptimize(names);
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_LoadCatalogue)->Unit(benchmark::kMillisecond);

// The parts of the above on their own.
void BM_LoadAssetEntries(benchmark::State& state) {
  setUp();
  for (auto _ : state) {
    engine::Textures::Clear();
    auto lib = SceneAssetLibrary::LoadDefault();
    benchmark::DoNotOptimize(lib);
  }
}
BENCHMARK(BM_LoadAssetEntries)->Unit(benchmark::kMillisecond);

void BM_LoadBackgroundPictures(benchmark::State& state) {
  setUp();
  for (auto _ : state) {
    engine::Textures::Clear();
    auto bgs = scene::content_data::LoadBackgrounds(scene::content_data::DefaultBackgroundsFile(), false);
    benchmark::DoNotOptimize(bgs);
  }
}
BENCHMARK(BM_LoadBackgroundPictures)->Unit(benchmark::kMillisecond);

void BM_LoadImageSequences(benchmark::State& state) {
  setUp();
  for (auto _ : state) {
    engine::Textures::Clear();
    scene::content_data::ImageSequence intro, outro;
    scene::content_data::LoadSequences(scene::content_data::DefaultSequencesFile(), intro, outro);
    benchmark::DoNotOptimize(intro);
  }
}
BENCHMARK(BM_LoadImageSequences)->Unit(benchmark::kMillisecond);

// The background music decoded up front (the manager can also decode a track when it is chosen).
void BM_LoadBackgroundMusic(benchmark::State& state) {
  setUp();
  for (auto _ : state) {
    auto bgs = scene::content_data::LoadBackgrounds(scene::content_data::DefaultBackgroundsFile(), true);
    benchmark::DoNotOptimize(bgs);
  }
}
BENCHMARK(BM_LoadBackgroundMusic)->Unit(benchmark::kMillisecond);

// Spawning one of every template (what a scene load costs in building objects).
void BM_SpawnEveryTemplate(benchmark::State& state) {
  setUp();
  engine::Engine::Get().Reset();
  auto names = scene::content_templates::RegisterDefault();
  for (auto _ : state) {
    for (const auto& n : names)
      engine::Engine::Get().Destroy(engine::Engine::Get().Instantiate(*engine::Engine::Get().FindTemplate(n)));
    engine::Engine::Get().Step(1.0 / 60);
  }
  state.counters["templates"] = static_cast<double>(names.size());
}
BENCHMARK(BM_SpawnEveryTemplate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
