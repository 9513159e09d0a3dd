/*
 * Pins down when the engine resumes a suspended coroutine within a frame, and what ends it early.
 * A test starts routines on a host component, advances the engine by a chosen delta with Step,
 * then compares a step counter or the shared call list with what that frame should have produced.
 * The list mixes the host's Update and LateUpdate lines with marks from the routines, so a mark's
 * position shows where in the frame it ran. Time scale and maximum delta are process-wide settings
 * of Time, changed only inside single tests.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "tests/support/EngineTest.h"
#include "tests/support/LogCapture.h"

using namespace engine;
using coretest::Calls;
using Strings = std::vector<std::string>;

namespace {
// Logs Update/LateUpdate so waits can be placed in the frame.
class Host : public coretest::Recorder {
 public:
  void Awake() override {}
  void OnEnable() override {}
  void Start() override {}
  void FixedUpdate() override {}
  void OnDisable() override {}
  void OnDestroy() override {}
};

class Routines : public sstest::EngineTest {
 protected:
  // The base fixture goes first, as the object is created in the engine it sets up. The clear
  // removes entries of earlier tests, because the list is static.
  void SetUp() override {
    sstest::EngineTest::SetUp();
    Calls().clear();
    obj = e.CreateObject("h");
    host = obj->AddComponent<Host>();
  }
  // Hands over what was logged since the last call. The clear after the move matters: a moved-from
  // vector is valid but its content is unspecified.
  Strings take() {
    Strings s = std::move(Calls());
    Calls().clear();
    return s;
  }
  static void mark(const std::string& m) { Calls().push_back(m); }
  Engine& e = Engine::Get();
  SceneObject* obj = nullptr;
  Host* host = nullptr;
};

// Counts a step before its wait, so the counter holds steps begun, not waits finished. With n = 2
// the log is step0, wait, step1, wait, end: the end mark needs one resume more than the last step.
// The count pointer is used after the caller has returned from starting the routine, so its target
// must outlive the routine.
Routine Steps(Wait w, int n, int* count) {
  for (int i = 0; i < n; ++i) {
    Calls().push_back(std::string("step") + std::to_string(i));
    ++*count;
    // Waits on a fresh copy, since the same w is needed again on the next pass.
    co_await Wait(w);
  }
  Calls().push_back("end");
}
}  // namespace

TEST_F(Routines, FirstStepRunsInsideStartAndNextFrameAfterUpdate) {
  int n = 0;
  RoutineHandle h = host->StartRoutine(Steps(NextFrame(), 2, &n));
  EXPECT_EQ(take(), (Strings{"step0"}));
  EXPECT_TRUE(h.running());
  e.Step(0.01);
  EXPECT_EQ(take(), (Strings{"h:Update", "step1", "h:LateUpdate"}));
  e.Step(0.01);
  EXPECT_EQ(take(), (Strings{"h:Update", "end", "h:LateUpdate"}));
  EXPECT_FALSE(h.running());
}

TEST_F(Routines, StartedDuringUpdateWaitsAFullFrame) {
  struct Starter : Component {
    int n = 0;
    bool once = false;
    void Update() override {
      // Without this guard the second frame's Update would start another routine and n would no
      // longer describe a single one.
      if (once) return;
      once = true;
      StartRoutine(Steps(NextFrame(), 1, &n));
    }
  };
  auto* s = e.CreateObject("s")->AddComponent<Starter>();
  e.Step(0.01);
  EXPECT_EQ(s->n, 1);
  Strings calls = take();
  // The first step ran inside Update, and waits for the next frame resume later in a frame than
  // Update. A missing end here proves that the new wait was not resumed in the frame that made it.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "end"), 0);
  e.Step(0.01);
  calls = take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "end"), 1);
}

TEST_F(Routines, EndOfFrameRunsAfterLateUpdateAndRender) {
  // Stands in for drawing, so the list shows that the wait resumes after the render phase and not
  // merely after LateUpdate.
  int id = e.AddSystem(SystemPhase::Render, [] { mark("render"); });
  int n = 0;
  host->StartRoutine(Steps(EndOfFrame(), 2, &n));
  take();
  e.Step(0.01);
  EXPECT_EQ(take(), (Strings{"h:Update", "h:LateUpdate", "render", "step1"}));
  e.Step(0.01);
  EXPECT_EQ(take(), (Strings{"h:Update", "h:LateUpdate", "render", "end"}));
  e.RemoveSystem(id);
}

TEST_F(Routines, SecondsScaledAndRealtimeUnderTimeScale) {
  int scaled = 0, real = 0;
  host->StartRoutine(Steps(WaitForSeconds(0.1), 100, &scaled));
  host->StartRoutine(Steps(WaitForSecondsRealtime(0.1), 100, &real));
  for (int i = 0; i < 10; ++i) e.Step(0.02);  // 0.2 s: two more steps each
  // Step one runs at the start, the others at 0.1 s and 0.2 s, which makes 3.
  EXPECT_EQ(scaled, 3);
  EXPECT_EQ(real, 3);
  Time::setTimeScale(0);
  for (int i = 0; i < 10; ++i) e.Step(0.02);
  EXPECT_EQ(scaled, 3) << "game time stands still at time scale 0";
  // Another 0.2 s of real time gives two more steps, 3 + 2 = 5, while the scaled routine gains
  // none.
  EXPECT_EQ(real, 5);
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  Time::setTimeScale(1);
  for (int i = 0; i < 5; ++i) e.Step(0.02);
  // Five frames of 0.02 s are the 0.1 s of game time that one more scaled step needs.
  EXPECT_EQ(scaled, 4);
}

TEST_F(Routines, ALongFrameCountsAsTheMaximumDeltaOfGameTime) {
  int scaled = 0, real = 0;
  host->StartRoutine(Steps(WaitForSeconds(0.3), 3, &scaled));
  host->StartRoutine(Steps(WaitForSecondsRealtime(1.5), 3, &real));
  // The two-second frame adds only 1/3 s of game time. That is just enough for the 0.3 s wait,
  // while the real-time wait of 1.5 s sees the full 2 s. Both routines go from one step to two.
  e.Step(2.0);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 3);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 2.0f);
  EXPECT_EQ(scaled, 2);
  EXPECT_EQ(real, 2);
  Time::setMaximumDeltaTime(5);
  e.Step(2.0);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 2.0f);
}

TEST_F(Routines, ZeroSecondsStillWaitsOneFrame) {
  int n = 0;
  host->StartRoutine(Steps(WaitForSeconds(0), 3, &n));
  EXPECT_EQ(n, 1);
  e.Step(0.5);
  EXPECT_EQ(n, 2);
}

TEST_F(Routines, FixedStepSeesStepLengthAsDeltaTime) {
  std::vector<float> seen;
  // The vector comes in as a parameter because parameters are copied into the coroutine frame.
  // Captures would stay in the lambda object and be lost if it went away before the routine.
  auto r = [](std::vector<float>* out) -> Routine {
    for (;;) {
      co_await FixedStep();
      out->push_back(Time::deltaTime());
    }
  };
  host->StartRoutine(r(&seen));
  struct Fixed : Component {
    std::vector<float> d;
    void FixedUpdate() override { d.push_back(Time::deltaTime()); }
  };
  auto* f = e.CreateObject("f")->AddComponent<Fixed>();
  for (int i = 0; i < 3; ++i) e.Step(1.0 / 30);  // 0.1 s -> 5 steps of 0.02
  ASSERT_EQ(f->d.size(), 5u);
  ASSERT_EQ(seen.size(), 5u);
  for (float d : f->d) EXPECT_FLOAT_EQ(d, 0.02f);
  for (float d : seen) EXPECT_FLOAT_EQ(d, 0.02f);
  // Fixed steps change deltaTime only while they run; afterwards it reads the frame's own length
  // again.
  EXPECT_NEAR(Time::deltaTime(), 1.0 / 30, 1e-6);
  Time::setTimeScale(0);
  e.Step(1.0 / 30);
  EXPECT_EQ(f->d.size(), 5u);
  Time::setTimeScale(1);
}

TEST_F(Routines, WaitUntilWhileAndAnotherRoutine) {
  bool flag = false;
  int ticks = 0;
  auto waiter = [](bool* f, int* t) -> Routine {
    // The predicates hold pointers to the test's locals, so a change made between two frames is
    // seen at the next poll.
    co_await WaitUntil([f] { return *f; });
    mark("until");
    co_await WaitWhile([t] { return *t < 3; });
    mark("while");
  };
  RoutineHandle w = host->StartRoutine(waiter(&flag, &ticks));
  auto parent = [](RoutineHandle child) -> Routine {
    co_await child;
    mark("child done");
  };
  host->StartRoutine(parent(w));
  e.Step(0.01);
  // Drops the lines of the frame in which the flag was still false, so the next list covers one
  // frame only.
  take();
  flag = true;
  e.Step(0.01);
  EXPECT_EQ(take(), (Strings{"h:Update", "until", "h:LateUpdate"}));
  ticks = 5;
  e.Step(0.01);
  Strings calls = take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "while"), calls.end());
  e.Step(0.01);  // the waiting parent polls once per frame: this frame or the one before
  for (auto& c : take()) calls.push_back(c);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "child done"), calls.end());
  EXPECT_FALSE(w.running());
}

TEST_F(Routines, NestedRoutineEndsTheParentWait) {
  auto nested = []() -> Routine {
    auto inner = []() -> Routine {
      mark("inner0");
      co_await NextFrame();
      mark("inner1");
    };
    // Awaiting a routine starts it at once: inner0 is in the list before the outer StartRoutine
    // returns.
    co_await inner();
    mark("after inner");
  };
  host->StartRoutine(nested());
  EXPECT_EQ(take(), (Strings{"inner0"}));
  e.Step(0.01);
  e.Step(0.01);
  Strings calls = take();
  auto a = std::find(calls.begin(), calls.end(), "inner1");
  auto b = std::find(calls.begin(), calls.end(), "after inner");
  ASSERT_NE(a, calls.end());
  ASSERT_NE(b, calls.end());
  EXPECT_LT(a, b);
}

TEST_F(Routines, StopByHandleStopAllAndStopFromInside) {
  int a = 0, b = 0;
  RoutineHandle ha = host->StartRoutine(Steps(NextFrame(), 10, &a));
  RoutineHandle hb = host->StartRoutine(Steps(NextFrame(), 10, &b));
  // A handle copied before the stop must report the end as well, though only ha is passed to
  // StopRoutine.
  RoutineHandle copy = ha;
  host->StopRoutine(ha);
  EXPECT_FALSE(ha);
  EXPECT_FALSE(copy.running());
  e.Step(0.01);
  EXPECT_EQ(a, 1);
  // The second routine took one step at its start and one in the frame; stopping the first did not
  // touch it.
  EXPECT_EQ(b, 2);
  host->StopAllRoutines();
  e.Step(0.01);
  EXPECT_EQ(b, 2);

  // Stop-all issued from inside: the current step finishes, then nothing more.
  auto self = [](Component* c) -> Routine {
    mark("before");
    c->StopAllRoutines();
    mark("after");
    co_await NextFrame();
    mark("never");
  };
  host->StartRoutine(self(host));
  // Both marks were logged inside StartRoutine. This frame would add the third if the routine had
  // survived its own stop.
  e.Step(0.01);
  Strings calls = take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "after"), calls.end());
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "never"), calls.end());
}

TEST_F(Routines, DeactivationAndDestroyStopRoutinesAndInactiveRefuses) {
  int n = 0;
  RoutineHandle h = host->StartRoutine(Steps(NextFrame(), 10, &n));
  obj->SetActive(false);
  EXPECT_FALSE(h.running());
  RoutineHandle refused;
  {
    sstest::QuietLog quiet;
    // Started on an inactive object, so the handle comes back empty and the counter stays at 1.
    refused = host->StartRoutine(Steps(NextFrame(), 10, &n));
  }
  EXPECT_FALSE(refused);
  EXPECT_EQ(n, 1) << "a refused routine does not run its first step";
  obj->SetActive(true);
  e.Step(0.01);
  // Activating the object again does not revive the routine that deactivation ended.
  EXPECT_EQ(n, 1);

  // Disabling only the component keeps its routines (as the engine the app was made for).
  RoutineHandle h2 = host->StartRoutine(Steps(NextFrame(), 10, &n));
  host->setEnabled(false);
  e.Step(0.01);
  // One step from before, one at the start of h2, and one in the frame with the component
  // disabled.
  EXPECT_EQ(n, 3);
  host->setEnabled(true);

  e.Destroy(obj);
  EXPECT_TRUE(h2.running()) << "destroy waits for the end of the frame";
  e.Step(0.01);
  EXPECT_FALSE(h2.running());
}

TEST_F(Routines, ManyRoutinesAndPrunedBookkeeping) {
  int n = 0;
  for (int i = 0; i < 1000; ++i) host->StartRoutine(Steps(NextFrame(), 1, &n));
  EXPECT_EQ(n, 1000);
  e.Step(0.01);
  for (int i = 0; i < 1000; ++i) host->StartRoutine(Steps(NextFrame(), 2, &n));
  e.Step(0.01);
  // The first thousand add 1000 at their start and only finish in the next frame. The second
  // thousand add 1000 at their start and 1000 in the frame after: 3000.
  EXPECT_EQ(n, 3000);
}

TEST_F(Routines, AnExceptionEndsOnlyThatRoutineWithALogLine) {
  auto thrower = []() -> Routine {
    // The wait moves the throw into the engine's Step, so it is the frame loop that has to contain
    // it, not the StartRoutine call.
    co_await NextFrame();
    throw std::runtime_error("broken step");
  };
  std::vector<std::string> errors;
  RoutineHandle h, other;
  int n = 0;
  {
    sstest::LogCapture log;
    h = host->StartRoutine(thrower());
    other = host->StartRoutine(Steps(NextFrame(), 5, &n));
    e.Step(0.01);
    errors = log.messages(LogType::Error);
  }
  EXPECT_FALSE(h.running());
  EXPECT_TRUE(other.running());
  EXPECT_EQ(n, 2);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("broken step"), std::string::npos);
}
