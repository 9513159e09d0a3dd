#pragma once
// Two-finger twist. deltaRotation is the signed change of the finger pair's angle since
// the previous update in degrees, positive when the fingers turn clockwise on screen.
#include "engine/core/Event.h"
#include "input/gestures/GKAbstractGestureRecognizer.h"

class GKRotationRecognizer : public GKAbstractGestureRecognizer {
 public:
  engine::Event<GKRotationRecognizer&> gestureRecognizedEvent;
  engine::Event<GKRotationRecognizer&> gestureCompleteEvent;
  float deltaRotation = 0;

  const char* className() const override { return "GKRotationRecognizer"; }
  std::string ToString() const override;

  // Counter-clockwise angle of p2 - p1 from the +x axis, in [0, 360).
  static float angleBetweenPoints(engine::Vec2 p1, engine::Vec2 p2);

 protected:
  void touchesBegan(const GKTouchList& touches) override;
  void touchesMoved(const GKTouchList& touches) override;
  void touchesEnded(const GKTouchList& touches) override;
  void fireRecognizedEvent() override { gestureRecognizedEvent.Raise(*this); }

  float _previousRotation = 0;
};
