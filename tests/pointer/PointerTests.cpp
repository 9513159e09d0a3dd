// The pointer through the engine's input path: selection, drags, the emote menu.
#include "engine/render/Drawables.h"
#include "engine/ui/UiBuild.h"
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

}  // namespace
