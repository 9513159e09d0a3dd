#pragma once
// A quick straight stroke: recognised once the finger is minimumDistance from where it
// began in one of the wanted directions, within timeToSwipe and with little sideways drift.
#include <cstdint>

#include "engine/core/Event.h"
#include "input/gestures/GKAbstractGestureRecognizer.h"

enum class GKSwipeDirection : int32_t {
  Left = 1,
  Right = 2,
  Up = 4,
  Down = 16,
  Horizontal = 3,
  Vertical = 20,
  All = 23,
};

constexpr GKSwipeDirection operator|(GKSwipeDirection a, GKSwipeDirection b) {
  return static_cast<GKSwipeDirection>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr GKSwipeDirection operator&(GKSwipeDirection a, GKSwipeDirection b) {
  return static_cast<GKSwipeDirection>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
constexpr GKSwipeDirection operator~(GKSwipeDirection a) {
  return static_cast<GKSwipeDirection>(~static_cast<int32_t>(a));
}
constexpr bool Has(GKSwipeDirection set, GKSwipeDirection d) { return (set & d) == d; }

// The name of one direction or of a named set; other sets as their number.
std::string ToString(GKSwipeDirection d);

class GKSwipeRecognizer : public GKAbstractGestureRecognizer {
 public:
  engine::Event<GKSwipeRecognizer&> gestureRecognizedEvent;
  float timeToSwipe = 0.5f;  // 0 or less: no time limit
  float allowedVariance = 35;
  float minimumDistance = 40;
  GKSwipeDirection swipesToDetect = GKSwipeDirection::All;

  float swipeVelocity() const { return swipeVelocity_; }
  GKSwipeDirection completedSwipeDirection() const { return completedSwipeDirection_; }

  const char* className() const override { return "GKSwipeRecognizer"; }
  std::string ToString() const override;

 protected:
  void touchesBegan(const GKTouchList& touches) override;
  void touchesMoved(const GKTouchList& touches) override;
  void touchesEnded(const GKTouchList& touches) override;
  void fireRecognizedEvent() override { gestureRecognizedEvent.Raise(*this); }

 private:
  bool checkForSwipeCompletion(const GKTouch& touch);

  engine::Vec2 _startPoint;
  float _startTime = 0;
  GKSwipeDirection _swipeDetectionState = GKSwipeDirection::All;
  float swipeVelocity_ = 0;
  GKSwipeDirection completedSwipeDirection_ = GKSwipeDirection::All;
};
