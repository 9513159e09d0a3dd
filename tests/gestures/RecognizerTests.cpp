// Recognizer state machines fed with touch records directly, frame by frame, the way
// the hub hands them over (one list per frame, per-touch dispatch inside).
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "input/gestures/GKPinchRecognizer.h"
#include "input/gestures/GKRotationRecognizer.h"
#include "input/gestures/GKTapRecognizer.h"
#include "tests/support/EngineTest.h"

using engine::TouchPhase;
using engine::Vec2;
using S = GKGestureRecognizerState;

namespace {

struct Move {
  int finger;
  TouchPhase phase;
  Vec2 pos;
};

// Two or three reusable finger records and a 50 fps clock for the tap's time limit.
class Fingers : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    engine::Engine::Get().SetClock(engine::MakeFixedClock(50));
    for (int i = 0; i < 3; ++i) touch[i] = std::make_unique<GKTouch>(i);
  }

  // One frame: updates the records, delivers them to r, then lets game time advance.
  void frame(GKAbstractGestureRecognizer& r, std::initializer_list<Move> moves) {
    GKTouchList live;
    for (const Move& m : moves) {
      GKTouch& t = *touch[m.finger];
      t.deltaPosition = m.phase == TouchPhase::Began ? Vec2{} : m.pos - t.position;
      t.position = m.pos;
      t.phase = m.phase;
      live.push_back(&t);
    }
    r.recognizeTouches(live);
    engine::Engine::Get().Step();
  }
  void idle(int frames) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step();
  }

  std::unique_ptr<GKTouch> touch[3];
};

using TapTest = Fingers;

