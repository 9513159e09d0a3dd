#pragma once
// Routines: resumable C++20 coroutines driven by the frame loop.
//
//   engine::Routine Countdown(int n) {
//     for (int i = n; i > 0; --i) co_await engine::WaitForSeconds(1.0f);
//     co_await engine::EndOfFrame();
//   }
//   c_countdown = StartRoutine(Countdown(3));   // first step runs here, inside the call
//
// Waits: NextFrame (after next frame's Update), WaitForSeconds (scaled game time, at least
// one frame, never elapses at time scale 0), WaitForSecondsRealtime, EndOfFrame (after
// rendering), FixedStep (after the next fixed step; deltaTime reads the step length),
// WaitUntil / WaitWhile (polled once per frame), and `co_await handle` for another routine.
#include <coroutine>
#include <functional>
#include <memory>

namespace engine {

struct RoutineState;  // engine-internal bookkeeping of one running routine

class Routine {
 public:
  struct promise_type;
  using handle_type = std::coroutine_handle<promise_type>;
  struct promise_type {
    std::shared_ptr<RoutineState> state;
    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  Routine() = default;
  explicit Routine(handle_type h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();
  handle_type release() {
    auto h = h_;
    h_ = {};
    return h;
  }
  // `co_await Child();` inside a routine starts the child on the same component (its first
  // step runs at once) and resumes when the child has ended.
  struct Awaiter;
  Awaiter operator co_await() &&;

 private:
  handle_type h_{};
};

// Handle of a started routine; empty when the start was refused.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool running() const;
  explicit operator bool() const { return running(); }
  void reset() { state_.reset(); }
  const std::shared_ptr<RoutineState>& state() const { return state_; }

  // co_await on a handle waits until that routine has ended (or was stopped).
  bool await_ready() const noexcept { return !running(); }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}

 private:
  std::shared_ptr<RoutineState> state_;
};

struct Routine::Awaiter {
  Routine child;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};
inline Routine::Awaiter Routine::operator co_await() && { return Awaiter{std::move(*this)}; }

enum class WaitKind { NextFrame, Seconds, RealSeconds, EndOfFrame, FixedStep, Until, Routine };

struct Wait {
  WaitKind kind = WaitKind::NextFrame;
  double seconds = 0;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

inline Wait NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
inline Wait WaitForSeconds(double s) { return {WaitKind::Seconds, s, {}}; }
inline Wait WaitForSecondsRealtime(double s) { return {WaitKind::RealSeconds, s, {}}; }
inline Wait EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
inline Wait FixedStep() { return {WaitKind::FixedStep, 0, {}}; }
inline Wait WaitUntil(std::function<bool()> p) { return {WaitKind::Until, 0, std::move(p)}; }
inline Wait WaitWhile(std::function<bool()> p) {
  return {WaitKind::Until, 0, [p = std::move(p)] { return !p(); }};
}

}  // namespace engine
