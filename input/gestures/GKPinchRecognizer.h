#pragma once
// Two-finger pinch. deltaScale is the change of the finger distance since the previous
// update as a fraction of the distance when the pinch started.
#include "engine/core/Event.h"
#include "input/gestures/GKAbstractGestureRecognizer.h"

class GKPinchRecognizer : public GKAbstractGestureRecognizer {
 public:
  engine::Event<GKPinchRecognizer&> gestureRecognizedEvent;
  engine::Event<GKPinchRecognizer&> gestureCompleteEvent;
  float deltaScale = 0;

  const char* className() const override { return "GKPinchRecognizer"; }
  std::string ToString() const override;

 protected:
  void touchesBegan(const GKTouchList& touches) override;
  void touchesMoved(const GKTouchList& touches) override;
  void touchesEnded(const GKTouchList& touches) override;
  void fireRecognizedEvent() override { gestureRecognizedEvent.Raise(*this); }

 private:
  float distanceBetweenTrackedTouches() const;
  float _intialDistance = 0;
  float _previousDistance = 0;
};
