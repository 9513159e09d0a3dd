// Secondary limb motion on a catalogue character: swing with sideways movement inside the
// band, none for big jumps, the lock after a rotation, and the snap back.
#include <algorithm>
#include <cmath>

#include "recording/Motion_Handler.h"
#include "recording/Motion_Limb.h"
#include "tests/content/ContentStage.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// Moves (and turns) its object during the early phase, after the handler took its position.
class Shove : public engine::Component {
 public:
  Vec3 step{};
  float turn = 0;
  int frames = 0;
  void Update() override {
    if (frames <= 0) return;
    --frames;
    transform().setPosition(transform().position() + step);
    if (turn != 0) transform().Rotate({0, 0, turn}, engine::Space::Self);
  }
};

class Limbs : public ContentStage {
 protected:
  void SetUp() override {
    ContentStage::SetUp();
    int id = -1;
    for (const auto& e : stage.handler->m_currentList->m_objects)
      if (e->m_template == "char_bear") id = e->m_id;
    ASSERT_GE(id, 0);
    bear = stage.Spawn(id, {0.2f, 0, 10});
    ASSERT_NE(bear, nullptr);
    handler = bear->GetComponent<Motion_Handler>();
    ASSERT_NE(handler, nullptr);
    limbs = bear->GetComponentsInChildren<Motion_Limb>();
    ASSERT_EQ(limbs.size(), 2u);
    ASSERT_EQ(handler->m_limbs.size(), 2u);
    shove = bear->object().AddComponent<Shove>();
    Motion_Handler::clearLock();
    step();
  }
  // Local z angle as -180..180.
  static float local(const Motion_Limb* l) { return engine::DeltaAngle(0, l->transform().localEulerAngles().z); }
  void push(Vec3 by, int frames = 1, float turn = 0) {
    shove->step = by;
    shove->turn = turn;
    shove->frames = frames;
    for (int i = 0; i < frames; ++i) step();
  }

  SpawnableAsset* bear = nullptr;
  Motion_Handler* handler = nullptr;
  std::vector<Motion_Limb*> limbs;
  Shove* shove = nullptr;
};

TEST_F(Limbs, HalfAUnitRightSwingsByMinusPowerTimesCurveThenHoldsTheBand) {
  push({0.5f, 0, 0});
  for (auto* l : limbs) {
    const float expected = -0.5f * 4 * l->m_xCurve.Evaluate(0);
    EXPECT_NEAR(local(l), expected, 1e-3f);
    EXPECT_TRUE(l->m_moving);
  }
  // Keep going: the swing adds up to the 20 degree limit and stays there.
  push({0.5f, 0, 0}, 14);
  for (auto* l : limbs) EXPECT_NEAR(local(l), -20, 1e-3f);
  // And the other way.
  push({-0.5f, 0, 0}, 30);
  for (auto* l : limbs) EXPECT_NEAR(local(l), 20, 1e-3f);
}

TEST_F(Limbs, TwoUnitsInOneFrameSwingsNothingButMarksMoving) {
  push({2.0f, 0, 0});
  for (auto* l : limbs) {
    EXPECT_NEAR(local(l), 0, 1e-3f);
    EXPECT_TRUE(l->m_moving);
  }
  push({0, 1.5f, 0});  // upwards: no sideways movement, no swing
  for (auto* l : limbs) EXPECT_NEAR(local(l), 0, 1e-3f);
}

TEST_F(Limbs, SnapBackToTheRestPoseTheFrameAfterStopping) {
  push({0.5f, 0, 0}, 4);
  for (auto* l : limbs) ASSERT_LT(local(l), -1);
  step();  // not moved: the late phase marks the limbs still
  for (auto* l : limbs) EXPECT_FALSE(l->m_moving);
  step();  // the early phase turns them back
  for (auto* l : limbs) {
    EXPECT_NEAR(local(l), 0, 1e-3f);
    EXPECT_LT(engine::Quat::Angle(l->transform().rotation(), l->m_startRot), 1e-2f);
  }
}

