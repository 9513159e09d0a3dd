#pragma once
// The wait of the long press and the press: a routine on the hub that calls back once game
// time reaches the deadline. Each press owns its routine by handle and stops it when the
// press ends, so a routine left over from an earlier press can never fire for a newer one.
#include <functional>

#include "engine/core/Routine.h"

class GKHoldTimer {
 public:
  GKHoldTimer() = default;
  GKHoldTimer(const GKHoldTimer&) = delete;
  GKHoldTimer& operator=(const GKHoldTimer&) = delete;
  ~GKHoldTimer() { Stop(); }

  // Stops any earlier wait first. A deadline already reached calls back inside this call.
  void Start(float seconds, std::function<void()> onExpiry);
  void Stop();
  bool running() const { return handle_.running(); }

 private:
  engine::RoutineHandle handle_;
};
