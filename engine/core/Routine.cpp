/*
 * Ties C++20 coroutines to the frame loop. Awaiting describes the wait in the routine's shared
 * RoutineState, as a kind plus a deadline, predicate or target, and only then passes that state to
 * EngineAccess::enqueue. Awaiting a Routine first starts it on the parent's component, while
 * awaiting a handle joins one already started.
 */
#include "engine/core/Routine.h"

#include <exception>

#include "engine/core/EngineInternal.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace engine {

Routine Routine::promise_type::get_return_object() { return Routine(handle_type::from_promise(*this)); }

// Returning normally from here takes the coroutine to its final suspend point, so a routine that
// throws is logged and then ends as if it had returned.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("routine ended by an exception: ") + e.what());
  } catch (...) {
    Log::Error("routine ended by an unknown exception");
  }
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

bool RoutineHandle::running() const { return state_ && !state_->done; }

void RoutineHandle::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  auto s = h.promise().state;
  if (!s) return;
  s->kind = WaitKind::Routine;
  s->target = state_;
  s->predicate = {};
  s->frameStamp = detail::timeState().frameCount;
  EngineAccess::enqueue(s);
}

void Wait::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  const auto& s = h.promise().state;
  if (!s) return;
  const auto& ts = detail::timeState();
  s->kind = kind;
  s->frameStamp = ts.frameCount;
  s->target.reset();
  // Skips the assignment when both are empty; otherwise a predicate left by an earlier WaitUntil
  // is replaced or cleared.
  if (predicate || s->predicate) s->predicate = predicate;
  if (kind == WaitKind::Seconds) s->until = ts.time + seconds;
  if (kind == WaitKind::RealSeconds) s->until = ts.unscaledTime + seconds;
  EngineAccess::enqueue(s);
}

// Returning false resumes the parent at once: there is nothing to wait for when the child was
// refused or already ended in its first step, which StartRoutine runs inside this call.
bool Routine::Awaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  auto parent = h.promise().state;
  if (!parent || !parent->owner) return false;
  RoutineHandle child = parent->owner->StartRoutine(std::move(this->child));
  if (!child.running()) return false;
  parent->kind = WaitKind::Routine;
  parent->target = child.state();
  parent->predicate = {};
  parent->frameStamp = detail::timeState().frameCount;
  EngineAccess::enqueue(parent);
  return true;
}

}  // namespace engine
