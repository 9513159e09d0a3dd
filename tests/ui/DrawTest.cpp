// Pixels of the software frame for masks, fills and canvas-group alpha.
#include "UiTest.h"

using namespace uitest;

namespace {
class DrawTest : public UiTest {
 protected:
  engine::Image Shot() {
    Frame();
    return RenderPipeline::renderer()->ReadFrame();
  }
  // Pixel at screen coordinates (y up).
  static const uint8_t* At(const engine::Image& img, Vec2 p) {
    return img.at(static_cast<int>(p.x), img.height - 1 - static_cast<int>(p.y));
  }
};
}  // namespace

TEST_F(DrawTest, RectMaskClipsChildren) {
  SceneObject* mask = Build::Node(canvas, "Mask", {0, 0}, {300, 300});
  mask->AddComponent<Mask>();
  Build::Image(mask, "Red", nullptr, {1, 0, 0, 1}, {0, 0}, {900, 900});
  engine::Image img = Shot();
  EXPECT_GT(At(img, Px({0, 0}))[0], 250);
  EXPECT_GT(At(img, Px({140, 140}))[0], 250);
  EXPECT_LT(At(img, Px({170, 0}))[0], 10);  // outside the mask, inside the image
  EXPECT_LT(At(img, Px({0, -170}))[0], 10);
  // Hits are clipped the same way.
  EXPECT_FALSE(events->RaycastAll(Px({170, 0})).size() > 0 &&
               events->RaycastAll(Px({170, 0}))[0].gameObject->name() == "Red");
}

TEST_F(DrawTest, SoftMaskCutOffAndHardBlend) {
  SceneObject* soft = Build::Node(canvas, "Soft", {0, 0}, {600, 600});
  auto* sm = soft->AddComponent<SoftMask>();
  Build::Stretched(soft, "White")->AddComponent<ui::Image>()->color = Color::white();
  sm->hardBlend = true;
  sm->cutOff = 0.5f;
  engine::Image img = Shot();
  // The radial shape: the centre passes, a corner does not.
  EXPECT_GT(At(img, Px({0, 0}))[0], 250);
  EXPECT_LT(At(img, Px({280, 280}))[0], 10);
  // Soft: the centre stays full, halfway out is partly covered.
  sm->hardBlend = false;
  sm->cutOff = 0;
  img = Shot();
  EXPECT_GT(At(img, Px({0, 0}))[0], 245);
  int mid = At(img, Px({150, 150}))[0];
  EXPECT_GT(mid, 60);
  EXPECT_LT(mid, 230);
  // Cut-off 1 hides everything; the factor never goes outside 0..1.
  sm->cutOff = 1;
  img = Shot();
  EXPECT_LT(At(img, Px({0, 0}))[0], 10);
  for (float c : {0.0f, 0.3f, 1.0f})
    for (bool hard : {false, true}) {
      sm->cutOff = c;
      sm->hardBlend = hard;
      for (float u : {0.0f, 0.25f, 0.5f, 1.0f}) {
        float f = sm->Factor({u, 0.5f});
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
      }
    }
}

TEST_F(DrawTest, FillsAndGroupAlpha) {
  auto* h = Build::Image(canvas, "H", nullptr, {0, 1, 0, 1}, {-400, 0}, {300, 100}, ui::Image::Type::Filled);
  h->fillAmount = 0.5f;
  auto* r = Build::Image(canvas, "R", nullptr, {0, 0, 1, 1}, {0, 0}, {300, 300}, ui::Image::Type::Filled);
  r->fillMethod = ui::Image::FillMethod::Radial360;
  r->fillOrigin = 2;  // from the top, clockwise
  r->fillAmount = 0.25f;
  SceneObject* g = Build::Node(canvas, "G", {400, 0}, {200, 200});
  g->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Build::Image(g, "W", nullptr, Color::white(), {0, 0}, {200, 200});
  engine::Image img = Shot();
  EXPECT_GT(At(img, Px({-500, 0}))[1], 250);  // left half filled
  EXPECT_LT(At(img, Px({-300, 0}))[1], 10);   // right half empty
  EXPECT_GT(At(img, Px({60, 60}))[2], 250);   // top-right quarter
  EXPECT_LT(At(img, Px({-60, 60}))[2], 10);
  EXPECT_LT(At(img, Px({60, -60}))[2], 10);
  int a = At(img, Px({400, 0}))[0];
  EXPECT_NEAR(a, 128, 3);  // white at half alpha over black
}
