/*
 * Checks where UI rectangles end up, from plain anchors and offsets to row, column and grid groups
 * and the content of a scroll view. The expected numbers are worked out by hand for a 1920 x 1080
 * canvas on a 1280 x 720 screen, so one canvas unit is 2/3 of a pixel. Tests of a single group
 * call RunLayout and read the children straight after it. The scroll view test steps whole frames
 * instead, which shows that layout also follows changes made between frames.
 */
#include "UiTest.h"
#include "engine/render/Camera.h"

using namespace uitest;

namespace {
// Corners 0 and 2 are diagonal opposites, so their midpoint is the centre whatever the pivot is.
Vec3 Centre(SceneObject* o) {
  Vec3 wc[4];
  o->GetComponent<RectTransform>()->GetWorldCorners(wc);
  return (wc[0] + wc[2]) * 0.5f;
}
}  // namespace

TEST_F(UiTest, RectTransformOffsetsCornersAndSizes) {
  SceneObject* panel = Build::Node(canvas, "Panel", {0, 0}, {800, 400});
  SceneObject* child = Build::Stretched(panel, "Child", {200, 40}, {200, 40});
  auto& r = *child->GetComponent<RectTransform>();
  EXPECT_EQ(r.offsetMin(), (Vec2{200, 40}));
  EXPECT_EQ(r.offsetMax(), (Vec2{-200, -40}));
  // The 800 x 400 parent less 200 at each side and 40 at top and bottom leaves 400 x 320. The
  // rect's origin is the pivot, here the middle, hence x = -200 and y = -160.
  EXPECT_EQ(r.rect(), (Rect{-200, -160, 400, 320}));
  // World corners of an overlay canvas are screen pixels: 0 BL, 1 TL, 2 TR, 3 BR.
  Vec3 wc[4];
  r.GetWorldCorners(wc);
  Vec2 bl = Px({-200, -160}), tr = Px({200, 160});
  EXPECT_NEAR(wc[0].x, bl.x, 1e-3f);
  EXPECT_NEAR(wc[0].y, bl.y, 1e-3f);
  EXPECT_NEAR(wc[1].x, bl.x, 1e-3f);
  EXPECT_NEAR(wc[1].y, tr.y, 1e-3f);
  EXPECT_NEAR(wc[2].x, tr.x, 1e-3f);
  EXPECT_NEAR(wc[3].y, bl.y, 1e-3f);
  // Keeping the anchors, a new size changes only sizeDelta.
  r.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
  EXPECT_FLOAT_EQ(r.rect().width, 100);
  EXPECT_EQ(r.anchorMin, (Vec2{0, 0}));
  // A pivot at the top-left and an anchored position from the parent's top-left corner.
  SceneObject* tl = Build::Node(panel, "TL", {20, -10}, {100, 50}, {0, 1});
  auto& t = *tl->GetComponent<RectTransform>();
  // With the pivot on the top-left corner, the anchored position is that corner's own offset from
  // the anchor: x = -400 + 20 = -380 and y = 200 - 10 = 190 in canvas units.
  t.pivot = {0, 1};
  t.GetWorldCorners(wc);
  EXPECT_NEAR(wc[1].x, Px({-400 + 20, 0}).x, 1e-3f);
  EXPECT_NEAR(wc[1].y, Px({0, 200 - 10}).y, 1e-3f);
  // Moving the Transform directly (an animation, a drag) moves the rect.
  Vec3 p = tl->transform().localPosition();
  tl->transform().setLocalPosition(p + Vec3{5, 0, 0});
  // anchoredPosition is a plain field, so Sync has to bring the Transform's move into it before it
  // is read: 20 + 5 = 25.
  t.Sync();
  EXPECT_FLOAT_EQ(t.anchoredPosition.x, 25);
}

TEST_F(UiTest, CanvasScalerMatchesWidthOrHeight) {
  CanvasScaler s;
  EXPECT_FLOAT_EQ(s.ScaleFor({1920, 1080}), 1.0f);
  s.matchWidthOrHeight = 0;
  EXPECT_FLOAT_EQ(s.ScaleFor({960, 1080}), 0.5f);
  s.matchWidthOrHeight = 1;
  EXPECT_FLOAT_EQ(s.ScaleFor({960, 1080}), 1.0f);
  s.matchWidthOrHeight = 0.5f;
  // Halfway is the geometric mean of the two ratios: sqrt(0.5 * 1) = 0.7071. An arithmetic mean
  // would give 0.75 and fail.
  EXPECT_NEAR(s.ScaleFor({960, 1080}), std::sqrt(0.5f), 1e-5f);
}

