/*
 * Follows one finger from its landing: the timer's expiry recognises the press, while a move too
 * far or a lift stops the timer and fails it.
 */
#include "input/gestures/GKLongPressRecognizer.h"

using S = GKGestureRecognizerState;

void GKLongPressRecognizer::touchesBegan(const GKTouchList& touches) {
  if (_waiting || state() != S::Possible) return;
  GKTouch* t = firstBeganTouch(touches);
  if (!t) return;
  _beginLocation = t->position;
  _waiting = true;
  trackTouch(t);
  // Must come before Start: a duration of 0 calls back inside Start, and the callback recognises
  // only from Began.
  setState(S::Began);
  timer_.Start(minimumPressDuration, [this] {
    _waiting = false;
    if (state() == S::Began) setState(S::Recognized);
  });
}

void GKLongPressRecognizer::touchesMoved(const GKTouchList& touches) {
  if (state() != S::Began) return;
  if (engine::Vec2::Distance(touches.front()->position, _beginLocation) > allowableMovement) {
    stopWaiting();
    setState(S::Failed);
  }
}

void GKLongPressRecognizer::touchesEnded(const GKTouchList&) {
  stopWaiting();
  setState(S::Failed);
}

void GKLongPressRecognizer::stopWaiting() {
  _waiting = false;
  timer_.Stop();
}
