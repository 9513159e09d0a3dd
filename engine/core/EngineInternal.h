#pragma once
// Engine-private bookkeeping shared by the core's translation units. Not for app code.
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

struct RoutineState {
  std::coroutine_handle<Routine::promise_type> h{};
  Component* owner = nullptr;
  bool done = false;     // finished or stopped; the frame is gone
  bool stopped = false;  // stop requested; honoured at the next suspension
  bool executing = false;
  WaitKind kind = WaitKind::NextFrame;
  double until = 0;    // Seconds: scaled time; RealSeconds: unscaled time
  int frameStamp = 0;  // frame in which the wait began
  std::function<bool()> predicate;
  std::shared_ptr<RoutineState> target;  // WaitKind::Routine
};

namespace detail {
struct TimeState {
  double deltaTime = 0;
  double unscaledDeltaTime = 0;
  double time = 0;
  double unscaledTime = 0;
  double fixedTime = 0;
  double realtime = 0;
  double fixedDeltaTime = 0.02;
  double maximumDeltaTime = 1.0 / 3.0;
  double timeScale = 1;
  double smoothDeltaTime = 0;
  int frameCount = 0;
  bool inFixedStep = false;
};
TimeState& timeState();
void resetTime();
}  // namespace detail

// Internal entry points between Object.cpp, Routine.cpp and Engine.cpp.
struct EngineAccess {
  static void registerComponent(Component* c);
  static void unregisterComponent(Component* c);
  static bool building();
  static void deferActivation(Component* c);
  static unsigned long long nextObjectSerial();
  // Delivers Awake/OnEnable when the component's object is active in the hierarchy.
  static void activate(Component* c);
  // Delivers OnDisable; with stopRoutines also ends the component's routines.
  static void deactivate(Component* c, bool stopRoutines);
  static Scene& sceneForNewRoot();
  static void start(Component* c) {
    c->started_ = true;
    c->Start();
  }
  static void enqueue(const std::shared_ptr<RoutineState>& s);
  static void resume(const std::shared_ptr<RoutineState>& s);
  static void finish(RoutineState& s);
};

}  // namespace engine
