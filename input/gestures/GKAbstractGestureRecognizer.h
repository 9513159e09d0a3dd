#pragma once
// Base of the gesture recognizers. The hub hands it the live touches once per frame
// (recognizeTouches); subclasses react per touch and change state only through setState,
// so the order "store, raise, reset if finished" holds everywhere.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "input/gestures/GKGestureRecognizerState.h"
#include "input/gestures/GKTouch.h"

using GKTouchList = std::vector<GKTouch*>;

class GKAbstractGestureRecognizer {
 public:
  virtual ~GKAbstractGestureRecognizer() = default;

  bool enabled = true;
  // Screen rectangle in pixels; touches that begin outside it are not delivered.
  std::optional<engine::Rect> boundaryFrame;

  GKGestureRecognizerState state() const { return _state; }
  void setState(GKGestureRecognizerState s);

  void reset();
  int numberOfTouches() const { return static_cast<int>(_trackingTouches.size()); }
  bool isTrackingTouch(const GKTouch* t) const;
  bool isTrackingAnyTouch(const GKTouchList& touches) const;
  GKTouchList subsetOfTouchesBeingTracked(const GKTouchList& touches) const;
  bool shouldAttemptToRecognize() const;
  void recognizeTouches(const GKTouchList& touches);
  engine::Vec2 touchLocation() const;

  virtual std::string ToString() const;
  virtual const char* className() const = 0;

 protected:
  virtual void touchesBegan(const GKTouchList&) {}
  virtual void touchesMoved(const GKTouchList&) {}
  virtual void touchesEnded(const GKTouchList&) {}
  virtual void fireRecognizedEvent() = 0;

  // Appends a began touch unless it is tracked already: a finger whose record stayed
  // tracked after a cancel must not be tracked a second time when it lands again.
  void trackTouch(GKTouch* t);
  // The first touch of the list that began this frame; a finger that ended in the same
  // frame comes first in the list but must not start a gesture.
  static GKTouch* firstBeganTouch(const GKTouchList& touches);

  GKTouchList _trackingTouches;

 private:
  GKGestureRecognizerState _state = GKGestureRecognizerState::Possible;
};
