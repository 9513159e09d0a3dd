// The pointer through the engine's input path: selection, drags, the emote menu.
#include <cmath>
#include "engine/render/Drawables.h"
#include "engine/ui/UiBuild.h"

#include "input/DesktopGestures.h"
#include "input/gestures/GestureKit.h"
#include "recording/DragToMove.h"
#include "recording/DragToRotate.h"
#include "tests/recording/StageTest.h"
#include "tests/support/cast/TestAssets.h"

namespace {

using engine::InputFrame;
using engine::Vec2;
using engine::Vec3;

class PointerTest : public StageTest {
 protected:
  void tap(Vec2 px) {
    down(0, px);
    step();
    up(0, px);
    step();
  }
  static TestEmoteDisplay* face(SpawnableAsset* a) { return dynamic_cast<TestEmoteDisplay*>(a->m_emote.get()); }
  static bool outlined(SpawnableAsset* a) {
    return a->m_outlines.at(0)->GetComponent<engine::SpriteRenderer>()->enabled();
  }
};

TEST_F(PointerTest, TapOpensTheEmoteMenuASecondTapClosesIt) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  const Vec2 c = screenOf(fox);
  down(0, c);
  step();
  EXPECT_EQ(stage.handler->m_currentSelection.get(), &fox->object());
  EXPECT_TRUE(outlined(fox));
  EXPECT_FALSE(face(fox)->menuOpen);
  up(0, c);
  step();  // the lift: the tap is recognised
  EXPECT_TRUE(face(fox)->menuOpen);
  EXPECT_TRUE(stage.pointer->m_hasEmoteUI());
  step();  // no touches: the input is cancelled, the menu stays
  EXPECT_FALSE(stage.handler->m_currentSelection);
  EXPECT_EQ(stage.handler->m_previousSelection.get(), &fox->object());
  EXPECT_FALSE(outlined(fox));
  EXPECT_TRUE(face(fox)->menuOpen);

  tap(c);
  EXPECT_FALSE(face(fox)->menuOpen);
  EXPECT_FALSE(stage.pointer->m_hasEmoteUI());
  EXPECT_EQ(face(fox)->spawnCount, 1);
}

TEST_F(PointerTest, TapOnTheBackgroundClosesTheMenu) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  tap(screenOf(fox));
  step();
  ASSERT_TRUE(face(fox)->menuOpen);
  tap(stage.ScreenOf({6, 3, 10}));
  EXPECT_FALSE(face(fox)->menuOpen);
  EXPECT_FALSE(stage.handler->m_currentSelection);
}

TEST_F(PointerTest, DragOfFourPercentKeepsTheMenuFivePercentClosesIt) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  Vec2 f = screenOf(fox);
  tap(f);
  step();
  ASSERT_TRUE(face(fox)->menuOpen);
  down(0, f);
  step();
  f.x += 0.04f * 1280;
  move(0, f);
  step();
  EXPECT_NEAR(stage.pointer->mouseDelta, 0.04f, 1e-4f);
  EXPECT_TRUE(face(fox)->menuOpen);
  f.x += 0.05f * 1280;
  move(0, f);
  step();
  EXPECT_NEAR(stage.pointer->mouseDelta, 0.05f, 1e-4f);
  EXPECT_FALSE(face(fox)->menuOpen);
}

TEST_F(PointerTest, SelectingAnotherCharacterClosesTheMenu) {
  SpawnableAsset* fox = stage.Spawn(0, {-4, 0, 10});
  SpawnableAsset* owl = stage.Spawn(1, {4, 0, 10});
  tap(screenOf(fox));
  step();
  ASSERT_TRUE(face(fox)->menuOpen);
  down(0, screenOf(owl));
  step();
  EXPECT_FALSE(face(fox)->menuOpen);
  EXPECT_EQ(stage.handler->m_currentSelection.get(), &owl->object());
}

TEST_F(PointerTest, TwoFingersCloseTheMenu) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  tap(screenOf(fox));
  step();
  ASSERT_TRUE(face(fox)->menuOpen);
  down(0, screenOf(fox));
  down(1, screenOf(fox) + Vec2{200, 0});
  step();
  EXPECT_FALSE(face(fox)->menuOpen);
  EXPECT_FALSE(stage.pointer->m_hasEmoteUI());
}

