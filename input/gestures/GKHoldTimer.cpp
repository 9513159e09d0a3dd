/*
 * Calls back once game time reaches a deadline fixed at Start, checking it frame by frame in a
 * routine on the hub.
 */
#include "input/gestures/GKHoldTimer.h"

#include "engine/core/Time.h"
#include "input/gestures/GestureKit.h"

namespace {
engine::Routine waitUntil(float end, std::function<void()> onExpiry) {
  while (engine::Time::time() < end) co_await engine::NextFrame();
  onExpiry();
}
}  // namespace

void GKHoldTimer::Start(float seconds, std::function<void()> onExpiry) {
  Stop();
  handle_ = GestureKit::instance()->StartRoutine(waitUntil(engine::Time::time() + seconds, std::move(onExpiry)));
}

void GKHoldTimer::Stop() {
  // current() never creates a hub, so a timer destroyed after quitting does not bring one back.
  if (GestureKit* hub = GestureKit::current(); hub && handle_.running()) hub->StopRoutine(handle_);
  handle_.reset();
}