TEST_F(Limbs, ARotationLocksTheSwingForTheRestOfTheTouchAndBecomesTheRestPose) {
  // A finger on the stage (not on the bear) holds the touch.
  down(0, {40, 40});
  step();
  push({0, 0, 0}, 1, 30);  // the character turns by 30 degrees
  EXPECT_TRUE(Motion_Handler::m_isRotating);
  EXPECT_TRUE(Motion_Handler::m_isScaling);
  for (auto* l : limbs) EXPECT_NEAR(engine::DeltaAngle(0, l->m_startRot.eulerAngles().z), 30, 0.1f);
  push({0.5f, 0, 0}, 3);
  for (auto* l : limbs) EXPECT_NEAR(local(l), 0, 1e-3f) << "locked: no swing while the touch lasts";
  EXPECT_TRUE(Motion_Handler::m_isRotating);
  up(0, {40, 40});
  step();
  EXPECT_FALSE(Motion_Handler::m_isRotating);
  push({0.5f, 0, 0});
  for (auto* l : limbs) EXPECT_LT(local(l), -1) << "the touch ended: swinging again";
  // Settling goes to the turned pose, not the one from before the turn.
  step();
  step();
  for (auto* l : limbs) EXPECT_NEAR(engine::DeltaAngle(0, l->transform().eulerAngles().z), 30, 0.1f);
}

TEST_F(Limbs, SetLimbRotationsLocksAndTakesTheCurrentPose) {
  limbs[0]->transform().setLocalEulerAngles({0, 0, 10});
  handler->SetLimbRotations();
  EXPECT_TRUE(Motion_Handler::m_isRotating && Motion_Handler::m_isScaling);
  EXPECT_TRUE(limbs[0]->m_moving);
  EXPECT_NEAR(engine::DeltaAngle(0, limbs[0]->m_startRot.eulerAngles().z), 10, 1e-2f);
  Motion_Handler::clearLock();
  EXPECT_FALSE(Motion_Handler::m_isRotating || Motion_Handler::m_isScaling);
}

TEST_F(Limbs, AfterAPlayedBackDragAndTwistTheLimbsRestInThePlayedPose) {
  stage.recorder->CreateNewStory();
  stage.recorder->Record();
  // A drag to the right through the pointer: the limbs swing.
  Vec2 f = stage.ScreenOf(bear->transform().position());
  down(0, f);
  float swung = 0;
  for (int i = 0; i < 12; ++i) {
    step();
    for (auto* l : limbs) swung = std::max(swung, std::fabs(local(l)));
    f += Vec2{14, 0};
    move(0, f);
  }
  EXPECT_GT(swung, 1);
  up(0, f);
  step();
  step();
  const Vec2 o = stage.ScreenOf(bear->transform().position());
  down(0, o);
  down(1, o + Vec2{90, 0});
  step();
  for (int i = 1; i <= 15; ++i) {
    move(1, o + Vec2{90.0f - 3.0f * i, 4.0f * i});
    step();
  }
  up(0, o);
  up(1, o + Vec2{45, 60});
  step();
  const float turned = bear->transform().eulerAngles().z;
  ASSERT_GT(std::fabs(engine::DeltaAngle(0, turned)), 5);
  // Turn it back by hand before the playback starts over from the recording's first pose.
  bear->transform().setRotation(engine::Quat::identity());
  stage.recorder->StopRecord();
  float swungInPlayback = 0;
  for (int i = 0; i < 300 && stage.recorder->playing; ++i) {
    step();
    for (auto* l : limbs) swungInPlayback = std::max(swungInPlayback, std::fabs(local(l)));
  }
  ASSERT_FALSE(stage.recorder->playing);
  EXPECT_LT(swungInPlayback, 0.1f) << "the swing is not recorded and playback moves the asset after the late phase";
  step();
  step();
  step();
  EXPECT_FALSE(Motion_Handler::m_isRotating) << "played-back turns leave no lock behind";
  for (auto* l : limbs) EXPECT_NEAR(local(l), 0, 0.1f) << "limbs sit on the body as played";
}

}  // namespace