TEST_F(TapTest, TimeLimitMovementAndCancel) {
  struct Case {
    const char* name;
    int heldFrames;    // frames between the press and the lift (50 fps)
    float stepPixels;  // movement per held frame
    TouchPhase endPhase;
    int expectedTaps;
  };
  const Case cases[] = {
      {"quick lift", 20, 0, TouchPhase::Ended, 1},  // 0.4 s
      {"held 0.6 s", 30, 0, TouchPhase::Ended, 0},          {"slow slide under sqrt 5", 10, 2.0f, TouchPhase::Ended, 1},
      {"one jump of 3 px", 10, 3.0f, TouchPhase::Ended, 0}, {"canceled in time", 5, 0, TouchPhase::Canceled, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GKTapRecognizer tap;
    int taps = 0;
    tap.gestureRecognizedEvent.Add([&](GKTapRecognizer&) { ++taps; });
    Vec2 p{100, 100};
    frame(tap, {{0, TouchPhase::Began, p}});
    EXPECT_EQ(tap.state(), S::Began);
    for (int i = 0; i < c.heldFrames; ++i) {
      p.x += c.stepPixels;
      frame(tap, {{0, c.stepPixels > 0 ? TouchPhase::Moved : TouchPhase::Stationary, p}});
    }
    EXPECT_EQ(taps, 0);
    frame(tap, {{0, c.endPhase, p}});
    EXPECT_EQ(taps, c.expectedTaps);
    EXPECT_EQ(tap.state(), S::Possible);
    EXPECT_EQ(tap.numberOfTouches(), 0);
  }
}

TEST_F(TapTest, SecondFingerInSameFrameIsNotTracked) {
  GKTapRecognizer tap;
  int taps = 0;
  tap.gestureRecognizedEvent.Add([&](GKTapRecognizer&) { ++taps; });
  frame(tap, {{0, TouchPhase::Began, {10, 10}}, {1, TouchPhase::Began, {50, 10}}});
  EXPECT_EQ(tap.numberOfTouches(), 1);
  EXPECT_TRUE(tap.isTrackingTouch(touch[0].get()));
  frame(tap, {{0, TouchPhase::Ended, {10, 10}}, {1, TouchPhase::Stationary, {50, 10}}});
  EXPECT_EQ(taps, 1);
}

using PinchTest = Fingers;

TEST_F(PinchTest, StartMoveLiftAndRestart) {
  GKPinchRecognizer pinch;
  std::vector<float> deltas;
  int completes = 0;
  pinch.gestureRecognizedEvent.Add([&](GKPinchRecognizer& r) { deltas.push_back(r.deltaScale); });
  pinch.gestureCompleteEvent.Add([&](GKPinchRecognizer&) { ++completes; });

  // Both land in one frame: one event at once, with no change yet.
  frame(pinch, {{0, TouchPhase::Began, {100, 100}}, {1, TouchPhase::Began, {200, 100}}});
  ASSERT_EQ(deltas.size(), 1u);
  EXPECT_FLOAT_EQ(deltas[0], 0);
  EXPECT_EQ(pinch.state(), S::RecognizedAndStillRecognizing);

  // Both move in one frame: two events, the second sees no further change.
  frame(pinch, {{0, TouchPhase::Moved, {90, 100}}, {1, TouchPhase::Moved, {210, 100}}});
  ASSERT_EQ(deltas.size(), 3u);
  EXPECT_FLOAT_EQ(deltas[1], 0.2f);  // 100 -> 120 px over an initial 100
  EXPECT_FLOAT_EQ(deltas[2], 0);

  // One finger lifts: completes once, the other stays tracked, deltaScale reads 1.
  frame(pinch, {{0, TouchPhase::Ended, {90, 100}}, {1, TouchPhase::Moved, {220, 100}}});
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(pinch.state(), S::Possible);
  EXPECT_EQ(pinch.numberOfTouches(), 1);
  EXPECT_FLOAT_EQ(pinch.deltaScale, 1);
  EXPECT_EQ(deltas.size(), 3u);

  // A new finger restarts from the new distance (220 -> 20 = 200 px).
  frame(pinch, {{0, TouchPhase::Began, {20, 100}}, {1, TouchPhase::Stationary, {220, 100}}});
  ASSERT_EQ(deltas.size(), 4u);
  EXPECT_FLOAT_EQ(deltas[3], 0);
  frame(pinch, {{0, TouchPhase::Moved, {0, 100}}, {1, TouchPhase::Stationary, {220, 100}}});
  EXPECT_FLOAT_EQ(deltas.back(), 0.1f);  // +20 px over 200

  // Both lift together: one complete event and a full reset.
  frame(pinch, {{0, TouchPhase::Ended, {0, 100}}, {1, TouchPhase::Ended, {220, 100}}});
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(pinch.state(), S::Possible);
  EXPECT_EQ(pinch.numberOfTouches(), 0);
}

TEST_F(PinchTest, CanceledTouchIsNeverTrackedTwice) {
  GKPinchRecognizer pinch;
  std::vector<float> deltas;
  pinch.gestureRecognizedEvent.Add([&](GKPinchRecognizer& r) { deltas.push_back(r.deltaScale); });

  // A tracked touch canceled while two are down ends the gesture.
  frame(pinch, {{0, TouchPhase::Began, {0, 0}}, {1, TouchPhase::Began, {100, 0}}});
  frame(pinch, {{0, TouchPhase::Canceled, {0, 0}}, {1, TouchPhase::Stationary, {100, 0}}});
  EXPECT_EQ(pinch.state(), S::Possible);
  EXPECT_EQ(pinch.numberOfTouches(), 0);

  // One ends and the other is canceled in the same frame: the canceled one stays tracked.
  deltas.clear();
  frame(pinch, {{0, TouchPhase::Began, {0, 0}}, {1, TouchPhase::Began, {100, 0}}});
  frame(pinch, {{0, TouchPhase::Ended, {0, 0}}, {1, TouchPhase::Canceled, {100, 0}}});
  EXPECT_EQ(pinch.numberOfTouches(), 1);
  // That finger lands again: its record must not be appended a second time, so no
  // zero-distance pinch starts and nothing divides by zero.
  frame(pinch, {{1, TouchPhase::Began, {150, 0}}});
  EXPECT_EQ(pinch.numberOfTouches(), 1);
  EXPECT_EQ(pinch.state(), S::Possible);
  EXPECT_EQ(deltas.size(), 1u);
  // A real second finger starts a proper pinch.
  frame(pinch, {{0, TouchPhase::Began, {50, 0}}, {1, TouchPhase::Stationary, {150, 0}}});
  EXPECT_EQ(pinch.numberOfTouches(), 2);
  frame(pinch, {{0, TouchPhase::Moved, {40, 0}}, {1, TouchPhase::Stationary, {150, 0}}});
  EXPECT_FLOAT_EQ(deltas.back(), 0.1f);
}

TEST_F(PinchTest, DisabledOrOutsideBoundaryReceivesNothing) {
  GKPinchRecognizer pinch;
  int events = 0;
  pinch.gestureRecognizedEvent.Add([&](GKPinchRecognizer&) { ++events; });
  pinch.enabled = false;
  frame(pinch, {{0, TouchPhase::Began, {0, 0}}, {1, TouchPhase::Began, {100, 0}}});
  EXPECT_EQ(events, 0);
  EXPECT_EQ(pinch.numberOfTouches(), 0);
  frame(pinch, {{0, TouchPhase::Ended, {0, 0}}, {1, TouchPhase::Ended, {100, 0}}});

  pinch.enabled = true;
  pinch.boundaryFrame = engine::Rect{0, 0, 50, 50};
  // Only finger 0 begins inside, but a delivered touchesBegan sees the whole list.
  frame(pinch, {{0, TouchPhase::Began, {10, 10}}, {1, TouchPhase::Began, {100, 10}}});
  EXPECT_EQ(events, 1);
  // A tracked touch is followed outside the frame.
  frame(pinch, {{0, TouchPhase::Moved, {-90, 10}}, {1, TouchPhase::Stationary, {100, 10}}});
  EXPECT_EQ(events, 2);
  frame(pinch, {{0, TouchPhase::Ended, {-90, 10}}, {1, TouchPhase::Ended, {100, 10}}});
  // Both begin outside: nothing.
  frame(pinch, {{0, TouchPhase::Began, {100, 100}}, {1, TouchPhase::Began, {200, 100}}});
  EXPECT_EQ(events, 2);
  EXPECT_EQ(pinch.numberOfTouches(), 0);
}

using RotationTest = Fingers;

TEST_F(RotationTest, AngleOfFingerPair) {
  struct Case {
    Vec2 a, b;
    float deg;
  };
  const Case cases[] = {
      {{0, 0}, {1, 0}, 0},    {{0, 0}, {0, 1}, 90},  {{0, 0}, {-1, 0}, 180},
      {{0, 0}, {0, -1}, 270}, {{5, 5}, {6, 4}, 315}, {{0, 0}, {0, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(GKRotationRecognizer::angleBetweenPoints(c.a, c.b), c.deg, 1e-3f);
}

TEST_F(RotationTest, FirstEventOnFirstMoveAndWrapAcrossXAxis) {
  GKRotationRecognizer rot;
  std::vector<float> deltas;
  int completes = 0;
  rot.gestureRecognizedEvent.Add([&](GKRotationRecognizer& r) { deltas.push_back(r.deltaRotation); });
  rot.gestureCompleteEvent.Add([&](GKRotationRecognizer&) { ++completes; });

  auto at = [](float deg) {
    return Vec2{100 * std::cos(deg * engine::kDeg2Rad), 100 * std::sin(deg * engine::kDeg2Rad)};
  };
  frame(rot, {{0, TouchPhase::Began, {0, 0}}, {1, TouchPhase::Began, at(359)}});
  EXPECT_EQ(rot.state(), S::Began);
  EXPECT_TRUE(deltas.empty());

  // Counter-clockwise across +x: 359 -> 1 is -2, not 358.
  frame(rot, {{0, TouchPhase::Stationary, {0, 0}}, {1, TouchPhase::Moved, at(1)}});
  ASSERT_EQ(deltas.size(), 1u);
  EXPECT_NEAR(deltas[0], -2, 1e-2f);

  // Clockwise turn is positive; two moved touches give a second, zero event.
  frame(rot, {{0, TouchPhase::Moved, {0, 0}}, {1, TouchPhase::Moved, at(-9)}});
  ASSERT_EQ(deltas.size(), 3u);
  EXPECT_NEAR(deltas[1], 10, 1e-2f);
  EXPECT_FLOAT_EQ(deltas[2], 0);

  frame(rot, {{0, TouchPhase::Stationary, {0, 0}}, {1, TouchPhase::Ended, at(-9)}});
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(rot.state(), S::Possible);
  EXPECT_EQ(rot.numberOfTouches(), 1);
  EXPECT_FLOAT_EQ(rot.deltaRotation, 0);
}

TEST_F(RotationTest, LiftBeforeFirstMoveRaisesNoComplete) {
  GKRotationRecognizer rot;
  int completes = 0;
  rot.gestureCompleteEvent.Add([&](GKRotationRecognizer&) { ++completes; });
  frame(rot, {{0, TouchPhase::Began, {0, 0}}, {1, TouchPhase::Began, {10, 0}}});
  frame(rot, {{0, TouchPhase::Ended, {0, 0}}, {1, TouchPhase::Ended, {10, 0}}});
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(rot.numberOfTouches(), 0);
}

TEST(RecognizerText, Formats) {
  GKPinchRecognizer pinch;
  EXPECT_EQ(pinch.ToString(), "[GKPinchRecognizer] state: Possible, deltaScale: 0");
  GKRotationRecognizer rot;
  EXPECT_EQ(rot.ToString(), "[GKRotationRecognizer] state: Possible, location: (0.0, 0.0), rotation: 0");
  GKTapRecognizer tap;
  EXPECT_EQ(tap.ToString(), "[GKTapRecognizer] state: Possible, location: (0.0, 0.0)");
  GKTouch t(1);
  EXPECT_EQ(t.ToString(), "[GKTouch] fingerId: 1, phase: Ended, position: (0.0, 0.0)");
}

}  // namespace
