/*
 * Gives animator tests an empty scene, a fixed clock and two recorders. A test builds a
 * controller, passes it to MakeAnimator and advances frames with Step; state hooks write to the
 * fixture's journal, while animation events land in a Receiver on the animated object. Since the
 * clock is fixed in SetUp, expected times can be counted in steps.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "tests/support/EngineTest.h"

namespace animtest {

using namespace engine;

using Journal = std::shared_ptr<std::vector<std::string>>;

// Writes "enter <state>[ label]" / "exit <state>[ label]" into a shared journal.
struct JournalHook : StateMachineBehaviour {
  // Shared, so hooks of several animators can write to the one list the test reads.
  Journal journal;
  std::string label;
  JournalHook(Journal j, std::string l = {}) : journal(std::move(j)), label(std::move(l)) {}
  void OnStateEnter(Animator&, const AnimatorStateInfo& s) override { journal->push_back(line("enter", s)); }
  void OnStateExit(Animator&, const AnimatorStateInfo& s) override { journal->push_back(line("exit", s)); }
  std::string line(const char* what, const AnimatorStateInfo& s) const {
    return std::string(what) + " " + s.name + (label.empty() ? "" : " " + label);
  }
};

// Takes animation events.
struct Receiver : Component {
  std::vector<std::string> calls;
  bool OnMessage(const std::string& method, const std::string& arg) override {
    // Turned away before recording, so this name leaves no entry.
    if (method == "Ignored") return false;
    calls.push_back(arg.empty() ? method : method + "(" + arg + ")");
    return true;
  }
};

class AnimTest : public sstest::EngineTest {
 public:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    Engine::Get().RegisterScene("Stage", [](Scene&) {});
    Engine::Get().LoadSceneNow("Stage");
    // 8 frames per second: every step is exactly 0.125 s, so clip times stay exact.
    Engine::Get().SetClock(MakeFixedClock(8));
    Time::setTimeScale(1);
  }
  void TearDown() override {
    // The time scale is global: a test that left it at 0 would freeze the next one.
    Time::setTimeScale(1);
    sstest::EngineTest::TearDown();
  }
  static void Step(int n = 1) {
    for (int i = 0; i < n; ++i) Engine::Get().Step();
  }
  Animator* MakeAnimator(std::shared_ptr<AnimatorController> c, const std::string& name = "animated") {
    SceneObject* o = Engine::Get().CreateObject(name);
    return o->AddComponent<Animator>(std::move(c));
  }
  Journal journal = std::make_shared<std::vector<std::string>>();
};

// Inline because several sources include this header. A clip without curves just takes up time:
// 0.25 s lasts two steps.
inline std::shared_ptr<AnimationClip> Clip(const std::string& name, float length) {
  auto c = std::make_shared<AnimationClip>(name);
  c->Length(length);
  return c;
}

}  // namespace animtest
