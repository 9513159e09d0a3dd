// Per-frame cost of recording and playing back a full scene: 24 assets with 3 channels
// each (move, rotate, scale), 30 s at 60 frames per second. Target: under 0.2 ms a frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "tests/support/TempDir.h"
#include "tests/support/cast/TestStage.h"

namespace {

constexpr int kAssets = 24;
constexpr int kFrames = 1800;
constexpr float kDt = 1.0f / 60.0f;

struct Scene {
  sstest::TempDir data{"ss_recording_bench"};  // first: it outlives the stage
  TestStage stage;
  std::vector<SpawnableAsset*> assets;
  Scene() {
    engine::Log::SetQuiet(true);
    auto& e = engine::Engine::Get();
    e.Reset();
    engine::Paths::SetDataDir(data.path);
    TestStage::Register(std::filesystem::path(SS_SOURCE_DIR) / "assets/catalogue/assets.json");
    stage = TestStage::Load();
    for (int i = 0; i < kAssets; ++i)
      assets.push_back(stage.Spawn(0, {static_cast<float>(i % 6) - 3, static_cast<float>(i / 6) - 2, 10}));
    e.Step(kDt);
  }
  ~Scene() {
    engine::Engine::Get().Reset();
    engine::Paths::SetDataDir({});
  }
  // Every asset drifts and turns a little each frame so each sample is a new value.
  void wiggle(int frame) {
    for (size_t i = 0; i < assets.size(); ++i) {
      auto& t = assets[i]->transform();
      t.setPosition({t.position().x + 0.001f, t.position().y, 10});
      t.setLocalEulerAngles({0, 0, static_cast<float>((frame + i) % 360)});
    }
  }
};

void BM_RecordFrame(benchmark::State& state) {
  Scene s;
  for (auto* a : s.assets) a->PrepareToRecord();
  int frame = 0;
  float time = 0;
  for (auto _ : state) {
    if (frame == kFrames) {
      state.PauseTiming();
      for (auto* a : s.assets) a->PrepareToRecord();
      frame = 0;
      time = 0;
      state.ResumeTiming();
    }
    time += kDt;
    for (auto* a : s.assets) a->RecordFrame(time);
    ++frame;
  }
  state.counters["channels"] = kAssets * 3;
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond);

void BM_PlayFrame(benchmark::State& state) {
  Scene s;
  for (auto* a : s.assets) a->PrepareToRecord();
  float time = 0;
  for (int f = 0; f < kFrames; ++f) {
    s.wiggle(f);
    time += kDt;
    for (auto* a : s.assets) a->RecordFrame(time);
  }
  for (auto* a : s.assets) a->Save();
  const float end = s.assets.front()->GetEndTime();
  for (auto* a : s.assets) a->PrepareToPlay();
  float t = 0;
  for (auto _ : state) {
    if (t >= end) {
      state.PauseTiming();
      for (auto* a : s.assets) a->PrepareToPlay();
      t = 0;
      state.ResumeTiming();
    }
    t += kDt;
    for (auto* a : s.assets) a->PlayFrame(t);
  }
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMicrosecond);

// A whole engine frame while recording: gesture hub, pointer, 24 assets' updates and
// the recorder's end-of-frame sampling (no renderer installed).
void BM_EngineFrameWhileRecording(benchmark::State& state) {
  Scene s;
  auto& e = engine::Engine::Get();
  s.stage.recorder->Record();
  int frame = 0;
  for (auto _ : state) {
    if (++frame == kFrames) {
      state.PauseTiming();
      s.stage.recorder->recording = false;
      e.Step(kDt);
      s.stage.recorder->Record();
      frame = 0;
      state.ResumeTiming();
    }
    e.Step(kDt);
  }
}
BENCHMARK(BM_EngineFrameWhileRecording)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
