#include <cstdlib>
#include <filesystem>

#include "UiTest.h"
#include "engine/ui/Gallery.h"

using namespace uitest;
namespace fs = std::filesystem;

TEST(GalleryShot, Dump) {
  Engine::Get().Reset();
  ResetInput();
  Screen::SetSize(kGalleryWidth, kGalleryHeight);
  RenderPipeline::Install(MakeSoftwareRenderer(kGalleryWidth, kGalleryHeight));
  RegisterUiGalleryScene();
  Engine::Get().LoadSceneNow("ui-gallery");
  for (int i = 0; i < 3; ++i) Engine::Get().Step(1.0 / 30);
  engine::Image img = RenderPipeline::renderer()->ReadFrame();
  Unpremultiply(img);
  SavePng(fs::path(SS_BINARY_DIR) / "ui_gallery_actual.png", img);
  Engine::Get().Reset();
  RenderPipeline::Uninstall();
}
