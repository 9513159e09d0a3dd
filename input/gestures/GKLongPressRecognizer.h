/*
 * Holds the limits, start point and timer of a press whose event is raised from the timer's
 * callback, not from a touch.
 */
#pragma once
// A finger held still for minimumPressDuration: recognised once, then over.
#include "engine/core/Event.h"
#include "input/gestures/GKAbstractGestureRecognizer.h"
#include "input/gestures/GKHoldTimer.h"

class GKLongPressRecognizer : public GKAbstractGestureRecognizer {
 public:
  GKLongPressRecognizer() = default;
  GKLongPressRecognizer(float minimumPressDuration, float allowableMovement)
      : minimumPressDuration(minimumPressDuration), allowableMovement(allowableMovement) {}

  engine::Event<GKLongPressRecognizer&> gestureRecognizedEvent;
  float minimumPressDuration = 0.5f;
  // Straight distance from the start point, not the length of the path; exactly 10 still passes.
  float allowableMovement = 10;

  const char* className() const override { return "GKLongPressRecognizer"; }

 protected:
  void touchesBegan(const GKTouchList& touches) override;
  void touchesMoved(const GKTouchList& touches) override;
  void touchesEnded(const GKTouchList& touches) override;
  void fireRecognizedEvent() override { gestureRecognizedEvent.Raise(*this); }

 private:
  void stopWaiting();

  engine::Vec2 _beginLocation;
  // True from the landing until expiry, lift or failure; meanwhile a new finger starts nothing.
  bool _waiting = false;
  GKHoldTimer timer_;
};
