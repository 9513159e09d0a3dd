/*
 * Follows the angle of the line between two fingers. The second landing stores the angle, each
 * move raises the event with the step since the last one, and a lift completes the gesture if
 * there was a move.
 */
#include "input/gestures/GKRotationRecognizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using S = GKGestureRecognizerState;

// acos yields only 0 to 180, so a vector pointing down is mirrored: (0, 5) gives 90, (0, -5) gives
// 360 - 90 = 270.
float GKRotationRecognizer::angleBetweenPoints(engine::Vec2 p1, engine::Vec2 p2) {
  const engine::Vec2 v = p2 - p1;
  const float len = v.magnitude();
  float a = 0;
  // Equal points keep the angle 0 instead of dividing by zero; the clamp stops a ratio rounded to
  // just above 1 from making acos return NaN.
  if (len > 1e-15f) a = std::acos(engine::Clamp(v.x / len, -1.0f, 1.0f)) * engine::kRad2Deg;
  // z of cross((v, 0), (1, 0, 0)) is -v.y: positive when v points down.
  return -v.y > 0 ? 360.0f - a : a;
}

void GKRotationRecognizer::touchesBegan(const GKTouchList& touches) {
  if (state() != S::Possible) return;
  for (GKTouch* t : touches) {
    if (t->phase == engine::TouchPhase::Began) {
      trackTouch(t);
      if (numberOfTouches() == 2) break;
    }
  }
  if (numberOfTouches() == 2) {
    deltaRotation = 0;
    // Measured from the first tracked finger to the second; swapping them in mid-gesture would
    // turn the angle by 180.
    _previousRotation = angleBetweenPoints(_trackingTouches[0]->position, _trackingTouches[1]->position);
    setState(S::Began);
  }
}

void GKRotationRecognizer::touchesMoved(const GKTouchList&) {
  if (state() != S::Began && state() != S::RecognizedAndStillRecognizing) return;
  const float current = angleBetweenPoints(_trackingTouches[0]->position, _trackingTouches[1]->position);
  // Wrapped across 0: turning counter-clockwise from 350 to 10 gives -20, not 340.
  deltaRotation = engine::DeltaAngle(current, _previousRotation);
  _previousRotation = current;
  setState(S::RecognizedAndStillRecognizing);
}

void GKRotationRecognizer::touchesEnded(const GKTouchList& touches) {
  for (const GKTouch* t : touches) {
    if (t->phase == engine::TouchPhase::Ended) std::erase(_trackingTouches, t);
  }
  if (state() == S::RecognizedAndStillRecognizing) gestureCompleteEvent.Raise(*this);
  if (numberOfTouches() == 1) {
    // The remaining finger stays tracked and waits for a new partner.
    setState(S::Possible);
    deltaRotation = 0;
  } else {
    setState(S::Failed);
  }
}

std::string GKRotationRecognizer::ToString() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", deltaRotation);
  return std::string("[") + className() + "] state: " + ::ToString(state()) +
         ", location: " + ::ToString(touchLocation()) + ", rotation: " + buf;
}
