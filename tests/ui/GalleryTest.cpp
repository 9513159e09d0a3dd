// The gallery scene drawn headless and in a window under Xvfb, compared with the stored
// picture tests/ui/golden/gallery.png. SS_UPDATE_GOLDEN=1 rewrites the picture instead.
#include <cstdlib>
#include <filesystem>

#include "UiTest.h"
#include "engine/platform/Host.h"
#include "engine/ui/Gallery.h"
#include "localisation/ArabicText.h"
#include "tests/platform/Xvfb.h"
#include "tests/support/EngineReset.h"
#include "tests/support/Touch.h"

using namespace uitest;
namespace fs = std::filesystem;

namespace {
const fs::path kGolden = fs::path(SS_SOURCE_DIR) / "tests/ui/golden/gallery.png";

// The defaults are the worst case, so pictures of unequal size, for which Compare returns early,
// fail both limits.
struct Diff {
  double badShare = 1;  // pixels off by more than the tolerance
  double meanAbs = 255;
};

// Font rasterisers and back-ends differ by a few levels at glyph edges; shapes must not move.
Diff Compare(const engine::Image& a, const engine::Image& b) {
  Diff d;
  if (a.width != b.width || a.height != b.height) return d;
  size_t bad = 0;
  double sum = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const uint8_t* p = a.at(x, y);
      const uint8_t* q = b.at(x, y);
      int worst = 0;
      // Only the three colour channels are compared; alpha is left out.
      for (int k = 0; k < 3; ++k) {
        int e = std::abs(p[k] - q[k]);
        worst = std::max(worst, e);
        sum += e;
      }
      // A pixel counts once, by its worst channel: differences of 10, 50 and 3 make it bad, while
      // 48 in all three do not.
      if (worst > 48) ++bad;
    }
  double n = static_cast<double>(a.width) * a.height;
  d.badShare = bad / n;
  d.meanAbs = sum / (3 * n);
  return d;
}

void CheckAgainstGolden(engine::Image shot, const std::string& tag) {
  // `shot` is a copy, so the caller's image keeps its premultiplied colours while the saved and
  // compared one is converted.
  Unpremultiply(shot);
  fs::path actual = fs::path(SS_BINARY_DIR) / ("ui_gallery_" + tag + ".png");
  // Saved before the comparison, so the picture named in a failure message is there to look at.
  SavePng(actual, shot);
  // Only the variable's presence counts: even "0" rewrites the stored picture.
  if (std::getenv("SS_UPDATE_GOLDEN")) {
    ASSERT_TRUE(SavePng(kGolden, shot));
    return;
  }
  engine::Image golden;
  ASSERT_TRUE(LoadPng(kGolden, golden)) << "no stored picture at " << kGolden;
  Diff d = Compare(shot, golden);
  EXPECT_LT(d.badShare, 0.005) << "picture differs; see " << actual;
  // The mean catches a slight shift over the whole picture that the per-pixel limit lets through:
  // every channel off by 2 gives no bad pixel but a mean of 2.
  EXPECT_LT(d.meanAbs, 1.5) << "picture differs; see " << actual;
}

// `step` is passed in because the headless test steps the engine directly, while the window test
// runs whole host frames.
void RunGallery(int frames, const std::function<void()>& step) {
  InstallArabicText();  // the gallery's Arabic sample is shaped as in the app
  RegisterUiGalleryScene();
  Engine::Get().LoadSceneNow("ui-gallery");
  for (int i = 0; i < frames; ++i) step();
}
}  // namespace

TEST(GalleryTest, HeadlessShotMatchesTheStoredPicture) {
  sstest::ResetEngine();
  Screen::SetSize(kGalleryWidth, kGalleryHeight);
  RenderPipeline::Install(MakeSoftwareRenderer(kGalleryWidth, kGalleryHeight));
  RunGallery(3, [] { Engine::Get().Step(1.0 / 30); });
  CheckAgainstGolden(RenderPipeline::renderer()->ReadFrame(), "headless");
  // A tap on a button of the gallery is taken by the UI.
  sstest::Queue(InputFrame::Kind::FingerDown, 0, {60, 573});
  Engine::Get().Step(1.0 / 30);
  auto* es = ui::EventSystem::current();
  ASSERT_NE(es, nullptr);
  // No finger-up has been queued, so finger 0 is still down on the button when this is asked.
  EXPECT_TRUE(es->IsPointerOverGameObject(0));
  sstest::ResetEngine();
  RenderPipeline::Uninstall();
}

TEST(GalleryTest, WindowUnderXvfbShowsTheSamePicture) {
  sstest::Xvfb x;
  std::string error;
  ASSERT_TRUE(x.Start(error)) << error;
  const char* oldDisplay = std::getenv("DISPLAY");
  // Copied because the setenv below may invalidate the pointer getenv returned.
  std::string saved = oldDisplay ? oldDisplay : "";
  setenv("DISPLAY", x.display().c_str(), 1);
  // Either of these variables could steer SDL to a video driver other than X11, away from the Xvfb
  // display.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  sstest::ResetEngine();
  // Pass 0 draws in software into the window and pass 1 uses SDL's renderer; both must match the
  // same stored picture.
  for (int backend = 0; backend < 2; ++backend) {
    HostOptions o;
    o.width = kGalleryWidth;
    o.height = kGalleryHeight;
    o.fps = 1000;
    Host host(o);
    ASSERT_TRUE(host.Init(&error)) << error;
    ASSERT_NE(host.window(), nullptr);
    host.AttachRenderer();
    std::unique_ptr<Renderer> r =
        backend == 0 ? MakeSoftwareWindowRenderer(host.window()) : MakeSdlRenderer(host.window());
    if (!r) {
      ADD_FAILURE() << "no SDL renderer on the Xvfb window";
      continue;
    }
    ASSERT_EQ(r->width(), kGalleryWidth);
    ASSERT_EQ(r->height(), kGalleryHeight);
    RenderPipeline::Install(std::move(r));
    // The renderer was made for this host's window, so its removal is tied to the host's shutdown.
    host.OnShutdown([] { RenderPipeline::Uninstall(); });
    RunGallery(3, [&] { host.RunFrame(); });
    CheckAgainstGolden(RenderPipeline::renderer()->ReadFrame(), backend == 0 ? "window_software" : "window_sdl");
    host.Shutdown();
    sstest::ResetEngine();
  }
  if (saved.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", saved.c_str(), 1);
}
