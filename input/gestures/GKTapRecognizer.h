#pragma once
// A quick touch (or several at once) that hardly moves and lifts within a time limit.
#include "engine/core/Event.h"
#include "input/gestures/GKAbstractGestureRecognizer.h"

class GKTapRecognizer : public GKAbstractGestureRecognizer {
 public:
  engine::Event<GKTapRecognizer&> gestureRecognizedEvent;
  int numberOfTouchesRequired = 1;
  float maxDurationForTapConsideration = 0.5f;

  const char* className() const override { return "GKTapRecognizer"; }

 protected:
  void touchesBegan(const GKTouchList& touches) override;
  void touchesMoved(const GKTouchList& touches) override;
  void touchesEnded(const GKTouchList& touches) override;
  void fireRecognizedEvent() override { gestureRecognizedEvent.Raise(*this); }

 private:
  float _touchBeganTime = 0;
};
