#pragma once
// A finger held down: recognised after minimumPressDuration (at once when it is 0) and
// still recognised until it lifts or moves too far, which completes it.
#include "engine/core/Event.h"
#include "input/gestures/GKAbstractGestureRecognizer.h"
#include "input/gestures/GKHoldTimer.h"

class GKPressRecognizer : public GKAbstractGestureRecognizer {
 public:
  GKPressRecognizer() = default;
  GKPressRecognizer(float minimumPressDuration, float allowableMovement)
      : minimumPressDuration(minimumPressDuration), allowableMovement(allowableMovement) {}

  engine::Event<GKPressRecognizer&> gestureRecognizedEvent;
  engine::Event<GKPressRecognizer&> gestureCompleteEvent;
  float minimumPressDuration = 0;
  float allowableMovement = 10;

  const char* className() const override { return "GKPressRecognizer"; }

 protected:
  void touchesBegan(const GKTouchList& touches) override;
  void touchesMoved(const GKTouchList& touches) override;
  void touchesEnded(const GKTouchList& touches) override;
  void fireRecognizedEvent() override { gestureRecognizedEvent.Raise(*this); }

 private:
  void finish();

  engine::Vec2 _beginLocation;
  bool _waiting = false;
  GKHoldTimer timer_;
};
