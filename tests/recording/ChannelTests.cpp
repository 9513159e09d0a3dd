// Transform channels: gestures through the real input path, and the playback lookup.
#include <cmath>

#include "recording/DragToMove.h"
#include "recording/DragToRotate.h"
#include "recording/DragToScale.h"
#include "tests/recording/StageTest.h"

namespace {

using engine::Vec2;
using engine::Vec3;

using Channels = StageTest;

// Euler angles come back in the range 0 to 360, so a small clockwise turn reads as just under 360:
// -10 degrees gives 350.
float zAngle(const SpawnableAsset* a) { return a->transform().eulerAngles().z; }

// The scale grows by the change in finger distance over the distance at the start of the pinch,
// and is held between 0.5 and 1.5 on all three axes alike.
TEST_F(Channels, PinchScalesWithinLimits) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  const Vec2 c = screenOf(fox);
  down(0, c);
  down(1, c + Vec2{100, 0});
  step();
  ASSERT_TRUE(stage.pointer->m_scaleable);
  move(1, c + Vec2{130, 0});  // +30 px over an initial 100: +0.3
  step();
  EXPECT_NEAR(fox->transform().localScale().x, 1.3f, 1e-4f);
  EXPECT_EQ(fox->transform().localScale(),
            Vec3(fox->transform().localScale().x, fox->transform().localScale().x, fox->transform().localScale().x));
  move(1, c + Vec2{200, 0});  // would give 2.0
  step();
  EXPECT_FLOAT_EQ(fox->transform().localScale().x, 1.5f);
  // Counted from the first distance the scale would be 1 + (10 - 100) / 100 = 0.1. That also lies
  // under the lower limit, so both ways of counting end at 0.5.
  move(1, c + Vec2{10, 0});  // would give 1.5 - 1.9 = -0.4 ... 0.2 and below
  step();
  EXPECT_FLOAT_EQ(fox->transform().localScale().x, 0.5f);
  up(0, c);
  up(1, c + Vec2{10, 0});
  step();
  step();
  EXPECT_FALSE(stage.pointer->m_scaleable);
}

TEST_F(Channels, TwoFingerTwistTurnsTheAsset) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  const Vec2 c = screenOf(fox);
  // Places the second finger on a circle of fixed radius around the first. The distance stays at
  // 100 px, so a twist made with it must leave the scale alone.
  auto at = [&](float deg) {
    return c + Vec2{100 * std::cos(deg * engine::kDeg2Rad), 100 * std::sin(deg * engine::kDeg2Rad)};
  };
  down(0, c);
  down(1, at(0));
  step();
  ASSERT_TRUE(stage.pointer->m_rotateable);
  // The first frame with two fingers only sets the reference direction; nothing has turned yet.
  EXPECT_NEAR(zAngle(fox), 0, 1e-3f);
  move(1, at(-10));  // clockwise on screen: +10, applied as -10 about z
  step();
  EXPECT_NEAR(zAngle(fox), 350, 1e-2f);
  // From -10 to 15 the finger turns by 25 degrees, and 350 + 25 wraps to 15: the asset keeps the
  // finger's total turn since the touch began.
  move(1, at(15));
  step();
  EXPECT_NEAR(zAngle(fox), 15, 1e-2f);
  // Scale did not change while the finger distance stayed the same.
  EXPECT_NEAR(fox->transform().localScale().x, 1.0f, 1e-4f);
}

// The fox stands apart from both fingers and serves as the bystander; the owl is the one picked.
TEST_F(Channels, TwistOfAnAssetNotPickedChangesNothing) {
  SpawnableAsset* fox = stage.Spawn(0, {-5, 0, 10});
  SpawnableAsset* owl = stage.Spawn(1, {4, 0, 10});
  const Vec2 c = screenOf(owl);
  down(0, c);
  down(1, c + Vec2{100, 0});
  step();
  // This changes both the distance (100 to about 153 px) and the angle (about 11 degrees), so
  // either gesture reaching the fox would show.
  move(1, c + Vec2{150, 30});
  step();
  EXPECT_NEAR(zAngle(fox), 0, 1e-3f);
  EXPECT_NEAR(fox->transform().localScale().x, 1.0f, 1e-5f);
  EXPECT_GT(owl->transform().localScale().x, 1.0f);
}

TEST_F(Channels, OneFingerRotationStopsAtItsLimitWhileTheAngleAccumulates) {
  SpawnableAsset* owl = stage.Spawn(1, {0, 0, 10});
  engine::SceneObject* wing =
      owl->object().transform().Find("Wing") ? &owl->object().transform().Find("Wing")->object() : nullptr;
  ASSERT_NE(wing, nullptr);
  auto* rot = wing->GetComponent<DragToRotate>();
  // The wing turns about its own position, so the pivot and its screen point, read once here, hold
  // for the whole circle.
  const Vec3 pivot = wing->transform().position();
  const Vec2 centre = stage.ScreenOf(pivot);
  down(0, centre + Vec2{20, 0});  // on the wing, right of its pivot
  step();
  ASSERT_EQ(stage.pointer->m_rotateable.get(), rot);
  ASSERT_FALSE(rot->usesMultiTouch);
  // Circle counter-clockwise around the pivot in 10 degree steps.
  for (int deg = 10; deg <= 120; deg += 10) {
    const float r = deg * engine::kDeg2Rad;
    move(0, centre + Vec2{20 * std::cos(r), 20 * std::sin(r)});
    step();
    // Mapped to a signed angle before comparing; otherwise a rounding error just below 0 would
    // read as nearly 360 and break the upper limit.
    const float local = wing->transform().localEulerAngles().z;
    EXPECT_LE(local > 180 ? local - 360 : local, 30.0f + 1e-3f);
    EXPECT_GE(local > 180 ? local - 360 : local, -1e-3f);
  }
  // The finger has gone round by 120 degrees. The accumulated angle runs on past the limit while
  // the wing itself stays at 30.
  EXPECT_GT(rot->lastEulerAngle, 30.0f);
  EXPECT_NEAR(wing->transform().localEulerAngles().z, 30.0f, 1e-3f);
}

