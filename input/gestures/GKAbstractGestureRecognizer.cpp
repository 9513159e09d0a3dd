/*
 * Sorts one frame's touches to a recognizer's handlers and runs its state changes.
 * recognizeTouches goes by each touch's phase and calls the began, moved or ended handler; the
 * handlers track touches and answer through setState, which raises the event and returns a
 * finished recognizer to Possible with nothing tracked. The tracked list decides which later
 * touches reach the moved and ended handlers.
 */
#include "input/gestures/GKAbstractGestureRecognizer.h"

#include <algorithm>

using engine::TouchPhase;

void GKAbstractGestureRecognizer::setState(GKGestureRecognizerState s) {
  // Stored before the event, so that a handler reading state() sees the new value. After Failed
  // the caller finds Possible again.
  _state = s;
  if (s == GKGestureRecognizerState::RecognizedAndStillRecognizing || s == GKGestureRecognizerState::Recognized)
    fireRecognizedEvent();
  // A handler may have changed the state meanwhile; read it again.
  if (_state == GKGestureRecognizerState::Recognized || _state == GKGestureRecognizerState::Failed) reset();
}

void GKAbstractGestureRecognizer::reset() {
  _state = GKGestureRecognizerState::Possible;
  _trackingTouches.clear();
}

bool GKAbstractGestureRecognizer::isTrackingTouch(const GKTouch* t) const {
  return std::find(_trackingTouches.begin(), _trackingTouches.end(), t) != _trackingTouches.end();
}

bool GKAbstractGestureRecognizer::isTrackingAnyTouch(const GKTouchList& touches) const {
  return std::any_of(touches.begin(), touches.end(), [this](const GKTouch* t) { return isTrackingTouch(t); });
}

GKTouchList GKAbstractGestureRecognizer::subsetOfTouchesBeingTracked(const GKTouchList& touches) const {
  GKTouchList out;
  for (GKTouch* t : touches)
    if (isTrackingTouch(t)) out.push_back(t);
  return out;
}

bool GKAbstractGestureRecognizer::shouldAttemptToRecognize() const {
  return enabled && _state != GKGestureRecognizerState::Failed && _state != GKGestureRecognizerState::Recognized;
}

void GKAbstractGestureRecognizer::recognizeTouches(const GKTouchList& touches) {
  if (!shouldAttemptToRecognize()) return;
  // Handlers get a list per touch, not the single touch: two tracked fingers that moved mean two
  // touchesMoved calls with both in each, unless the first call drops them.
  for (GKTouch* touch : touches) {
    switch (touch->phase) {
      case TouchPhase::Ended:
      case TouchPhase::Canceled: {
        // Built anew for each touch, since an earlier handler may have reset the tracking; the
        // list is then empty and no second end is reported.
        GKTouchList subset = subsetOfTouchesBeingTracked(touches);
        if (!subset.empty()) touchesEnded(subset);
        break;
      }
      case TouchPhase::Moved: {
        GKTouchList subset = subsetOfTouchesBeingTracked(touches);
        if (!subset.empty()) touchesMoved(subset);
        break;
      }
      case TouchPhase::Began:
        if (!boundaryFrame || boundaryFrame->Contains(touch->position)) touchesBegan(touches);
        break;
      case TouchPhase::Stationary: break;
    }
  }
}

engine::Vec2 GKAbstractGestureRecognizer::touchLocation() const {
  // Avoids dividing by a count of zero. Fingers at (0, 0) and (10, 20) give (5, 10).
  if (_trackingTouches.empty()) return {};
  engine::Vec2 sum;
  for (const GKTouch* t : _trackingTouches) sum += t->position;
  return sum / static_cast<float>(_trackingTouches.size());
}

std::string GKAbstractGestureRecognizer::ToString() const {
  return std::string("[") + className() + "] state: " + ::ToString(_state) +
         ", location: " + ::ToString(touchLocation());
}

void GKAbstractGestureRecognizer::trackTouch(GKTouch* t) {
  if (!isTrackingTouch(t)) _trackingTouches.push_back(t);
}

GKTouch* GKAbstractGestureRecognizer::firstBeganTouch(const GKTouchList& touches) {
  for (GKTouch* t : touches)
    if (t->phase == TouchPhase::Began) return t;
  return nullptr;
}
