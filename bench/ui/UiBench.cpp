// Layout and drawing of an asset-bar-like screen: a scroll view of 60 buttons, each with
// an icon and a label, plus the bars and panels around it (200 widgets), at 1280 x 720 in
// the software back-end on one core. The goal is under 4 ms per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSprites.h"

using namespace engine;
using namespace engine::ui;

namespace {
struct Screen200 {
  ScrollRect* scroll = nullptr;
  int widgets = 0;
};

Screen200 Build200() {
  Engine::Get().Reset();
  ResetInput();
  Screen::SetSize(1280, 720);
  RenderPipeline::Install(MakeSoftwareRenderer(1280, 720, 1));
  Screen200 s;
  SceneObject* c = Build::Canvas("Screen", RenderMode::ScreenSpaceOverlay, nullptr, 0, 0.5f);
  Build::EventSystem();
  Build::Image(c, "Background", nullptr, {0.15f, 0.2f, 0.3f, 1}, {0, 0}, {1920, 1080});
  Build::Text(c, "Title", "Make a story", 64, Color::white(), {0, 460}, {1200, 100});
  // Top bar with a few buttons.
  for (int i = 0; i < 6; ++i) Build::Button(c, "Top" + std::to_string(i), "Go", {-600.0f + 240 * i, 330}, {200, 90});
  s.scroll = Build::ScrollView(c, "AssetBar", {0, -380}, {1840, 260}, true, false);
  auto* h = s.scroll->content->object().AddComponent<HorizontalLayoutGroup>();
  h->spacing = 16;
  h->padding = {16, 16, 12, 12};
  h->childControlWidth = false;
  h->childForceExpandWidth = false;
  const Color colours[4] = {{1, 0.8f, 0.2f, 1}, {0.95f, 0.3f, 0.4f, 1}, {0.3f, 0.8f, 0.95f, 1}, {0.5f, 0.9f, 0.4f, 1}};
  for (int i = 0; i < 60; ++i) {
    auto* b = Build::Button(&s.scroll->content->object(), "Asset" + std::to_string(i), nullptr, {0, 0}, {200, 220},
                            {0.95f, 0.95f, 0.98f, 1});
    b->object().AddComponent<LayoutElement>()->minWidth = 200;
    Build::Image(&b->object(), "Icon", UiSprites::Icon(i % 4, colours[i % 4]), Color::white(), {0, 20}, {130, 130});
    Build::Text(&b->object(), "Name", "Asset " + std::to_string(i + 1), 28, {0.2f, 0.2f, 0.3f, 1}, {0, -80}, {190, 40});
  }
  s.scroll->horizontalScrollbar = Ref<Scrollbar>(Build::Scrollbar(c, "BarScroll", {0, -230}, {1840, 30}));
  s.scroll->OnDisable();
  s.scroll->OnEnable();
  for (auto* g : Engine::Get().FindObjectsOfType<Graphic>()) {
    (void)g;
    ++s.widgets;
  }
  for (auto* sel : Engine::Get().FindObjectsOfType<Selectable>()) {
    (void)sel;
    ++s.widgets;
  }
  Engine::Get().Step(1.0 / 60);
  Engine::Get().Step(1.0 / 60);
  return s;
}

// One whole frame: pointer processing, layout, scroll, drawing of everything.
void BM_UiFrame200(benchmark::State& st) {
  Screen200 s = Build200();
  int i = 0;
  for (auto _ : st) {
    s.scroll->setHorizontalNormalizedPosition(static_cast<float>((i++ % 100) / 100.0));
    Engine::Get().Step(1.0 / 60);
  }
  st.counters["widgets"] = s.widgets;
  st.counters["draws"] = RenderPipeline::renderer()->stats().draws;
  Engine::Get().Reset();
  RenderPipeline::Uninstall();
}
BENCHMARK(BM_UiFrame200)->Unit(benchmark::kMillisecond);

// Layout alone (every canvas updated), the content moving each time.
void BM_UiLayout200(benchmark::State& st) {
  Screen200 s = Build200();
  int i = 0;
  for (auto _ : st) {
    s.scroll->setHorizontalNormalizedPosition(static_cast<float>((i++ % 100) / 100.0));
    Canvas::UpdateAll();
  }
  Engine::Get().Reset();
  RenderPipeline::Uninstall();
}
BENCHMARK(BM_UiLayout200)->Unit(benchmark::kMicrosecond);

// Drawing alone into the frame.
void BM_UiDraw200(benchmark::State& st) {
  Build200();
  Renderer* r = RenderPipeline::renderer();
  for (auto _ : st) {
    r->BeginFrame();
    for (Canvas* c : Canvas::RootCanvases()) c->Draw(*r, nullptr);
    r->EndFrame();
  }
  Engine::Get().Reset();
  RenderPipeline::Uninstall();
}
BENCHMARK(BM_UiDraw200)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("SS_ASSETS_DIR")) Paths::SetAssetsDir(SS_ASSETS_BUILD);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
