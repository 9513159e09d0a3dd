/*
 * Turns one finger's path around a fixed point into angle steps: the landing stores the first
 * angle, and each move raises the event with the difference from the stored one.
 */
#include "input/gestures/GKOneFingerRotationRecognizer.h"

using S = GKGestureRecognizerState;

float GKOneFingerRotationRecognizer::angleToFinger(const GKTouch& t) const {
  if (t.position == targetPosition) return _previousRotation;
  return angleBetweenPoints(targetPosition, t.position);
}

void GKOneFingerRotationRecognizer::touchesBegan(const GKTouchList& touches) {
  if (state() != S::Possible) return;
  GKTouch* t = firstBeganTouch(touches);
  if (!t) return;
  trackTouch(t);
  deltaRotation = 0;
  _previousRotation = angleToFinger(*t);
  setState(S::Began);
}

void GKOneFingerRotationRecognizer::touchesMoved(const GKTouchList&) {
  if (state() != S::Began && state() != S::RecognizedAndStillRecognizing) return;
  const float current = angleToFinger(*_trackingTouches.front());
  // The earlier angle minus the current one, wrapped: from 10 to 350 degrees gives 20, not -340.
  deltaRotation = engine::DeltaAngle(current, _previousRotation);
  _previousRotation = current;
  setState(S::RecognizedAndStillRecognizing);
}

void GKOneFingerRotationRecognizer::touchesEnded(const GKTouchList&) {
  // Raised before Failed clears the tracked finger; a finger that lifts without having moved
  // completes nothing.
  if (state() == S::RecognizedAndStillRecognizing) gestureCompleteEvent.Raise(*this);
  setState(S::Failed);
}
