// Any bytes as a page from the network: parse, lay out at two widths, paint, look up an
// anchor, click, and feed a picture. No crash, no hang, no leak; the page is refused or drawn.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "startup/webview/HtmlPage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  engine::Log::SetQuiet(true);
  std::string html(reinterpret_cast<const char*>(data), size);
  webview::HtmlPage page;
  webview::PageLimits limits;
  limits.maxImageSide = 64;
  if (!page.Load(html, "https://pages.test/en/index.html", limits)) return 0;
  for (int width : {320, 97}) {
    page.Layout(width, 200);
    engine::Image img;
    img.width = width;
    img.height = 120;
    img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
    page.Paint(img, static_cast<float>(page.height() / 3), 1.0f);
  }
  (void)page.AnchorTop("textBox_tou_a");
  std::string href = page.Click(20, 20);
  (void)page.Resolve(href);
  for (const std::string& u : page.TakeImageRequests()) page.SetImageData(u, html.substr(0, 256));
  return 0;
}