TEST_F(PointerTest, OneFingerRotationOnlyWhereTheChannelAllowsIt) {
  SpawnableAsset* fox = stage.Spawn(0, {-4, 0, 10});  // root rotation: two fingers only
  SpawnableAsset* owl = stage.Spawn(1, {4, 0, 10});   // wing: one finger
  Vec2 f = screenOf(fox);
  down(0, f);
  for (int i = 0; i < 6; ++i) {
    step();
    f += Vec2{0, 30};
    move(0, f);
  }
  up(0, f);
  step();
  step();
  EXPECT_NEAR(fox->transform().eulerAngles().z, 0, 1e-4f);

  tap(screenOf(fox));  // open the fox's menu again
  step();
  ASSERT_TRUE(face(fox)->menuOpen);
  engine::Transform* wing = owl->object().transform().Find("Wing");
  ASSERT_NE(wing, nullptr);
  const Vec2 w = stage.ScreenOf(wing->position());
  down(0, w + Vec2{15, 0});
  step();
  EXPECT_FALSE(face(fox)->menuOpen);  // each rotate step closes the menu
  move(0, w + Vec2{10, 10});
  step();
  move(0, w + Vec2{0, 15});
  step();
  EXPECT_GT(wing->localEulerAngles().z, 1.0f);
  EXPECT_NEAR(owl->transform().eulerAngles().z, 0, 1e-4f);
}

TEST_F(PointerTest, MouseDragsOneAssetAndNeverRotatesOrScales) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  const Vec3 start = fox->transform().position();
  Vec2 m = screenOf(fox);
  queue(InputFrame::Kind::MouseMove, 0, m);
  queue(InputFrame::Kind::MouseDown, 0, m);
  step();
  EXPECT_FALSE(stage.pointer->m_isTouch());
  EXPECT_EQ(stage.handler->m_currentSelection.get(), &fox->object());
  EXPECT_FALSE(stage.pointer->m_rotateable);
  EXPECT_FALSE(stage.pointer->m_scaleable);
  for (int i = 0; i < 5; ++i) {
    m.x += 30;
    queue(InputFrame::Kind::MouseMove, 0, m);
    step();
  }
  EXPECT_GT(fox->transform().position().x, start.x + 0.3f);
  queue(InputFrame::Kind::MouseUp, 0, m);
  step();
  EXPECT_FALSE(stage.pointer->m_moveable);
  EXPECT_FALSE(stage.handler->m_currentSelection);
  EXPECT_NEAR(fox->transform().localScale().x, 1, 1e-6f);
  EXPECT_NEAR(fox->transform().eulerAngles().z, 0, 1e-4f);
}

TEST_F(PointerTest, PressOnTheInterfaceSelectsNothing) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  const Vec2 c = screenOf(fox);
  // A button of the editor's interface in front of the fox.
  engine::ui::Build::EventSystem();
  engine::SceneObject* canvas = engine::ui::Build::Canvas("Editor");
  engine::ui::Build::Button(canvas, "Bin", nullptr, {0, 0}, {300, 300});
  step();
  down(0, c);
  step();
  move(0, c + Vec2{50, 0});
  step();
  // The hit point still follows the pointer (the asset bar's drag icon reads it).
  EXPECT_GT(stage.pointer->m_mousePosition.x, 0.5f);
  up(0, c + Vec2{50, 0});
  step();
  step();
  EXPECT_FALSE(stage.handler->m_currentSelection);
  EXPECT_FALSE(stage.handler->m_previousSelection);
  EXPECT_FALSE(stage.pointer->m_moveable);
  EXPECT_EQ(fox->transform().position(), Vec3(0, 0, 10));
  EXPECT_FALSE(face(fox)->menuOpen);

  // Beside the button the same press picks the fox.
  engine::Engine::Get().Destroy(canvas);
  step();
  down(0, c);
  step();
  EXPECT_EQ(stage.handler->m_currentSelection.get(), &fox->object());
}

TEST_F(PointerTest, SingleTapRecognizerHoweverOftenEnabled) {
  stage.pointer->setEnabled(false);
  stage.pointer->setEnabled(true);
  stage.pointer->setEnabled(false);
  stage.pointer->setEnabled(true);
  int taps = 0;
  for (const auto& r : GestureKit::instance()->recognizers())
    if (dynamic_cast<GKTapRecognizer*>(r.get())) ++taps;
  EXPECT_EQ(taps, 1);
}

