// The hub through the engine's real input path: queued finger events, Engine::Step.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "input/gestures/GKPinchRecognizer.h"
#include "input/gestures/GKTapRecognizer.h"
#include "input/gestures/GestureKit.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Touch.h"

using engine::InputFrame;
using engine::Vec2;

namespace {

// Checks how touches get from the engine's input queue to the registered recognizers. Each test
// registers recognizers with GestureKit, queues finger or mouse events and calls step, which runs
// one engine frame; queued input has no effect until then. Results are read from event counters,
// recognizer state and the hub's cached touches. The fixed clock gives 20 ms a frame, so gesture
// times follow from the number of steps.
class Hub : public sstest::EngineTest {
 protected:
  void SetUp() override {
    // The base set-up comes first; the scene, clock and screen size below are set on the engine it
    // prepares.
    sstest::EngineTest::SetUp();
    auto& e = engine::Engine::Get();
    e.RegisterScene("empty", [](engine::Scene&) {});
    e.LoadSceneNow("empty");
    e.SetClock(engine::MakeFixedClock(50));
    engine::Screen::SetSize(800, 600);
  }
  static void finger(InputFrame::Kind k, int id, Vec2 p) { sstest::Queue(k, id, p); }
  static void step() { engine::Engine::Get().Step(); }
};

TEST_F(Hub, InstanceIsOneSurvivingObject) {
  GestureKit* a = GestureKit::instance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->object().name(), "GestureKit");
  EXPECT_TRUE(a->object().survivesSceneLoad());
  EXPECT_EQ(GestureKit::instance(), a);
}

TEST_F(Hub, TapThroughEngineTouches) {
  auto tap = std::make_shared<GKTapRecognizer>();
  int taps = 0;
  tap->gestureRecognizedEvent.Add([&](GKTapRecognizer&) { ++taps; });
  GestureKit::addGestureRecognizer(tap);
  finger(InputFrame::Kind::FingerDown, 0, {100, 100});
  step();
  EXPECT_EQ(tap->state(), GKGestureRecognizerState::Began);
  // One frame of holding: the lift comes 40 ms after the press, well inside a tap's time limit.
  step();
  finger(InputFrame::Kind::FingerUp, 0, {100, 100});
  step();
  EXPECT_EQ(taps, 1);
  // A frame without touches must not report the same tap again.
  step();
  EXPECT_EQ(taps, 1);
}

TEST_F(Hub, AddedTwiceReceivesTwiceAndRemoveResets) {
  auto pinch = std::make_shared<GKPinchRecognizer>();
  int events = 0;
  pinch->gestureRecognizedEvent.Add([&](GKPinchRecognizer&) { ++events; });
  GestureKit::addGestureRecognizer(pinch);
  // The hub keeps a second entry for the same recognizer rather than dropping the duplicate.
  GestureKit::addGestureRecognizer(pinch);
  finger(InputFrame::Kind::FingerDown, 0, {100, 100});
  finger(InputFrame::Kind::FingerDown, 1, {200, 100});
  step();
  EXPECT_EQ(events, 1);  // the second delivery finds it already recognising
  finger(InputFrame::Kind::FingerMove, 1, {220, 100});
  step();
  // One moved finger delivered through two entries adds two events: 1 + 2 = 3.
  EXPECT_EQ(events, 3);
  GestureKit::removeGestureRecognizer(pinch);
  // Removing one entry clears the tracked touches even though the other entry is still registered.
  EXPECT_EQ(pinch->numberOfTouches(), 0);
  EXPECT_EQ(GestureKit::instance()->recognizers().size(), 1u);
  GestureKit::removeAllGestureRecognizers();
  EXPECT_TRUE(GestureKit::instance()->recognizers().empty());
  GestureKit::removeGestureRecognizer(pinch);  // not registered: diagnostic only
}

TEST_F(Hub, ThirdFingerIsIgnored) {
  auto pinch = std::make_shared<GKPinchRecognizer>();
  int events = 0;
  pinch->gestureRecognizedEvent.Add([&](GKPinchRecognizer&) { ++events; });
  GestureKit::addGestureRecognizer(pinch);
  finger(InputFrame::Kind::FingerDown, 0, {100, 100});
  finger(InputFrame::Kind::FingerDown, 1, {200, 100});
  finger(InputFrame::Kind::FingerDown, 2, {300, 100});
  step();
  EXPECT_EQ(events, 1);
  EXPECT_EQ(pinch->numberOfTouches(), 2);
  // Neither moving nor lifting the extra finger may raise an event or end the pinch held by the
  // first two.
  finger(InputFrame::Kind::FingerMove, 2, {400, 100});
  step();
  EXPECT_EQ(events, 1);
  finger(InputFrame::Kind::FingerUp, 2, {400, 100});
  step();
  EXPECT_EQ(pinch->state(), GKGestureRecognizerState::RecognizedAndStillRecognizing);
}

