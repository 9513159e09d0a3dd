// Recognizer state machines fed with touch records directly, frame by frame, the way
// the hub hands them over (one list per frame, per-touch dispatch inside).
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "input/gestures/GKLongPressRecognizer.h"
#include "input/gestures/GKOneFingerRotationRecognizer.h"
#include "input/gestures/GKPanRecognizer.h"
#include "input/gestures/GKPinchRecognizer.h"
#include "input/gestures/GKPressRecognizer.h"
#include "input/gestures/GKRotationRecognizer.h"
#include "input/gestures/GKSwipeRecognizer.h"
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
 public:  // the hold cases below drive frames from a helper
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

// Press-like recognizers, each case a finger that lands at {100, 100}, is held for `frames`
// (moving 1 pixel along x in each of the first `moves`) and lifts.
struct HoldCase {
  const char* name;
  int frames;
  int moves;
  int recognized;  // recognised events
  int completed;   // complete events (press only)
};

void runHold(Fingers& f, GKAbstractGestureRecognizer& r, const HoldCase& c) {
  Vec2 p{100, 100};
  f.frame(r, {{0, TouchPhase::Began, p}});
  for (int i = 0; i < c.frames; ++i) {
    const bool moves = i < c.moves;
    if (moves) p.x += 1;
    f.frame(r, {{0, moves ? TouchPhase::Moved : TouchPhase::Stationary, p}});
  }
  f.frame(r, {{0, TouchPhase::Ended, p}});
}

using HoldTest = Fingers;

TEST_F(HoldTest, LongPressNeedsTheTimeAndStaysClose) {
  const HoldCase cases[] = {
      {"held 0.5 s", 30, 0, 1, 0},
      {"lifted at 0.4 s", 20, 0, 0, 0},
      {"10 px is close enough", 30, 10, 1, 0},
      {"11 px first fails", 30, 11, 0, 0},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    GKLongPressRecognizer lp;
    int events = 0;
    lp.gestureRecognizedEvent.Add([&](GKLongPressRecognizer&) { ++events; });
    runHold(*this, lp, c);
    EXPECT_EQ(events, c.recognized);
    EXPECT_EQ(lp.state(), S::Possible);
  }
  // Recognised in the frame in which 0.5 s have passed, once.
  GKLongPressRecognizer lp;
  std::vector<int> at;
  lp.gestureRecognizedEvent.Add([&](GKLongPressRecognizer&) { at.push_back(engine::Time::frameCount()); });
  const int start = engine::Time::frameCount();
  frame(lp, {{0, TouchPhase::Began, {0, 0}}});
  for (int i = 0; i < 40; ++i) frame(lp, {{0, TouchPhase::Stationary, {0, 0}}});
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0] - start, 25);  // 25 frames of 20 ms
}

TEST_F(HoldTest, AnEarlierPressTimerNeverFiresForANewerPress) {
  GKLongPressRecognizer lp;
  int events = 0;
  lp.gestureRecognizedEvent.Add([&](GKLongPressRecognizer&) { ++events; });
  // Lifted just before its time, in the frame in which the next finger lands: the first
  // press's wait must end with it rather than run on and fire for the second.
  frame(lp, {{0, TouchPhase::Began, {0, 0}}});
  for (int i = 0; i < 23; ++i) frame(lp, {{0, TouchPhase::Stationary, {0, 0}}});
  frame(lp, {{0, TouchPhase::Ended, {0, 0}}, {1, TouchPhase::Began, {40, 0}}});
  EXPECT_TRUE(lp.isTrackingTouch(touch[1].get()));
  for (int i = 0; i < 10; ++i) frame(lp, {{1, TouchPhase::Stationary, {40, 0}}});
  EXPECT_EQ(events, 0);  // 0.2 s into the second press
  for (int i = 0; i < 20; ++i) frame(lp, {{1, TouchPhase::Stationary, {40, 0}}});
  EXPECT_EQ(events, 1);  // its own 0.5 s
}

TEST_F(HoldTest, AFingerThatEndedInTheSameFrameIsNeverTracked) {
  GKLongPressRecognizer lp;
  int events = 0;
  lp.gestureRecognizedEvent.Add([&](GKLongPressRecognizer&) { ++events; });
  // Finger 0 lifts as finger 1 lands; finger 1 is the press, and it lifts early.
  frame(lp, {{0, TouchPhase::Ended, {0, 0}}, {1, TouchPhase::Began, {50, 0}}});
  EXPECT_TRUE(lp.isTrackingTouch(touch[1].get()));
  EXPECT_FALSE(lp.isTrackingTouch(touch[0].get()));
  for (int i = 0; i < 5; ++i) frame(lp, {{1, TouchPhase::Stationary, {50, 0}}});
  frame(lp, {{1, TouchPhase::Ended, {50, 0}}});
  idle(40);
  EXPECT_EQ(events, 0);
}