// The desktop: every gesture by mouse and keyboard through the engine's input queue.
class MouseTest : public PointerTest {
 protected:
  void mouse(InputFrame::Kind k, Vec2 px, int button = 0) {
    queue(InputFrame::Kind::MouseMove, 0, px);
    queue(k, button, px);
  }
  void click(Vec2 px) {
    mouse(InputFrame::Kind::MouseDown, px);
    step();
    mouse(InputFrame::Kind::MouseUp, px);
    step();
    step();
  }
  void wheel(float notches) {
    queue(InputFrame::Kind::Wheel, 0, {0, notches});
    step();
  }
  static void key(InputFrame::Kind k, const std::string& name) { sstest::QueueKey(k, name); }
  // Presses at `from`, moves in `steps` frames along an arc about `centre` by `degrees`
  // (counter-clockwise positive), releases.
  void arc(Vec2 centre, Vec2 from, float degrees, int steps, int button) {
    mouse(InputFrame::Kind::MouseDown, from, button);
    step();
    const Vec2 arm = from - centre;
    Vec2 at = from;
    for (int i = 1; i <= steps; ++i) {
      const float a = degrees * engine::kDeg2Rad * static_cast<float>(i) / static_cast<float>(steps);
      at = centre + Vec2{arm.x * std::cos(a) - arm.y * std::sin(a), arm.x * std::sin(a) + arm.y * std::cos(a)};
      queue(InputFrame::Kind::MouseMove, 0, at);
      step();
    }
    mouse(InputFrame::Kind::MouseUp, at, button);
    step();
    step();
  }
  static float turn(SpawnableAsset* a) {
    const float z = a->transform().eulerAngles().z;
    return z > 180 ? z - 360 : z;
  }
};

TEST_F(MouseTest, ClickOpensTheFaceChooserASecondClosesItDeleteBinsTheAsset) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  SpawnableAsset* owl = stage.Spawn(1, {4, 0, 10});
  const Vec2 c = screenOf(fox);
  click(c);
  EXPECT_TRUE(face(fox)->menuOpen);
  EXPECT_TRUE(stage.pointer->m_hasEmoteUI());
  EXPECT_FALSE(stage.pointer->m_isTouch());
  EXPECT_FALSE(stage.handler->m_currentSelection);  // the selection ends on release
  click(c);
  EXPECT_FALSE(face(fox)->menuOpen);
  EXPECT_EQ(face(fox)->spawnCount, 1);

  // Delete with no chooser open bins nothing; with the fox's open it bins the fox only.
  key(InputFrame::Kind::KeyDown, "Delete");
  step();
  key(InputFrame::Kind::KeyUp, "Delete");
  ASSERT_EQ(stage.handler->SpawnedAssets().size(), 2u);
  click(c);
  ASSERT_TRUE(face(fox)->menuOpen);
  key(InputFrame::Kind::KeyDown, "Backspace");
  step();
  key(InputFrame::Kind::KeyUp, "Backspace");
  step();
  EXPECT_FALSE(stage.pointer->m_hasEmoteUI());
  const auto left = stage.handler->SpawnedAssets();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], owl);
}

TEST_F(MouseTest, LeftDragMovesAndTheWheelScalesWithinThePinchLimits) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  SpawnableAsset* ball = stage.Spawn(2, {-5, -2, 10});  // moves only: nothing to scale
  Vec2 m = screenOf(fox);
  const Vec3 start = fox->transform().position();
  mouse(InputFrame::Kind::MouseDown, m);
  for (int i = 0; i < 8; ++i) {
    step();
    m.x += 20;
    queue(InputFrame::Kind::MouseMove, 0, m);
  }
  step();
  mouse(InputFrame::Kind::MouseUp, m);
  step();
  EXPECT_GT(fox->transform().position().x, start.x + 0.5f);
  EXPECT_FALSE(face(fox)->menuOpen);  // a drag is no click

  queue(InputFrame::Kind::MouseMove, 0, screenOf(fox));
  wheel(3);
  EXPECT_NEAR(fox->transform().localScale().x, 1.3f, 1e-5f);
  wheel(10);
  EXPECT_FLOAT_EQ(fox->transform().localScale().x, 1.5f);
  EXPECT_FLOAT_EQ(fox->transform().localScale().y, 1.5f);
  wheel(-30);
  EXPECT_FLOAT_EQ(fox->transform().localScale().x, 0.5f);
  // A touchpad's pinch scales the same way.
  queue(InputFrame::Kind::Pinch, 0, {0.1f, 0});
  step();
  EXPECT_NEAR(fox->transform().localScale().x, 0.5f + 0.1f * DesktopGestures::kScalePerPinch, 1e-5f);

  queue(InputFrame::Kind::MouseMove, 0, screenOf(ball));
  wheel(5);
  EXPECT_FLOAT_EQ(ball->transform().localScale().x, 1);
  queue(InputFrame::Kind::MouseMove, 0, stage.ScreenOf({6, 3, 10}));  // the bare background
  wheel(5);
  EXPECT_NEAR(fox->transform().localScale().x, 0.8f, 1e-5f);
  EXPECT_FALSE(stage.pointer->m_isTouch());
}

