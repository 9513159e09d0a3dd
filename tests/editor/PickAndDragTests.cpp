// Picking on the editor's stage and strips, through the real input queue: the background
// row scrolls to its last picture, a press takes the asset drawn on top, and a slow slanted
// pull takes an asset out of the bar while a fling does not.
#include <cmath>
#include <numbers>

#include "editor_ui/UI_GSBackgroundHandler.h"
#include "engine/physics/Collider.h"
#include "recording/SpawnableAsset.h"
#include "scene/BackgroundManager.h"
#include "tests/editor/EditorFixture.h"

namespace editortest {
namespace {

class PickAndDrag : public EditorFixture {
 protected:
  void NewStory() {
    recorder->CreateNewStory();
    gs()->Initialise(LoadType::newGame);
    Frames(10);
  }
  void ShowTab(int type) {
    Tap(s.bottom->m_filterButton.get());
    Frames(10);
    Tap(s.filterTabs[type]);
    Frames(10);
  }
  // True when the screen point lies inside the picker's visible row.
  bool InView(Vec2 px) const {
    ui::Canvas::UpdateAll();
    auto* vp = s.pickerScroll->viewport.get();
    Affine2D a;
    if (!vp || !vp->PixelAffine(a)) return false;
    const Rect r = vp->rect();
    const Vec2 lo = a.Apply({r.x, r.y}), hi = a.Apply({r.xMax(), r.yMax()});
    return px.x >= std::min(lo.x, hi.x) && px.x <= std::max(lo.x, hi.x);
  }
  UI_BackgroundUpdateButton* PickerButton(size_t i) const {
    return (*s.picker->m_buttons)[i]->GetComponent<UI_BackgroundUpdateButton>();
  }
};

TEST_F(PickAndDrag, TheBackgroundRowScrollsByDragAndWheelToTheLastPicture) {
  NewStory();
  ASSERT_EQ(phase(), currentPhase::backgrounds);
  ASSERT_EQ(s.picker->m_buttons->size(), 8u);
  const size_t last = s.picker->m_buttons->size() - 1;
  EXPECT_FALSE(InView(Centre(PickerButton(last))));
  // A drag to the left, starting on a picture, brings the end of the row in.
  const Vec2 first = Centre(PickerButton(1));
  Drag(first, first - Vec2{500, 0}, 15);
  Frames(30);
  const float dragged = s.pickerScroll->horizontalNormalizedPosition();
  EXPECT_GT(dragged, 0.3f);
  // The wheel turned up walks back towards the start, turned down towards the end.
  sstest::Queue(InputFrame::Kind::MouseMove, 0, Centre(PickerButton(3)));
  Frames(1);
  sstest::Queue(InputFrame::Kind::Wheel, 0, {0, 2});
  Frames(5);
  EXPECT_LT(s.pickerScroll->horizontalNormalizedPosition(), dragged - 0.05f);
  for (int i = 0; i < 12; ++i) {
    sstest::Queue(InputFrame::Kind::Wheel, 0, {0, -1});
    Frames(1);
  }
  Frames(30);
  EXPECT_GT(s.pickerScroll->horizontalNormalizedPosition(), 0.95f);
  const Vec2 eighth = Centre(PickerButton(last));
  ASSERT_TRUE(InView(eighth));
  Tap(eighth);
  Frames(5);
  EXPECT_EQ(recorder->currentSequence->backgroundId, PickerButton(last)->m_background->m_id);
  EXPECT_TRUE(s.pickerAccept->interactable());
}

TEST_F(PickAndDrag, APressTakesTheAssetDrawnOnTopAndTheBinDeletesThatOne) {
  NewStory();
  Tap(Centre(PickerButton(0)));
  Frames(5);
  Tap(s.pickerAccept);
  Frames(10);
  ShowTab(1);
  auto chars = s.bottom->Buttons();
  ASSERT_GE(chars.size(), 2u);
  Tap(chars[0]);
  Frames(3);
  Tap(chars[1]);
  Frames(30);
  auto placed = assets->SpawnedAssets();
  ASSERT_EQ(placed.size(), 2u);
  SpawnableAsset* under = placed[0];
  SpawnableAsset* top = placed[1];
  // Tapped assets land within a unit of the centre: put them half their reach apart, one above the other (the
  // faces menu opens beside a tapped character). A press
  // pulls the asset towards the finger, so each step puts them back first.
  const float r = under->GetComponent<CircleCollider>()->worldRadius();
  const Vec3 at = under->transform().position();
  auto putBack = [&] {
    under->transform().setPosition(at);
    top->transform().setPosition(at + Vec3{0, r, 0});
    Frames(2);
  };
  putBack();
  const Vec2 overlap = ScreenOf(at + Vec3{0, r / 2, 0});
  const Vec2 underOnly = ScreenOf(at - Vec3{0, r * 0.8f, 0});
  const Vec2 topOnly = ScreenOf(at + Vec3{0, r * 1.8f, 0});

  // The later one is drawn on top and is the one a press takes.
  Down(overlap);
  EXPECT_EQ(assets->m_currentSelection.get(), &top->object());
  Up(overlap);
  Frames(5);
  // Touching the one underneath, where it shows, brings it to the front for the next press.
  putBack();
  Tap(underOnly);
  Frames(3);
  putBack();
  Down(overlap);
  EXPECT_EQ(assets->m_currentSelection.get(), &under->object());
  Up(overlap);
  Frames(5);
  putBack();
  Tap(topOnly);
  Frames(3);
  putBack();
  // Dragged onto the bin from the overlap: the top one goes, the other stays.
  Drag(overlap, Centre(s.bottom->m_binButton.get()), 15);
  Frames(30);
  placed = assets->SpawnedAssets();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0], under);
}

