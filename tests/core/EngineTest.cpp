/*
 * Exercises the engine's core: events, cached singletons, object lookup, scene loading, messages
 * by object name and the phases of a frame. The fixture tests build objects through the shared
 * Engine, run frames with Step and compare what happened, often including the order. Destroying
 * and scene loading finish at the end of a frame, so such tests look once before Step and once
 * after. Lifecycle calls gather in the shared Calls() list, which has to be emptied before a test
 * reads it.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Singleton.h"
#include "engine/core/Time.h"
#include "tests/support/EngineTest.h"
#include "tests/support/LogCapture.h"

using namespace engine;
using coretest::Calls;
using Strings = std::vector<std::string>;

namespace {
class EngineTest : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    // Cleared after the base set-up, so neither an earlier test nor the set-up itself leaves
    // entries in the list.
    Calls().clear();
  }
  Engine& e = Engine::Get();
};

class Manager : public Singleton<Manager> {
 public:
  int id = 0;
};

class Tag : public Component {
 public:
  explicit Tag(int v = 0) : value(v) {}
  int value;
};

class Receiver : public Component {
 public:
  std::string got;
  // Takes one method name and refuses the others. The result travels back through SendMessage, and
  // got stays as it was on a refusal.
  bool OnMessage(const std::string& method, const std::string& arg) override {
    if (method != "VideoRecorderCallback") return false;
    got = arg;
    return true;
  }
};
}  // namespace

TEST(EventTest, HandlersRemovingThemselvesOrOthersDuringARaise) {
  Event<int> ev;
  Strings calls;
  EventId a = 0, b = 0, c = 0;
  // The handler captures a by reference because the id exists only after Add has returned; a copy
  // would still hold 0.
  a = ev.Add([&](int v) {
    calls.push_back(std::string("a") + std::to_string(v));
    ev.Remove(a);  // itself
  });
  b = ev.Add([&](int v) {
    calls.push_back(std::string("b") + std::to_string(v));
    ev.Remove(c);  // a later one: not called in this raise
    ev.Add([&](int w) { calls.push_back(std::string("late") + std::to_string(w)); });
  });
  c = ev.Add([&](int v) { calls.push_back(std::string("c") + std::to_string(v)); });
  ev.Raise(1);
  // Handler a ran and removed itself, b removed c before its turn, and the handler b added had to
  // wait: neither c1 nor late1 appears.
  EXPECT_EQ(calls, (Strings{"a1", "b1"}));
  calls.clear();
  // With a and c already gone, this leaves only the late handler, so raising 2 through the call
  // operator gives late2 alone.
  ev.Remove(b);
  ev(2);
  EXPECT_EQ(calls, (Strings{"late2"}));
  ev.Clear();
  EXPECT_TRUE(ev.empty());
}

TEST_F(EngineTest, SingletonIsCachedAndLookedUpAgainAfterDestroy) {
  // A lookup that finds nothing must not be remembered, or m1 would stay unseen below.
  EXPECT_EQ(Manager::instance(), nullptr);
  auto* m1 = e.CreateObject("m1")->AddComponent<Manager>();
  m1->id = 1;
  EXPECT_EQ(Manager::instance(), m1);
  auto* m2 = e.CreateObject("m2")->AddComponent<Manager>();
  m2->id = 2;
  m1->object().SetActive(false);
  EXPECT_EQ(Manager::instance(), m1) << "the cached instance survives deactivation";
  e.Destroy(&m1->object());
  EXPECT_EQ(Manager::instance(), m1) << "still there until the end of the frame";
  e.Step(0.01);
  // m1 went at the end of that frame, so the cache is void and the new lookup finds m2.
  EXPECT_EQ(Manager::instance(), m2);
  EXPECT_TRUE(Manager::exists());
}

TEST_F(EngineTest, FindObjectsOfTypeInCreationOrder) {
  SceneObject* a = e.CreateObject("a");
  SceneObject* b = e.CreateObject("b");
  b->AddComponent<Tag>(1);
  a->AddComponent<Tag>(2);
  e.CreateObject("c", b)->AddComponent<Tag>(3);
  // Moving a behind its siblings must not change the result: the order is that in which the Tags
  // were added, 1 on b before 2 on a, although a is the older object.
  a->transform().SetAsLastSibling();
  SceneObject* off = e.CreateObject("off");
  off->AddComponent<Tag>(4);
  off->SetActive(false);
  std::vector<int> got;
  for (Tag* t : e.FindObjectsOfType<Tag>()) got.push_back(t->value);
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(e.FindObjectsOfType<Tag>(true).size(), 4u);
  // Both searches begin at the object itself, so b answers with its own 1 and c with its own 3,
  // not with each other's.
  EXPECT_EQ(b->GetComponentInChildren<Tag>()->value, 1);
  EXPECT_EQ(e.FindObject("c")->GetComponentInParent<Tag>()->value, 3);
  EXPECT_EQ(e.FindObject("b/c"), e.FindObject("c"));
  EXPECT_EQ(e.FindObject("off"), nullptr);
}

TEST_F(EngineTest, LoadSceneAtEndOfFrameKeepsSurvivors) {
  e.RegisterScene("One", [this](Scene&) { e.CreateObject("one")->AddComponent<coretest::Recorder>(); });
  e.RegisterScene("Two", [this](Scene&) { e.CreateObject("two")->AddComponent<coretest::Recorder>(); });
  EXPECT_EQ(e.sceneNames(), (Strings{"One", "Two"}));
  e.LoadSceneNow("One");
  SceneObject* keep = e.CreateObject("keep");
  e.CreateObject("keepChild", keep)->AddComponent<Tag>(7);
  keep->DontDestroyOnLoad();
  Ref<SceneObject> one(e.FindObject("one"));
  e.Step(0.01);
  Calls().clear();
  e.LoadScene("Two");
  // LoadScene only notes the request; the old scene lives until the frame is over.
  EXPECT_TRUE(one);
  e.Step(0.01);
  EXPECT_FALSE(one);
  EXPECT_EQ(e.activeScene().name(), "Two");
  ASSERT_NE(e.FindObject("two"), nullptr);
  ASSERT_NE(e.FindObject("keepChild"), nullptr);
  EXPECT_EQ(e.FindObjectsOfType<Tag>().size(), 1u);
  Strings calls = Calls();
  // Only the end of the frame matters here. There are at least six entries to cut from: Update,
  // LateUpdate, OnDisable and OnDestroy of one, then Awake and OnEnable of two.
  Strings tail(calls.end() - 5, calls.end());
  EXPECT_EQ(tail, (Strings{"one:LateUpdate", "one:OnDisable", "one:OnDestroy", "two:Awake", "two:OnEnable"}));

  // An immediate load asked for inside a frame waits for its end.
  struct Loader : Component {
    void Update() override { Engine::Get().LoadSceneNow("One"); }
  };
  e.FindObject("two")->AddComponent<Loader>();
  e.Step(0.01);
  EXPECT_EQ(e.activeScene().name(), "One");

  {
    sstest::QuietLog quiet;
    e.LoadScene("Missing");
  }
  e.Step(0.01);
  // An unknown scene name leaves the current scene loaded.
  EXPECT_EQ(e.activeScene().name(), "One");
}

TEST_F(EngineTest, SendMessageByObjectName) {
  auto* r = e.CreateObject("AndroidUtils")->AddComponent<Receiver>();
  EXPECT_TRUE(e.SendMessage("AndroidUtils", "VideoRecorderCallback", "done"));
  EXPECT_EQ(r->got, "done");
  sstest::QuietLog quiet;
  // False covers two cases: an object whose component refuses the method, and no object of that
  // name.
  EXPECT_FALSE(e.SendMessage("AndroidUtils", "Other", "x"));
  EXPECT_FALSE(e.SendMessage("Nobody", "VideoRecorderCallback", "x"));
}

TEST_F(EngineTest, SystemsRunInTheirPhaseAndTimeAdvances) {
  // The systems are added in another order than their phases, so the expected list can only come
  // from the phases.
  Strings order;
  int ids[] = {e.AddSystem(SystemPhase::EndOfFrame, [&] { order.push_back("eof"); }),
               e.AddSystem(SystemPhase::Animate, [&] { order.push_back("animate"); }),
               e.AddSystem(SystemPhase::Render, [&] { order.push_back("render"); }),
               e.AddSystem(SystemPhase::Input, [&] { order.push_back("input"); })};
  EXPECT_TRUE(e.HasSystem(SystemPhase::Render));
  e.SetClock(MakeFixedClock(30));
  e.Step();
  e.Step();
  EXPECT_EQ(order, (Strings{"input", "animate", "render", "eof", "input", "animate", "render", "eof"}));
  EXPECT_EQ(Time::frameCount(), 2);
  EXPECT_NEAR(Time::time(), 2.0 / 30, 1e-6);
  EXPECT_NEAR(Time::realtimeSinceStartup(), 2.0 / 30, 1e-9);
  for (int id : ids) e.RemoveSystem(id);
  EXPECT_FALSE(e.HasSystem(SystemPhase::Render));
  e.Step();
  EXPECT_EQ(order.size(), 8u);
}