TEST_F(HoldTest, PressIsRecognisedWhileHeldAndCompletesOnLiftOrMove) {
  struct Case {
    HoldCase hold;
    float duration;
  };
  const Case cases[] = {
      {{"duration 0, lifted", 5, 0, 1, 1}, 0},
      {{"duration 0.3 s, lifted after", 20, 0, 1, 1}, 0.3f},
      {{"duration 0.3 s, lifted before", 10, 0, 0, 0}, 0.3f},
      {{"recognised, then moved away", 20, 11, 1, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hold.name);
    GKPressRecognizer press(c.duration, 10);
    int recognized = 0, completed = 0;
    press.gestureRecognizedEvent.Add([&](GKPressRecognizer&) { ++recognized; });
    press.gestureCompleteEvent.Add([&](GKPressRecognizer&) { ++completed; });
    runHold(*this, press, c.hold);
    EXPECT_EQ(recognized, c.hold.recognized);
    EXPECT_EQ(completed, c.hold.completed);
    EXPECT_EQ(press.state(), S::Possible);
  }
  // Duration 0: recognised the moment the finger lands.
  GKPressRecognizer press;
  int recognized = 0;
  press.gestureRecognizedEvent.Add([&](GKPressRecognizer&) { ++recognized; });
  frame(press, {{0, TouchPhase::Began, {0, 0}}});
  EXPECT_EQ(recognized, 1);
  EXPECT_EQ(press.state(), S::RecognizedAndStillRecognizing);
}

using SwipeTest = Fingers;

TEST_F(SwipeTest, DirectionsDistanceDriftAndTime) {
  struct Case {
    const char* name;
    std::vector<Vec2> steps;  // per-frame movement
    GKSwipeDirection detect;
    bool completes;
    GKSwipeDirection direction;
  };
  const auto repeat = [](Vec2 d, int n) { return std::vector<Vec2>(static_cast<size_t>(n), d); };
  std::vector<Vec2> zigzag{{-5, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}};
  const Case cases[] = {
      {"right, small drift", repeat({10, 3}, 6), GKSwipeDirection::All, true, GKSwipeDirection::Right},
      {"left", repeat({-15, 0}, 4), GKSwipeDirection::All, true, GKSwipeDirection::Left},
      {"down", repeat({0, -15}, 4), GKSwipeDirection::All, true, GKSwipeDirection::Down},
      {"too slow: 0.6 s to get there", repeat({1.4f, 0}, 30), GKSwipeDirection::All, false, {}},
      {"too much drift", repeat({10, 8}, 6), GKSwipeDirection::All, false, {}},
      {"left then right", zigzag, GKSwipeDirection::All, false, {}},
      {"up while only horizontal", repeat({0, 15}, 6), GKSwipeDirection::Horizontal, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GKSwipeRecognizer swipe;
    swipe.swipesToDetect = c.detect;
    int events = 0;
    swipe.gestureRecognizedEvent.Add([&](GKSwipeRecognizer&) { ++events; });
    Vec2 p{200, 200};
    frame(swipe, {{0, TouchPhase::Began, p}});
    for (Vec2 d : c.steps) {
      p += d;
      frame(swipe, {{0, TouchPhase::Moved, p}});
    }
    EXPECT_EQ(events, c.completes ? 1 : 0);
    if (c.completes) EXPECT_EQ(swipe.completedSwipeDirection(), c.direction);
    frame(swipe, {{0, TouchPhase::Ended, p}});
    EXPECT_EQ(swipe.state(), S::Possible);
  }
  // Speed: done in the first frame past 40 px (50 px after 5 frames of 20 ms).
  GKSwipeRecognizer swipe;
  frame(swipe, {{0, TouchPhase::Began, {0, 0}}});
  for (int i = 1; i <= 5; ++i) frame(swipe, {{0, TouchPhase::Moved, {10.0f * i, 0}}});
  EXPECT_EQ(swipe.completedSwipeDirection(), GKSwipeDirection::Right);
  EXPECT_NEAR(swipe.swipeVelocity(), 500, 1e-2f);
  EXPECT_EQ(swipe.ToString(),
            "[GKSwipeRecognizer] state: Possible, location: (0.0, 0.0), swipe direction: Right, swipe velocity: 500");
}

TEST_F(SwipeTest, NoTimePassedIsNoSwipeYet) {
  GKSwipeRecognizer swipe;
  std::vector<float> speeds;
  swipe.gestureRecognizedEvent.Add([&](GKSwipeRecognizer& r) { speeds.push_back(r.swipeVelocity()); });
  engine::Time::setTimeScale(0);  // the game clock stands still
  frame(swipe, {{0, TouchPhase::Began, {0, 0}}});
  frame(swipe, {{0, TouchPhase::Moved, {60, 0}}});
  EXPECT_TRUE(speeds.empty());
  EXPECT_EQ(swipe.state(), S::Began);
  engine::Time::setTimeScale(1);
  frame(swipe, {{0, TouchPhase::Moved, {60, 0}}});
  frame(swipe, {{0, TouchPhase::Moved, {70, 0}}});
  ASSERT_EQ(speeds.size(), 1u);
  EXPECT_TRUE(std::isfinite(speeds[0]));
  EXPECT_GT(speeds[0], 0);
}

using PanTest = Fingers;

TEST_F(PanTest, TwoFingersThenOneWithTheJump) {
  GKPanRecognizer pan;
  std::vector<Vec2> deltas;
  int completes = 0;
  pan.gestureRecognizedEvent.Add([&](GKPanRecognizer& r) { deltas.push_back(r.deltaTranslation); });
  pan.gestureCompleteEvent.Add([&](GKPanRecognizer&) { ++completes; });
  frame(pan, {{0, TouchPhase::Began, {0, 0}}, {1, TouchPhase::Began, {100, 0}}});
  EXPECT_EQ(pan.state(), S::Began);
  EXPECT_TRUE(deltas.empty());
  frame(pan, {{0, TouchPhase::Moved, {10, 20}}, {1, TouchPhase::Moved, {110, 20}}});
  ASSERT_EQ(deltas.size(), 2u);  // once per moved touch; the second sees no change
  EXPECT_EQ(deltas[0], (Vec2{10, 20}));
  EXPECT_EQ(deltas[1], (Vec2{0, 0}));
  // Finger 1 lifts: completes, goes on with finger 0 from the former mean (60, 20).
  frame(pan, {{0, TouchPhase::Stationary, {10, 20}}, {1, TouchPhase::Ended, {110, 20}}});
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(pan.state(), S::Began);
  EXPECT_EQ(pan.numberOfTouches(), 1);
  frame(pan, {{0, TouchPhase::Moved, {15, 20}}});
  EXPECT_EQ(deltas.back(), (Vec2{-45, 0}));
  EXPECT_EQ(pan.ToString(),
            "[GKPanRecognizer] state: RecognizedAndStillRecognizing, location: (15.0, 20.0), "
            "deltaTranslation: (-45.0, 0.0)");
  frame(pan, {{0, TouchPhase::Ended, {15, 20}}});
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(pan.state(), S::Possible);

  // At least two wanted: one finger does not start it; a third is not tracked.
  pan.minimumNumberOfTouches = 2;
  frame(pan, {{0, TouchPhase::Began, {0, 0}}});
  EXPECT_EQ(pan.state(), S::Possible);
  frame(pan, {{0, TouchPhase::Stationary, {0, 0}}, {1, TouchPhase::Began, {10, 0}}, {2, TouchPhase::Began, {20, 0}}});
  EXPECT_EQ(pan.state(), S::Began);
  EXPECT_EQ(pan.numberOfTouches(), 2);
  EXPECT_FALSE(pan.isTrackingTouch(touch[2].get()));
}

using OneFingerRotationTest = Fingers;

TEST_F(OneFingerRotationTest, ClockwiseIsPositiveAndTheCentreKeepsTheAngle) {
  GKOneFingerRotationRecognizer rot;
  rot.targetPosition = {100, 100};
  std::vector<float> deltas;
  int completes = 0;
  rot.gestureRecognizedEvent.Add([&](GKOneFingerRotationRecognizer& r) { deltas.push_back(r.deltaRotation); });
  rot.gestureCompleteEvent.Add([&](GKOneFingerRotationRecognizer&) { ++completes; });
  frame(rot, {{0, TouchPhase::Began, {200, 100}}});  // 0 degrees
  EXPECT_EQ(rot.state(), S::Began);
  frame(rot, {{0, TouchPhase::Moved, {100, 0}}});    // to 270: a quarter turn clockwise
  frame(rot, {{0, TouchPhase::Moved, {100, 100}}});  // onto the centre: no angle there
  frame(rot, {{0, TouchPhase::Moved, {0, 100}}});    // 180: another quarter clockwise
  ASSERT_EQ(deltas.size(), 3u);
  EXPECT_NEAR(deltas[0], 90, 1e-3f);
  EXPECT_FLOAT_EQ(deltas[1], 0);
  EXPECT_NEAR(deltas[2], 90, 1e-3f);
  frame(rot, {{0, TouchPhase::Ended, {0, 100}}});
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(rot.state(), S::Possible);
}
}  // namespace