// A pull from an asset button's centre at `angle` degrees from straight up and `speed`
// window pixels a second, at `fps` frames a second.
// A fling first slides the bar sideways at that speed for `lead` frames.
struct Pull {
  float angle, speed;
  int fps;
  int lead;
  bool drags;
};

TEST_F(PickAndDrag, ASlowSlantedPullLeavesTheBarAndAFlingScrollsIt) {
  const Pull pulls[] = {
      {0, 300, 30, 0, true},    {30, 300, 30, 0, true},   {45, 300, 30, 0, true},   {60, 300, 30, 0, true},
      {0, 300, 60, 0, true},    {30, 300, 60, 0, true},   {60, 300, 60, 0, true},   {60, 600, 60, 0, true},
      {60, 600, 30, 0, true},   {60, 2400, 30, 4, false}, {60, 2400, 60, 8, false}, {80, 3000, 60, 8, false},
      {45, 1800, 30, 4, false}, {45, 1800, 60, 8, false}, {30, 1500, 60, 8, false},
  };
  config->m_maxProps = 100;  // every pull that drags drops one more prop
  NewStory();
  Tap(Centre(PickerButton(0)));
  Frames(5);
  Tap(s.pickerAccept);
  Frames(10);
  ShowTab(0);
  for (const Pull& p : pulls) {
    SCOPED_TRACE(testing::Message() << p.angle << " deg, " << p.speed << " px/s, " << p.fps << " fps");
    const double dt = 1.0 / p.fps;
    sstest::Touch finger([dt] { Engine::Get().Step(dt); });
    s.bottom->m_bottomScroll->setHorizontalNormalizedPosition(0.5f);
    Frames(10);
    auto props = s.bottom->Buttons();
    // The button under the middle of the bar.
    const Vec2 mid = Centre(s.bottom->m_bottomScroll.get());
    UI_AssetAddButton* pressed = nullptr;
    float best = 1e9f;
    for (auto* b : props)
      if (float d = std::fabs(Centre(b).x - mid.x); d < best) best = d, pressed = b;
    ASSERT_NE(pressed, nullptr);
    const Vec2 start = Centre(pressed);
    const float rad = p.angle * std::numbers::pi_v<float> / 180;
    const Vec2 dir{std::sin(rad), std::cos(rad)};
    const float step = p.speed * static_cast<float>(dt);
    finger.Down(start);
    bool dragged = false;
    Vec2 at = start + Vec2{12, 0};  // past the drag threshold: the bar follows the finger
    finger.Move(at);
    for (int i = 0; i < p.lead; ++i) {
      at.x += step;
      finger.Move(at);
    }
    // Until well above the bar's top edge.
    while (at.y < start.y + 200) {
      at += dir * step;
      finger.Move(at);
      dragged = dragged || pressed->draggable() != nullptr;
    }
    finger.Up(at);
    Frames(40);
    EXPECT_EQ(dragged, p.drags);
  }
}

}  // namespace
}  // namespace editortest