TEST_F(Hub, HandlerMayRegisterARecognizerDuringDispatch) {
  auto tap = std::make_shared<GKTapRecognizer>();
  auto late = std::make_shared<GKTapRecognizer>();
  int lateTaps = 0;
  late->gestureRecognizedEvent.Add([&](GKTapRecognizer&) { ++lateTaps; });
  // Runs while the hub is handing out the lift, so the list of recognizers grows in the middle of
  // a dispatch.
  tap->gestureRecognizedEvent.Add([&](GKTapRecognizer&) { GestureKit::addGestureRecognizer(late); });
  GestureKit::addGestureRecognizer(tap);
  finger(InputFrame::Kind::FingerDown, 0, {100, 100});
  step();
  finger(InputFrame::Kind::FingerUp, 0, {100, 100});
  step();
  EXPECT_EQ(GestureKit::instance()->recognizers().size(), 2u);
  EXPECT_EQ(lateTaps, 0);  // joins from the next frame on
  finger(InputFrame::Kind::FingerDown, 0, {100, 100});
  step();
  finger(InputFrame::Kind::FingerUp, 0, {100, 100});
  step();
  // The handler runs on this lift too and registers late once more; the count still rises by just
  // one.
  EXPECT_EQ(lateTaps, 1);
}

TEST_F(Hub, TouchTheEngineNeverEndedIsEndedInFirstFrameWithout) {
  auto pinch = std::make_shared<GKPinchRecognizer>();
  int completes = 0;
  pinch->gestureCompleteEvent.Add([&](GKPinchRecognizer&) { ++completes; });
  GestureKit::addGestureRecognizer(pinch);
  finger(InputFrame::Kind::FingerDown, 0, {100, 100});
  finger(InputFrame::Kind::FingerDown, 1, {200, 100});
  step();
  step();
  // Fatal, since the steps below mean nothing unless both fingers are tracked first.
  ASSERT_EQ(pinch->numberOfTouches(), 2);
  engine::ResetInput();  // both fingers vanish without an end
  step();
  // Two touches end in the same frame, but the pinch completes once.
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(pinch->numberOfTouches(), 0);
  EXPECT_EQ(GestureKit::instance()->cachedTouch(0).phase, engine::TouchPhase::Ended);
  EXPECT_EQ(GestureKit::instance()->cachedTouch(1).phase, engine::TouchPhase::Ended);
  step();
  // The made-up end is delivered for one frame only.
  EXPECT_EQ(completes, 1);
}

TEST_F(Hub, TheLeftButtonIsFingerZeroWhileNoFingerIsDown) {
  auto tap = std::make_shared<GKTapRecognizer>();
  auto pinch = std::make_shared<GKPinchRecognizer>();
  int taps = 0, pinches = 0;
  tap->gestureRecognizedEvent.Add([&](GKTapRecognizer&) { ++taps; });
  pinch->gestureRecognizedEvent.Add([&](GKPinchRecognizer&) { ++pinches; });
  GestureKit::addGestureRecognizer(tap);
  GestureKit::addGestureRecognizer(pinch);
  // The move is queued first so that the pointer is already at p when the button changes. For
  // button events the second argument of Queue is the button number, where finger events carry the
  // finger's id.
  const auto mouse = [](InputFrame::Kind k, Vec2 p, int button = 0) {
    sstest::Queue(InputFrame::Kind::MouseMove, 0, p);
    sstest::Queue(k, button, p);
  };
  // A click is a tap, and is never counted as a finger by the engine.
  mouse(InputFrame::Kind::MouseDown, {100, 100});
  step();
  // The hub makes this touch from the mouse itself; the engine still reports none.
  EXPECT_EQ(engine::Input::touchCount(), 0);
  EXPECT_EQ(tap->state(), GKGestureRecognizerState::Began);
  mouse(InputFrame::Kind::MouseUp, {100, 100});
  step();
  EXPECT_EQ(taps, 1);
  // A drag is not; nor are the other buttons.
  mouse(InputFrame::Kind::MouseDown, {100, 100});
  step();
  // 40 pixels is far beyond the small movement a tap allows, so the release must not count.
  sstest::Queue(InputFrame::Kind::MouseMove, 0, {140, 100});
  step();
  mouse(InputFrame::Kind::MouseUp, {140, 100});
  step();
  mouse(InputFrame::Kind::MouseDown, {100, 100}, 1);
  step();
  mouse(InputFrame::Kind::MouseUp, {100, 100}, 1);
  step();
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(tap->state(), GKGestureRecognizerState::Possible);
  // With fingers down the fingers count, and the held button adds no third touch.
  mouse(InputFrame::Kind::MouseDown, {300, 300});
  finger(InputFrame::Kind::FingerDown, 0, {100, 100});
  finger(InputFrame::Kind::FingerDown, 1, {200, 100});
  step();
  EXPECT_EQ(pinches, 1);
  EXPECT_EQ(pinch->numberOfTouches(), 2);
  // The cached touch holds the finger's position and not the button's (300, 300). The extra
  // parentheses keep the macro from splitting its argument at the comma inside the braces.
  EXPECT_EQ(GestureKit::instance()->cachedTouch(0).position, (Vec2{100, 100}));
}

}  // namespace
