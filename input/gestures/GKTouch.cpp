/*
 * Copies the engine's touch data into the reusable finger records and supplies the texts for
 * touches, phases, vectors and recognizer states.
 */
#include "input/gestures/GKTouch.h"

#include <cstdio>

#include "input/gestures/GKGestureRecognizerState.h"

GKTouch& GKTouch::populateWithTouch(const engine::Touch& touch) {
  // Overwritten in place, so recognizers holding a pointer to this record see the new values
  // without being told. fingerId_ is not copied: a record keeps its finger.
  position = touch.position;
  deltaPosition = touch.deltaPosition;
  deltaTime = touch.deltaTime;
  tapCount = touch.tapCount;
  phase = touch.phase;
  return *this;
}

std::string GKTouch::ToString() const {
  // The leading :: is needed because the member ToString hides the free functions.
  return "[GKTouch] fingerId: " + std::to_string(fingerId_) + ", phase: " + ::ToString(phase) +
         ", position: " + ::ToString(position);
}

const char* ToString(engine::TouchPhase p) {
  switch (p) {
    case engine::TouchPhase::Began: return "Began";
    case engine::TouchPhase::Moved: return "Moved";
    case engine::TouchPhase::Stationary: return "Stationary";
    case engine::TouchPhase::Ended: return "Ended";
    case engine::TouchPhase::Canceled: return "Canceled";
  }
  return "Unknown";
}

std::string ToString(engine::Vec2 v) {
  char buf[64];
  // 12.34 and 5 give (12.3, 5.0); a text too long for the buffer is cut.
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", v.x, v.y);
  return buf;
}

const char* ToString(GKGestureRecognizerState s) {
  switch (s) {
    case GKGestureRecognizerState::Possible: return "Possible";
    case GKGestureRecognizerState::Began: return "Began";
    case GKGestureRecognizerState::Failed: return "Failed";
    case GKGestureRecognizerState::RecognizedAndStillRecognizing: return "RecognizedAndStillRecognizing";
    case GKGestureRecognizerState::Recognized: return "Recognized";
  }
  return "Unknown";
}
