/*
 * Pins down when component callbacks run and in which order. Recorder components write entries
 * such as "root:Awake" into the shared Calls() list, and the tests empty it with take() after each
 * step and compare it whole. Awake and OnEnable run as soon as a build is over, Start waits for
 * the next frame, and destruction waits for the end of one. Because the lists are exact, a fixed
 * step in the wrong place would break them, so some tests first make the fixed step very long.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "tests/support/EngineTest.h"

using namespace engine;
using coretest::Calls;
using coretest::Recorder;
using Strings = std::vector<std::string>;

namespace {
class Lifecycle : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    Calls().clear();
  }
  Strings take() {
    Strings s = std::move(Calls());
    // A moved-from vector has no promised content, so it is cleared before new entries go in.
    Calls().clear();
    return s;
  }
  Engine& e = Engine::Get();
};

// Records the state of a sibling while it is being built.
class SeesSibling : public Component {
 public:
  // Finds the Recorder only if Awake waits until the whole template is built, because the Recorder
  // is added after this component.
  void Awake() override { sawRecorder = GetComponent<Recorder>() != nullptr; }
  bool sawRecorder = false;
};
}  // namespace

TEST_F(Lifecycle, OrderOfASmallTree) {
  e.RegisterScene("S", [this](Scene&) {
    SceneObject* root = e.CreateObject("root");
    root->AddComponent<Recorder>();
    SceneObject* child = e.CreateObject("child", root);
    child->AddComponent<Recorder>();
    SceneObject* off = e.CreateObject("off", root);
    off->AddComponent<Recorder>();
    // Switched off while still being built, so it gets neither Awake nor OnEnable when the scene
    // is ready.
    off->SetActive(false);
    EXPECT_TRUE(Calls().empty());  // nothing runs until the build is over
  });
  e.LoadSceneNow("S");
  // Each object gets Awake and OnEnable as a pair before its child gets its own.
  EXPECT_EQ(take(), (Strings{"root:Awake", "root:OnEnable", "child:Awake", "child:OnEnable"}));

  // 1/30 s frame at 0.02 s fixed step: one fixed step in the first frame.
  e.Step(1.0 / 30);
  // In a frame the grouping is by phase instead: both objects finish Start before either gets
  // FixedUpdate, and so on.
  EXPECT_EQ(take(), (Strings{"root:Start", "child:Start", "root:FixedUpdate", "child:FixedUpdate", "root:Update",
                             "child:Update", "root:LateUpdate", "child:LateUpdate"}));
  Time::setFixedDeltaTime(100);  // no more fixed steps in this test

  SceneObject* root = e.FindObject("root");
  root->SetActive(false);
  // Switching off the root disables the active child too. The child named off hears nothing, as it
  // has never been enabled.
  EXPECT_EQ(take(), (Strings{"root:OnDisable", "child:OnDisable"}));
  e.Step(1.0 / 30);
  EXPECT_TRUE(take().empty());
  root->SetActive(true);
  // Coming back gives OnEnable only; Awake and Start are not repeated.
  EXPECT_EQ(take(), (Strings{"root:OnEnable", "child:OnEnable"}));

  // The inactive child wakes the first time it is activated; Start waits for the frame.
  root->transform().Find("off")->object().SetActive(true);
  EXPECT_EQ(take(), (Strings{"off:Awake", "off:OnEnable"}));
  e.Step(0.01);
  EXPECT_EQ(take(), (Strings{"off:Start", "root:Update", "child:Update", "off:Update", "root:LateUpdate",
                             "child:LateUpdate", "off:LateUpdate"}));

  // Destroy only marks the tree. The objects still get a full Update and LateUpdate, then
  // OnDisable for the whole tree, and only then OnDestroy.
  e.Destroy(root);
  EXPECT_TRUE(take().empty());
  e.Step(0.01);
  EXPECT_EQ(take(), (Strings{"root:Update", "child:Update", "off:Update", "root:LateUpdate", "child:LateUpdate",
                             "off:LateUpdate", "root:OnDisable", "child:OnDisable", "off:OnDisable", "root:OnDestroy",
                             "child:OnDestroy", "off:OnDestroy"}));
  EXPECT_EQ(e.FindObject("root"), nullptr);
}

TEST_F(Lifecycle, DisabledComponentAndAddComponentOutsideABuild) {
  Time::setFixedDeltaTime(100);
  SceneObject* o = e.CreateObject("o");
  auto* r = o->AddComponent<Recorder>();
  // Outside a build there is nothing to wait for, so both callbacks have run before AddComponent
  // returns.
  EXPECT_EQ(take(), (Strings{"o:Awake", "o:OnEnable"}));
  r->setEnabled(false);
  EXPECT_EQ(take(), (Strings{"o:OnDisable"}));
  e.Step(0.01);
  EXPECT_TRUE(take().empty());  // no Start, no Update while disabled
  r->setEnabled(true);
  e.Step(0.01);
  // OnEnable comes at once from setEnabled; the Start missed while disabled is made up in the next
  // frame, ahead of Update.
  EXPECT_EQ(take(), (Strings{"o:OnEnable", "o:Start", "o:Update", "o:LateUpdate"}));
  EXPECT_TRUE(r->started());
}

TEST_F(Lifecycle, DestroyTakesEffectAtEndOfFrame) {
  // Destroys its victim in Update and looks again in LateUpdate of the same frame, when the victim
  // must still be alive and found by type.
  struct Killer : Component {
    Ref<SceneObject> victim;
    bool seenDuringLate = false;
    size_t foundDuringLate = 0;
    void Update() override {
      if (victim) Engine::Get().Destroy(victim.get());
    }
    void LateUpdate() override {
      seenDuringLate = static_cast<bool>(victim);
      foundDuringLate = Engine::Get().FindObjectsOfType<Recorder>().size();
    }
  };
  SceneObject* v = e.CreateObject("v");
  v->AddComponent<Recorder>();
  Ref<SceneObject> ref(v);
  Ref<Component> comp(v->GetComponent<Recorder>());
  auto* k = e.CreateObject("k")->AddComponent<Killer>();
  k->victim = v;
  take();
  e.Step(0.01);
  EXPECT_TRUE(k->seenDuringLate);
  EXPECT_EQ(k->foundDuringLate, 1u);
  EXPECT_FALSE(ref);
  // A Ref to a component goes empty together with the object that carried it.
  EXPECT_FALSE(comp);
  EXPECT_TRUE(comp.expired());
  Strings calls = take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "v:OnDestroy"), 1);
  EXPECT_EQ(calls.back(), "v:OnDestroy");

  // A child taken out of a destroyed parent before the end of the frame survives.
  SceneObject* parent = e.CreateObject("parent");
  SceneObject* kept = e.CreateObject("kept", parent);
  e.Destroy(parent);
  // Which children go with a parent is settled at the end of the frame, not when Destroy is
  // called, so leaving before then is enough.
  kept->transform().SetParent(nullptr);
  e.Step(0.01);
  EXPECT_EQ(e.FindObject("kept"), kept);
  EXPECT_EQ(e.FindObject("parent"), nullptr);
  EXPECT_FALSE(kept->destroyPending());

  // Destroying a component alone keeps its object.
  SceneObject* w = e.CreateObject("w");
  auto* r = w->AddComponent<Recorder>();
  e.Destroy(r);
  e.Destroy(r);  // twice is once
  // The component can still be found until the frame ends, even after two requests.
  EXPECT_EQ(w->GetComponent<Recorder>(), r);
  e.Step(0.01);
  EXPECT_EQ(w->GetComponent<Recorder>(), nullptr);
  EXPECT_NE(e.FindObject("w"), nullptr);
}

TEST_F(Lifecycle, InstantiateDefersAwakeToTheEndOfTheBuild) {
  Template t{"Asset", [](SceneObject& root) {
               auto* s = root.AddComponent<SeesSibling>();
               root.AddComponent<Recorder>();
               // Awake has not run inside the builder, although the component is already attached.
               EXPECT_FALSE(s->awoken());
               Engine::Get().CreateObject("part", &root)->AddComponent<Recorder>();
             }};
  e.RegisterTemplate(t);
  SceneObject* parent = e.CreateObject("parent");
  // The parent sits away from the origin to tell world from local: read as local, (5, 6, 0) would
  // end up at (6, 7, 0).
  parent->transform().setPosition({1, 1, 0});
  SceneObject* a = e.Instantiate(*e.FindTemplate("Asset"), Vec3{5, 6, 0}, Quat::identity(), parent);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name(), "Asset");
  EXPECT_EQ(a->parent(), parent);
  EXPECT_TRUE(a->GetComponent<SeesSibling>()->sawRecorder);
  EXPECT_EQ(a->transform().position(), (Vec3{5, 6, 0}));
  EXPECT_EQ(take(), (Strings{"Asset:Awake", "Asset:OnEnable", "part:Awake", "part:OnEnable"}));
  e.Step(0.01);
  EXPECT_EQ(take().front(), "Asset:Start");
}