TEST_F(UiTest, CameraCanvasCornersAreInThatCamerasWorld) {
  SceneObject* camObj = Engine::Get().CreateObject("Cam");
  camObj->transform().setPosition({3, 1, -10});
  auto* cam = camObj->AddComponent<Camera>();
  cam->orthographicSize = 5;
  SceneObject* cc = Build::Canvas("CamCanvas", RenderMode::ScreenSpaceCamera, cam);
  // 960 x 540 units cover 640 x 360 pixels, from (320, 180) to (960, 540) on screen. The camera
  // stands away from the origin, so corners that ignored its position would not match.
  SceneObject* box = Build::Node(cc, "Box", {0, 0}, {960, 540});
  Vec3 wc[4];
  box->GetComponent<RectTransform>()->GetWorldCorners(wc);
  // Half the reference screen each way: a quarter of the view, around the camera.
  Vec3 bl = cam->ScreenToWorldPoint({320, 180, 0});
  Vec3 tr = cam->ScreenToWorldPoint({960, 540, 0});
  EXPECT_NEAR(wc[0].x, bl.x, 1e-3f);
  EXPECT_NEAR(wc[0].y, bl.y, 1e-3f);
  EXPECT_NEAR(wc[2].x, tr.x, 1e-3f);
  EXPECT_NEAR(wc[2].y, tr.y, 1e-3f);
  // Pointer hits go through the camera too.
  box->AddComponent<ui::Image>();
  Frame();
  auto hits = events->RaycastAll({330, 190});
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].gameObject, box);
  EXPECT_TRUE(events->RaycastAll({300, 190}).empty());
}

TEST_F(UiTest, HorizontalGroupInOrderAndReversed) {
  for (bool reversed : {false, true}) {
    SceneObject* row = Build::Node(canvas, reversed ? "Rev" : "Row", {0, 0}, {1000, 200});
    auto* h = row->AddComponent<HorizontalLayoutGroup>();
    h->padding = {20, 20, 10, 10};
    h->spacing = 10;
    h->childControlWidth = h->childForceExpandWidth = false;
    h->childControlHeight = true;
    h->childForceExpandHeight = true;
    h->childAlignment = TextAnchor::MiddleLeft;
    h->reverseArrangement = reversed;
    std::vector<SceneObject*> kids;
    for (int i = 0; i < 3; ++i)
      kids.push_back(Build::Node(row, "K" + std::to_string(i), {0, 0}, {100.0f + 50 * i, 30}));
    RunLayout(*row);
    // Left edges in canvas units, from the row's left edge (-500).
    std::vector<float> lefts;
    for (SceneObject* k : kids) {
      auto& r = *k->GetComponent<RectTransform>();
      // anchoredPosition places the pivot, so the part of the width left of the pivot is taken off
      // to get the edge.
      lefts.push_back(r.anchoredPosition.x - r.sizeDelta.x * r.pivot.x);
      EXPECT_FLOAT_EQ(r.rect().height, 180) << "height is controlled: 200 minus padding";
    }
    if (!reversed) {
      // Padding 20, then each width plus spacing 10: 20 + 100 + 10 = 130, and 130 + 150 + 10 =
      // 290.
      EXPECT_EQ(lefts, (std::vector<float>{20, 130, 290}));
    } else {
      // Still listed as K0, K1, K2, but K2 is placed first: 20, then 20 + 200 + 10 = 230, then 230
      // + 150 + 10 = 390.
      EXPECT_EQ(lefts, (std::vector<float>{390, 230, 20}));
    }
    Engine::Get().Destroy(row);
    Frame();
  }
}

