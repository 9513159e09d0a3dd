#pragma once
// One- or two-finger drag. deltaTranslation is the movement of the tracked fingers' mean
// position since the previous update; when one of two fingers lifts the pan goes on with
// the other, and its next delta is measured from the former mean.
#include "engine/core/Event.h"
#include "input/gestures/GKAbstractGestureRecognizer.h"

class GKPanRecognizer : public GKAbstractGestureRecognizer {
 public:
  engine::Event<GKPanRecognizer&> gestureRecognizedEvent;
  engine::Event<GKPanRecognizer&> gestureCompleteEvent;
  engine::Vec2 deltaTranslation;
  int minimumNumberOfTouches = 1;
  int maximumNumberOfTouches = 2;

  const char* className() const override { return "GKPanRecognizer"; }
  std::string ToString() const override;

 protected:
  void touchesBegan(const GKTouchList& touches) override;
  void touchesMoved(const GKTouchList& touches) override;
  void touchesEnded(const GKTouchList& touches) override;
  void fireRecognizedEvent() override { gestureRecognizedEvent.Raise(*this); }

 private:
  engine::Vec2 _previousLocation;
};
