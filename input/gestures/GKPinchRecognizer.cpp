/*
 * Follows the distance between two fingers. The second finger's landing recognises the pinch at
 * once with a scale change of 0; lifting one finger completes it but keeps the other tracked, so
 * that a new second finger starts the next pinch.
 */
#include "input/gestures/GKPinchRecognizer.h"

#include <algorithm>
#include <cstdio>

using S = GKGestureRecognizerState;

float GKPinchRecognizer::distanceBetweenTrackedTouches() const {
  return engine::Vec2::Distance(_trackingTouches[0]->position, _trackingTouches[1]->position);
}

void GKPinchRecognizer::touchesBegan(const GKTouchList& touches) {
  if (state() != S::Possible) return;
  for (GKTouch* t : touches) {
    if (t->phase == engine::TouchPhase::Began) {
      trackTouch(t);
      if (numberOfTouches() == 2) break;
    }
  }
  if (numberOfTouches() == 2) {
    deltaScale = 0;
    _intialDistance = _previousDistance = distanceBetweenTrackedTouches();
    setState(S::RecognizedAndStillRecognizing);
  }
}

void GKPinchRecognizer::touchesMoved(const GKTouchList&) {
  // touchesBegan sets this state only with two fingers tracked, which the distance needs for its
  // two indexes.
  if (state() != S::RecognizedAndStillRecognizing) return;
  // The step is taken from the last distance but divided by the first: 100 to 150 gives 0.5, then
  // back to 120 gives -0.3.
  const float current = distanceBetweenTrackedTouches();
  // Two fingers landing on one point give no distance to measure against.
  deltaScale = _intialDistance > 0 ? (current - _previousDistance) / _intialDistance : 0.0f;
  _previousDistance = current;
  setState(S::RecognizedAndStillRecognizing);
}

void GKPinchRecognizer::touchesEnded(const GKTouchList& touches) {
  for (const GKTouch* t : touches) {
    if (t->phase == engine::TouchPhase::Ended) std::erase(_trackingTouches, t);
  }
  if (state() == S::RecognizedAndStillRecognizing) gestureCompleteEvent.Raise(*this);
  if (numberOfTouches() == 1) {
    // Possible keeps the tracked finger, whereas Failed clears the list. A cancel erases nothing,
    // so a canceled pair still counts two and takes the Failed branch.
    setState(S::Possible);
    deltaScale = 1;
  } else {
    setState(S::Failed);
  }
}

std::string GKPinchRecognizer::ToString() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", deltaScale);
  return std::string("[") + className() + "] state: " + ::ToString(state()) + ", deltaScale: " + buf;
}