TEST_F(UiTest, VerticalGroupControlsSizesAndAlignsChildren) {
  SceneObject* col = Build::Node(canvas, "Col", {0, 0}, {300, 600});
  auto* v = col->AddComponent<VerticalLayoutGroup>();
  v->spacing = 20;
  v->padding = {10, 10, 30, 30};
  v->childForceExpandHeight = false;
  v->childForceExpandWidth = false;
  v->childControlWidth = false;
  v->childAlignment = TextAnchor::LowerCenter;
  SceneObject* a = Build::Node(col, "A", {0, 0}, {100, 100});
  a->AddComponent<LayoutElement>()->preferredHeight = 80;
  SceneObject* b = Build::Node(col, "B", {0, 0}, {200, 100});
  b->AddComponent<LayoutElement>()->minHeight = 50;
  RunLayout(*col);
  // Heights come from the elements (preferred 80; min 50); the block sits at the bottom.
  EXPECT_FLOAT_EQ(a->GetComponent<RectTransform>()->rect().height, 80);
  EXPECT_FLOAT_EQ(b->GetComponent<RectTransform>()->rect().height, 50);
  float aTop = -a->GetComponent<RectTransform>()->anchoredPosition.y - 40;
  // A's pivot is 40 below its top, half of its height of 80. Bottom padding 30 and a block of 150
  // leave A's top at 420 from the column's top.
  EXPECT_FLOAT_EQ(aTop, 600 - 30 - (80 + 20 + 50));
  // Widths are left alone and centred.
  EXPECT_FLOAT_EQ(b->GetComponent<RectTransform>()->rect().width, 200);
  EXPECT_FLOAT_EQ(b->GetComponent<RectTransform>()->anchoredPosition.x, 150);
  // The group asks for its content; a fitter on it takes that size.
  EXPECT_FLOAT_EQ(Layout::GetPreferredSize(*col->GetComponent<RectTransform>(), 1), 30 + 80 + 20 + 50 + 30);
  col->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  RunLayout(*col);
  EXPECT_FLOAT_EQ(col->GetComponent<RectTransform>()->rect().height, 210);
}

TEST_F(UiTest, GridFillsRowsFromTheStartCorner) {
  SceneObject* g = Build::Node(canvas, "Grid", {0, 0}, {320, 320});
  auto* grid = g->AddComponent<GridLayoutGroup>();
  grid->cellSize = {100, 100};
  grid->spacing = {10, 10};
  grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid->constraintCount = 3;
  std::vector<SceneObject*> kids;
  for (int i = 0; i < 5; ++i) kids.push_back(Build::Node(g, "C" + std::to_string(i)));
  RunLayout(*g);
  auto topLeft = [&](int i) {
    auto& r = *kids[i]->GetComponent<RectTransform>();
    // Cells are 100 square with a centred pivot, so half a cell is taken off. The sign of y is
    // turned so that rows count downwards.
    return Vec2{r.anchoredPosition.x - 50, -r.anchoredPosition.y - 50};
  };
  EXPECT_EQ(topLeft(0), (Vec2{0, 0}));
  EXPECT_EQ(topLeft(2), (Vec2{220, 0}));
  EXPECT_EQ(topLeft(3), (Vec2{0, 110}));
  grid->startCorner = GridLayoutGroup::Corner::UpperRight;
  RunLayout(*g);
  EXPECT_EQ(topLeft(0), (Vec2{220, 0}));
  // Three columns fill the width exactly: 3 * 100 + 2 * 10 = 320. Child 4 is second in the second
  // row, which is the middle column (110) from either side.
  EXPECT_EQ(topLeft(4), (Vec2{110, 110}));
}

TEST_F(UiTest, LayoutFollowsSiblingOrderEachFrame) {
  auto* sv = Build::ScrollView(canvas, "Bar", {0, 0}, {600, 200}, true, false);
  auto* h = sv->content->object().AddComponent<HorizontalLayoutGroup>();
  h->childControlWidth = h->childForceExpandWidth = false;
  SceneObject* a = Build::Node(&sv->content->object(), "A", {0, 0}, {100, 100});
  SceneObject* b = Build::Node(&sv->content->object(), "B", {0, 0}, {150, 100});
  Frame();
  EXPECT_LT(Centre(a).x, Centre(b).x);
  // The content is as wide as its children, 100 + 150, with no spacing set on the group.
  EXPECT_FLOAT_EQ(sv->content->rect().width, 250);
  b->transform().SetAsFirstSibling();
  Frame();
  EXPECT_GT(Centre(a).x, Centre(b).x);
  // Inactive children take no room.
  a->SetActive(false);
  Frame();
  EXPECT_FLOAT_EQ(sv->content->rect().width, 150);
}
