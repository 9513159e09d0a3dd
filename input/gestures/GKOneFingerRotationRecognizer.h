#pragma once
// One finger circling targetPosition. deltaRotation is the change of the finger's angle
// around that point since the previous update, positive clockwise, as for two fingers.
#include "engine/core/Event.h"
#include "input/gestures/GKRotationRecognizer.h"

class GKOneFingerRotationRecognizer : public GKRotationRecognizer {
 public:
  engine::Event<GKOneFingerRotationRecognizer&> gestureRecognizedEvent;
  engine::Event<GKOneFingerRotationRecognizer&> gestureCompleteEvent;
  engine::Vec2 targetPosition;

  const char* className() const override { return "GKOneFingerRotationRecognizer"; }

 protected:
  void touchesBegan(const GKTouchList& touches) override;
  void touchesMoved(const GKTouchList& touches) override;
  void touchesEnded(const GKTouchList& touches) override;
  void fireRecognizedEvent() override { gestureRecognizedEvent.Raise(*this); }

 private:
  // The finger's angle around the target; on the target itself there is none, so the
  // previous angle stands.
  float angleToFinger(const GKTouch& t) const;
};