// Keyframes made by hand on a channel.
void setFrames(InteractObject* ch, std::initializer_list<std::pair<float, Vec3>> ks) {
  // Replaces the channel's own list in place. The keyframes go in as given, without sorting, so
  // callers must list the times in ascending order.
  auto& frames = ch->m_sequenceObject->frames;
  frames->Clear();
  for (auto& [t, v] : ks) {
    auto k = std::make_shared<TransformKeyframe>();
    k->time = t;
    k->vector = std::make_shared<SerializableVector3>(v);
    frames->Add(k);
  }
}

TEST_F(Channels, MoveLookupUsesTimeOverNextKeyframeTime) {
  SpawnableAsset* fox = stage.Spawn(0, {5, 5, 10});
  auto* mv = fox->object().GetComponent<DragToMove>();
  setFrames(mv, {{0.0f, {0, 0, 10}}, {0.5f, {1, 0, 10}}, {1.0f, {2, 0, 10}}});
  mv->PrepareToPlay();
  EXPECT_FLOAT_EQ(fox->transform().position().x, 0);
  // Before the second keyframe falls due the asset still stands on the first one; no blend towards
  // x = 1 shows.
  mv->PlayFrame(0.25f);
  EXPECT_FLOAT_EQ(fox->transform().position().x, 0);
  // Between the keyframes at 0.5 and 1.0 the blend is 0.6 / 1.0 = 0.6, giving 1 + 0.6 = 1.6. A
  // blend over the interval, (0.6 - 0.5) / 0.5 = 0.2, would give 1.2 and fail here.
  mv->PlayFrame(0.6f);
  EXPECT_NEAR(fox->transform().position().x, 1.6f, 1e-5f);
  mv->PlayFrame(1.0f);
  EXPECT_FLOAT_EQ(fox->transform().position().x, 2);
  EXPECT_FLOAT_EQ(mv->GetEndTime(), 1.0f);
}

TEST_F(Channels, RotateAndScaleShowTheEarlierKeyframeExactly) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  auto* rot = fox->object().GetComponent<DragToRotate>();
  auto* sc = fox->object().GetComponent<DragToScale>();
  setFrames(rot, {{0.0f, {0, 0, 10}}, {0.5f, {0, 0, 40}}, {1.0f, {0, 0, 80}}});
  setFrames(sc, {{0.0f, {1, 1, 1}}, {0.5f, {1.4f, 1.4f, 1.4f}}});
  rot->PrepareToPlay();
  sc->PrepareToPlay();
  // Halfway between 40 and 80 degrees the rotation shows 40, not 60: these channels step from
  // keyframe to keyframe. The scale has no keyframe after 0.5 and holds its last value.
  rot->PlayFrame(0.75f);
  sc->PlayFrame(0.75f);
  EXPECT_NEAR(zAngle(fox), 40, 1e-3f);
  EXPECT_FLOAT_EQ(fox->transform().localScale().x, 1.4f);
  // Keyframes are consumed in order: an earlier time later on changes nothing.
  rot->PlayFrame(0.1f);
  EXPECT_NEAR(zAngle(fox), 40, 1e-3f);
}

TEST_F(Channels, DragOfAnAssetOutsideTheViewLeavesItInPlace) {
  SpawnableAsset* ball = stage.Spawn(2, {0, 0, 10});
  auto* mv = ball->object().GetComponent<DragToMove>();
  ball->transform().setPosition({40, 0, 10});  // far right of the view, collider wholly outside
  step();
  const Vec3 before = ball->transform().position();
  mv->OnDrag({0, 0, 10}, {});
  EXPECT_EQ(ball->transform().position(), before);
  // The same call with the ball back in view does move it towards x = 0, which shows that its
  // place outside the view is what held it before.
  ball->transform().setPosition({1, 0, 10});
  mv->OnDrag({0, 0, 10}, {});
  EXPECT_LT(ball->transform().position().x, 1.0f);
}

TEST_F(Channels, CameraFollowsTheDraggedAsset) {
  SpawnableAsset* ball = stage.Spawn(2, {0, 0, 10});
  Vec2 finger = screenOf(ball);
  down(0, finger);
  step();
  for (int i = 0; i < 5; ++i) {
    finger.x += 20;
    move(0, finger);
    step();
  }
  const Vec3 p = ball->transform().position();
  const Vec3 cam = stage.camera->transform().position();
  // The camera moves by a small share of the asset's position: an asset at x = 2 puts it at 2 /
  // 1280 * 100, about 0.156. Both are read after the same step, so the camera must have used that
  // frame's position.
  EXPECT_NEAR(cam.x, p.x / 1280.0f * 100.0f, 1e-4f);
  EXPECT_NEAR(cam.y, p.y / 720.0f * 100.0f, 1e-4f);
  EXPECT_FLOAT_EQ(cam.z, -10);
}

}  // namespace