// In a slow frame the press and the first moves of a quick drag arrive together; the drag
// must take the asset under the press, not whatever lies where the pointer got to.
TEST_F(MouseTest, AQuickDragTakesTheAssetUnderThePress) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  const Vec3 start = fox->transform().position();
  Vec2 m = screenOf(fox);
  mouse(InputFrame::Kind::MouseDown, m);
  for (int i = 0; i < 4; ++i) {
    m.x += 80;
    queue(InputFrame::Kind::MouseMove, 0, m);
  }
  for (int i = 0; i < 30; ++i) step();  // the asset eases after the pointer
  mouse(InputFrame::Kind::MouseUp, m);
  step();
  EXPECT_GT(fox->transform().position().x, start.x + 3.0f);
}

TEST_F(MouseTest, RightDragAndShiftDragTurnLikeFingersWithinTheLimits) {
  SpawnableAsset* fox = stage.Spawn(0, {-4, 0, 10});
  SpawnableAsset* owl = stage.Spawn(1, {3, 0, 10});
  SpawnableAsset* twin = stage.Spawn(0, {-4, -3, 10});  // turned by two fingers to compare
  click(screenOf(fox));
  ASSERT_TRUE(face(fox)->menuOpen);
  const Vec2 c = screenOf(fox);  // the click's drag step may have nudged the camera
  const Vec3 at = fox->transform().position();
  arc(c, c + Vec2{50, 0}, 60, 12, 1);  // right button, a counter-clockwise sixth of a turn
  EXPECT_NEAR(turn(fox), 60, 0.05f);
  EXPECT_FALSE(face(fox)->menuOpen);  // the turn closes the chooser, as a second finger does
  EXPECT_FALSE(stage.handler->m_currentSelection);

  key(InputFrame::Kind::KeyDown, "Left Shift");
  arc(c, c + Vec2{0, 50}, -90, 12, 0);  // Shift + left: clockwise, and no move
  key(InputFrame::Kind::KeyUp, "Left Shift");
  step();
  EXPECT_NEAR(turn(fox), -30, 0.05f);
  EXPECT_EQ(fox->transform().position(), at);
  EXPECT_FALSE(face(fox)->menuOpen);  // nor is the Shift press a click

  // The wing turns as under one finger: never past its 30 degrees.
  engine::Transform* wing = owl->object().transform().Find("Wing");
  const Vec2 w = stage.ScreenOf(wing->position());
  arc(w, w + Vec2{14, 0}, 80, 16, 1);
  EXPECT_GT(wing->localEulerAngles().z, 1.0f);
  EXPECT_LE(wing->localEulerAngles().z, 30.0f + 1e-3f);
  EXPECT_NEAR(turn(owl), 0, 1e-4f);
  EXPECT_FALSE(stage.pointer->m_isTouch());

  // Two fingers making the fox's first turn give its twin the same angle.
  const Vec2 t = screenOf(twin);
  down(0, t);
  down(1, t + Vec2{100, 0});
  step();
  for (int i = 1; i <= 12; ++i) {
    const float a = 60 * engine::kDeg2Rad * static_cast<float>(i) / 12;
    move(1, t + Vec2{100 * std::cos(a), 100 * std::sin(a)});
    step();
  }
  EXPECT_NEAR(turn(twin), 60, 0.05f);
}

}  // namespace
