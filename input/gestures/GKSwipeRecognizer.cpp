/*
 * Judges one finger's stroke on each move and recognises it in mid-stroke, not at the lift. The
 * landing stores the place, the time and a copy of the wanted directions; each move strikes out
 * directions that no longer fit and tests the rest for distance and drift. A lift, or a move after
 * the time limit, fails the stroke.
 */
#include "input/gestures/GKSwipeRecognizer.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Time.h"

using S = GKGestureRecognizerState;
using D = GKSwipeDirection;

std::string ToString(GKSwipeDirection d) {
  switch (d) {
    case D::Left: return "Left";
    case D::Right: return "Right";
    case D::Up: return "Up";
    case D::Down: return "Down";
    case D::Horizontal: return "Horizontal";
    case D::Vertical: return "Vertical";
    case D::All: return "All";
  }
  return std::to_string(static_cast<int32_t>(d));
}

void GKSwipeRecognizer::touchesBegan(const GKTouchList& touches) {
  if (state() != S::Possible) return;
  GKTouch* t = firstBeganTouch(touches);
  if (!t) return;
  _swipeDetectionState = swipesToDetect;
  _startPoint = t->position;
  _startTime = engine::Time::time();
  trackTouch(t);
  setState(S::Began);
}

void GKSwipeRecognizer::touchesMoved(const GKTouchList& touches) {
  if (state() != S::Began) return;
  if (checkForSwipeCompletion(*touches.front())) setState(S::Recognized);
}

void GKSwipeRecognizer::touchesEnded(const GKTouchList&) { setState(S::Failed); }

bool GKSwipeRecognizer::checkForSwipeCompletion(const GKTouch& touch) {
  const float elapsed = engine::Time::time() - _startTime;
  if (timeToSwipe > 0 && elapsed > timeToSwipe) {
    // Failed resets the recognizer here; the false then keeps touchesMoved from recognising it.
    setState(S::Failed);
    return false;
  }
  // A direction struck out stays out for the rest of the stroke, even if the finger turns back:
  // All (23) without Left (1) leaves 22.
  if (touch.deltaPosition.x > 0) _swipeDetectionState = _swipeDetectionState & ~D::Left;
  if (touch.deltaPosition.x < 0) _swipeDetectionState = _swipeDetectionState & ~D::Right;
  if (touch.deltaPosition.y < 0) _swipeDetectionState = _swipeDetectionState & ~D::Up;
  if (touch.deltaPosition.y > 0) _swipeDetectionState = _swipeDetectionState & ~D::Down;
  const float dx = std::fabs(_startPoint.x - touch.position.x);
  const float dy = std::fabs(_startPoint.y - touch.position.y);
  for (D d : {D::Left, D::Right, D::Up, D::Down}) {
    if (!Has(_swipeDetectionState, d)) continue;
    const bool horizontal = d == D::Left || d == D::Right;
    const float distance = horizontal ? dx : dy;
    const float drift = horizontal ? dy : dx;
    if (distance <= minimumDistance) continue;
    // With the default limits, 50 across and 50 up strikes out both directions, so a diagonal is
    // no swipe.
    if (drift >= allowedVariance) {
      _swipeDetectionState = _swipeDetectionState & ~d;
      continue;
    }
    // No time has passed (the clock stood still): a speed cannot be given, so it is no
    // swipe yet; the next frame decides.
    if (elapsed <= 0) return false;
    // Stored before touchesMoved raises the event, so handlers can read both values: 50 pixels in
    // 0.1 seconds give 500.
    completedSwipeDirection_ = d;
    swipeVelocity_ = distance / elapsed;
    return true;
  }
  return false;
}

std::string GKSwipeRecognizer::ToString() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", swipeVelocity_);
  return GKAbstractGestureRecognizer::ToString() + ", swipe direction: " + ::ToString(completedSwipeDirection_) +
         ", swipe velocity: " + buf;
}
