// Frame overhead of the engine core: 1,000 objects with 3 components each and 10,000 live
// routines, one Engine::Step per iteration (time per iteration = time per frame).
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {
class Turn : public Component {
 public:
  // Scaled by the frame time, so the turn adds up to 30 a second at any frame rate.
  void Update() override { transform().Rotate({0, 0, 30 * Time::deltaTime()}); }
};

class Follow : public Component {
 public:
  void LateUpdate() override {
    Vec3 p = transform().localPosition();
    transform().setLocalPosition({p.x, p.y + 0.001f, p.z});
  }
};

enum class Load { NextFrame, Seconds, Mixed };

// Keeps a fixed number of routines alive: each one loops forever, so the load is the same in every
// measured frame.
class Worker : public Component {
 public:
  Worker(int routines, Load load) : routines_(routines), load_(load) {}
  void Start() override {
    for (int i = 0; i < routines_; ++i) {
      // Mixed alternates by index: with 10 routines, the 5 even ones wake every frame and the 5
      // odd ones wait on time.
      Load l = load_ == Load::Mixed ? (i % 2 ? Load::Seconds : Load::NextFrame) : load_;
      // The waits grow with the index, so the timers of one object drift apart instead of all
      // waking together: index 1 waits 0.51 s, index 9 waits 0.59 s.
      StartRoutine(l == Load::NextFrame ? EveryFrame() : Timer(0.5 + 0.01 * i));
    }
  }
  long ticks = 0;

 private:
  Routine EveryFrame() {
    for (;;) {
      ++ticks;
      co_await NextFrame();
    }
  }
  Routine Timer(double s) {
    for (;;) {
      ++ticks;
      co_await WaitForSeconds(s);
    }
  }
  int routines_;
  Load load_;
};

// Leaves the engine ready to measure: the scene is loaded and its first step is done, so starting
// the routines is not part of the timing.
void build(int objects, int routinesPerObject, Load load) {
  Engine& e = Engine::Get();
  e.Reset();
  e.RegisterScene("Bench", [=](Scene&) {
    for (int i = 0; i < objects; ++i) {
      std::string name = std::to_string(i);  // ("o" + to_string trips a GCC 12 false warning)
      SceneObject* o = Engine::Get().CreateObject(name);
      // Rows of 40: object 85 lands at x 5, y 2.
      o->transform().setPosition({static_cast<float>(i % 40), static_cast<float>(i / 40), 0});
      o->AddComponent<Turn>();
      o->AddComponent<Follow>();
      o->AddComponent<Worker>(routinesPerObject, load);
    }
  });
  e.LoadSceneNow("Bench");
  // A fixed clock makes timer wake-ups depend on the number of steps, not on how fast the machine
  // runs them.
  e.SetClock(MakeFixedClock(60));
  e.Step();  // Start runs and the routines begin
}

void BM_Frame(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const int routines = static_cast<int>(state.range(1));
  const Load load = static_cast<Load>(state.range(2));
  // The division drops any remainder, so routines should be a multiple of objects, as in 10000 /
  // 1000 = 10 each. The test for zero objects avoids dividing by zero.
  build(objects, objects ? routines / objects : 0, load);
  for (auto _ : state) Engine::Get().Step();
  state.counters["components"] = objects * 3;
  state.counters["routines"] = routines;
  Engine::Get().Reset();
}
}  // namespace

// Args: objects, live routines, wait kind (0 every frame, 1 seconds, 2 half and half).
BENCHMARK(BM_Frame)->Args({0, 0, 0})->Unit(benchmark::kMicrosecond);
// Objects without routines: the gap between this case and the ones below is what the routines
// cost.
BENCHMARK(BM_Frame)->Args({1000, 0, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Args({1000, 10000, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Args({1000, 10000, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Args({1000, 10000, 2})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
