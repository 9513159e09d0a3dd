/*
 * Follows one finger that is recognised on expiry of its timer, or on landing without one, and
 * ends every press through finish().
 */
#include "input/gestures/GKPressRecognizer.h"

using S = GKGestureRecognizerState;

void GKPressRecognizer::touchesBegan(const GKTouchList& touches) {
  if (_waiting || state() != S::Possible) return;
  GKTouch* t = firstBeganTouch(touches);
  if (!t) return;
  trackTouch(t);
  _beginLocation = t->position;
  if (minimumPressDuration == 0) {
    setState(S::RecognizedAndStillRecognizing);
    return;
  }
  _waiting = true;
  setState(S::Began);
  timer_.Start(minimumPressDuration, [this] {
    _waiting = false;
    // A reset() from outside does not stop the timer; the state is then no longer Began, and the
    // expiry only clears _waiting.
    if (state() == S::Began) setState(S::RecognizedAndStillRecognizing);
  });
}

void GKPressRecognizer::touchesMoved(const GKTouchList& touches) {
  if (state() != S::Began && state() != S::RecognizedAndStillRecognizing) return;
  if (engine::Vec2::Distance(touches.front()->position, _beginLocation) > allowableMovement) finish();
}

void GKPressRecognizer::touchesEnded(const GKTouchList&) { finish(); }

void GKPressRecognizer::finish() {
  // Asked first, because Failed resets the state. A finger that lifts while still waiting
  // completes nothing.
  if (state() == S::RecognizedAndStillRecognizing) gestureCompleteEvent.Raise(*this);
  _waiting = false;
  timer_.Stop();
  setState(S::Failed);
}
