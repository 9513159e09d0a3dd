/*
 * Turns the shift of the tracked fingers' mean position into deltas. The pan starts once enough
 * fingers are down and raises its event on each move.
 */
#include "input/gestures/GKPanRecognizer.h"

#include <algorithm>

using S = GKGestureRecognizerState;

void GKPanRecognizer::touchesBegan(const GKTouchList& touches) {
  if (state() != S::Possible) return;
  for (GKTouch* t : touches) {
    if (numberOfTouches() >= maximumNumberOfTouches) break;
    if (t->phase == engine::TouchPhase::Began) trackTouch(t);
  }
  // Below the minimum the state stays Possible and the tracked finger waits for another; once the
  // pan has begun, no finger can join.
  if (numberOfTouches() >= minimumNumberOfTouches) {
    _previousLocation = touchLocation();
    setState(S::Began);
  }
}

void GKPanRecognizer::touchesMoved(const GKTouchList&) {
  if (state() != S::Began && state() != S::RecognizedAndStillRecognizing) return;
  const engine::Vec2 m = touchLocation();
  // Fingers at (0, 0) and (10, 0) have the mean (5, 0); if the second moves to (20, 0), the delta
  // is (5, 0).
  deltaTranslation = m - _previousLocation;
  _previousLocation = m;
  setState(S::RecognizedAndStillRecognizing);
}

void GKPanRecognizer::touchesEnded(const GKTouchList& touches) {
  for (const GKTouch* t : touches)
    if (t->phase == engine::TouchPhase::Ended) std::erase(_trackingTouches, t);
  // Also raised when one of two fingers lifts, so a pan that goes on can complete again.
  if (state() == S::RecognizedAndStillRecognizing) gestureCompleteEvent.Raise(*this);
  // One finger left: the pan goes on; _previousLocation stays the two-finger mean.
  setState(numberOfTouches() == 1 ? S::Began : S::Failed);
}

std::string GKPanRecognizer::ToString() const {
  return std::string("[") + className() + "] state: " + ::ToString(state()) +
         ", location: " + ::ToString(touchLocation()) + ", deltaTranslation: " + ::ToString(deltaTranslation);
}
