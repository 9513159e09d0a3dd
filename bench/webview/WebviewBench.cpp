// The agreement page in the page view: parse and lay out once (opening it), and one scrolled
// repaint of the view's visible part at 1280 x 720 (what a drag or a wheel step costs per
// frame). The goal is a repaint under 8 ms, so scrolling keeps 60 frames a second.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/platform/Paths.h"
#include "engine/render/Texture.h"
#include "startup/webview/HtmlPage.h"

namespace {

std::string Page() {
  engine::Paths::SetAssetsDir(SS_ASSETS_BUILD);
  std::string html;
  engine::Paths::ReadFile(std::string(SS_ASSETS_BUILD) + "/Agreements/English.html", html);
  return html;
}

// The view at 1280 x 720: 1280 x 647 pixels below the close bar, 1.0 pixel per canvas unit
// times 1.5 units per CSS pixel.
constexpr int kWidth = 1280, kHeight = 647;
constexpr float kScale = 1280.0f / 1920.0f * 1.5f;

void OpenPage(benchmark::State& state) {
  std::string html = Page();
  for (auto _ : state) {
    webview::HtmlPage page;
    page.Load(html, "file:///bench/English.html");
    page.Layout(static_cast<int>(kWidth / kScale), static_cast<int>(kHeight / kScale));
    benchmark::DoNotOptimize(page.height());
  }
}
BENCHMARK(OpenPage)->Unit(benchmark::kMillisecond);

void ScrolledRepaint(benchmark::State& state) {
  std::string html = Page();
  webview::HtmlPage page;
  page.Load(html, "file:///bench/English.html");
  page.Layout(static_cast<int>(kWidth / kScale), static_cast<int>(kHeight / kScale));
  engine::Image img;
  img.width = kWidth;
  img.height = kHeight;
  img.rgba.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
  float y = 0;
  for (auto _ : state) {
    page.Paint(img, y, kScale);
    y = y > 300 ? 0 : y + 7;
    benchmark::DoNotOptimize(img.rgba.data());
  }
}
BENCHMARK(ScrolledRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
