/*
 * Counts fingers as they land, starts the clock when the required number is down and decides at
 * the first lift.
 */
#include "input/gestures/GKTapRecognizer.h"

#include "engine/core/Time.h"

using S = GKGestureRecognizerState;

void GKTapRecognizer::touchesBegan(const GKTouchList& touches) {
  if (state() != S::Possible) return;
  for (GKTouch* t : touches) {
    if (t->phase == engine::TouchPhase::Began) {
      trackTouch(t);
      if (numberOfTouches() == numberOfTouchesRequired) break;
    }
  }
  // With too few fingers the state stays Possible, and those tracked wait for the rest.
  if (numberOfTouches() == numberOfTouchesRequired) {
    _touchBeganTime = engine::Time::time();
    setState(S::Began);
  }
}

void GKTapRecognizer::touchesMoved(const GKTouchList& touches) {
  if (state() != S::Began) return;
  for (const GKTouch* t : touches) {
    const engine::Vec2 d = t->deltaPosition;
    // Squared length of one update's movement, not the distance from the start: (2, 1) gives 5 and
    // passes, (2, 2) gives 8 and fails.
    if (d.x * d.x + d.y * d.y > 5.0f) {
      setState(S::Failed);
      return;
    }
  }
}

void GKTapRecognizer::touchesEnded(const GKTouchList&) {
  // The ending touch's phase is not looked at: a cancel within the limit is a tap too.
  if (state() == S::Began && engine::Time::time() <= _touchBeganTime + maxDurationForTapConsideration)
    setState(S::Recognized);
  else
    setState(S::Failed);
}
