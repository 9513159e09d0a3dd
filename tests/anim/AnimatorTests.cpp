/*
 * Runs animators frame by frame and compares the current state, the hook journal, received events
 * and animated properties with expected values. Most tests build a controller in code, attach it
 * with MakeAnimator and alternate parameter writes with Step; the curve test at the end evaluates
 * curves directly. The expected numbers depend on the order inside a step: transitions are checked
 * against the time reached so far, then the clip of the resulting state advances. A clip's last
 * pose is therefore visible for one frame before an exit-time transition leaves it.
 */
#include <algorithm>
#include <optional>

#include "engine/anim/AnimProperties.h"
#include "tests/anim/AnimTestSupport.h"

namespace animtest {
namespace {

// Both transitions wait on the same trigger, so one left set after the first move would send the
// state back to Idle on a later step.
TEST_F(AnimTest, TriggerFiresOnceThenResets) {
  auto c = std::make_shared<AnimatorController>("toggle");
  c->AddTrigger("Go");
  c->AddState("Idle").AddTransition("Open").When("Go");
  c->AddState("Open").AddTransition("Idle").When("Go");
  Animator* a = MakeAnimator(c);
  EXPECT_EQ(a->currentStateName(), "Idle") << "the default state before the first update";
  Step();
  EXPECT_EQ(a->currentStateName(), "Idle");

  a->SetTrigger("Go");
  EXPECT_TRUE(a->IsTriggerSet("Go"));
  Step();
  EXPECT_EQ(a->currentStateName(), "Open");
  EXPECT_FALSE(a->IsTriggerSet("Go")) << "the transition consumed the trigger";
  Step(3);
  EXPECT_EQ(a->currentStateName(), "Open") << "a consumed trigger does not fire the way back";
}

// Closed -In-> Opening -(end)-> Open -Out-> Closing -(end)-> Closed
std::shared_ptr<AnimatorController> PanelController(const Journal& j) {
  // The two clips last 0.25 s, so their states show for two steps: the entering step plays to
  // 0.125 s, the second to 0.25 s, and the third finds the end reached and moves on.
  auto c = std::make_shared<AnimatorController>("panel");
  c->AddTrigger("In").AddTrigger("Out");
  c->AddState("Closed").AddBehaviour<JournalHook>(j).AddTransition("Opening").When("In");
  c->AddState("Opening", Clip("open", 0.25f)).AddBehaviour<JournalHook>(j).AddTransition("Open").ExitTime(1);
  c->AddState("Open").AddBehaviour<JournalHook>(j).AddTransition("Closing").When("Out");
  c->AddState("Closing", Clip("close", 0.25f)).AddBehaviour<JournalHook>(j).AddTransition("Closed").ExitTime(1);
  return c;
}

// Out is set long before a state can use it. After In, steps 1 and 2 show Opening, step 3 Open,
// steps 4 and 5 Closing and step 6 Closed; the other six change nothing because both triggers are
// spent.
TEST_F(AnimTest, PendingTriggerWaitsForATransitionThatUsesIt) {
  Animator* a = MakeAnimator(PanelController(journal));
  Step();
  a->SetTrigger("Out");  // nothing in Closed uses it
  Step(3);
  EXPECT_EQ(a->currentStateName(), "Closed");
  EXPECT_TRUE(a->IsTriggerSet("Out"));

  a->SetTrigger("In");
  std::vector<std::string> visited;
  for (int i = 0; i < 12; ++i) {
    Step();
    // Records changes only, so a state that lasts two steps appears once.
    if (visited.empty() || visited.back() != a->currentStateName()) visited.push_back(a->currentStateName());
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"Opening", "Open", "Closing", "Closed"}))
      << "the pending Out closes the panel as soon as it is open";
  EXPECT_FALSE(a->IsTriggerSet("Out"));
}

// With Out still pending, the round trip to Closed would take six steps. Being in Open after
// twelve proves that the reset worked.
TEST_F(AnimTest, ResetTriggerClearsAPendingTrigger) {
  Animator* a = MakeAnimator(PanelController(journal));
  Step();
  a->SetTrigger("Out");
  a->ResetTrigger("Out");  // what a tooltip does before it fires In
  a->SetTrigger("In");
  Step(12);
  EXPECT_EQ(a->currentStateName(), "Open");
  EXPECT_FALSE(a->IsTriggerSet("Out"));
}

// Step 4 checks the exit at 0.375 s and then plays to 0.5 s, so Out shows its end pose for a
// frame. Step 5 is the first to find the end reached.
TEST_F(AnimTest, ExitTimeTransitionWaitsForTheEndOfTheClip) {
  auto clip = Clip("slide", 0.5f);
  clip->Curve("", "localPosition.x", {{0, 0}, {0.5f, 1}});
  auto c = std::make_shared<AnimatorController>("exit");
  c->AddState("Out", clip).AddTransition("Done").ExitTime(1);
  c->AddState("Done");
  Animator* a = MakeAnimator(c);
  Step(4);  // 0.5 s: at the end, the last pose is shown
  EXPECT_EQ(a->currentStateName(), "Out");
  EXPECT_FLOAT_EQ(a->normalizedTime(), 1.0f);
  EXPECT_FLOAT_EQ(a->transform().localPosition().x, 1.0f);
  Step();
  EXPECT_EQ(a->currentStateName(), "Done");
}

TEST_F(AnimTest, ExitTimeWithConditions) {
  // Plain clip: once past the exit time, the transition goes as soon as the bool allows.
  auto c = std::make_shared<AnimatorController>("exit-cond");
  c->AddBool("go");
  c->AddState("A", Clip("a", 1)).AddTransition("B").ExitTime(0.5f).When("go");
  c->AddState("B");
  Animator* a = MakeAnimator(c);
  // Time is now 0.75 s, past the exit point at 0.5, with the bool still false.
  Step(6);
  EXPECT_EQ(a->currentStateName(), "A");
  a->SetBool("go", true);
  Step();
  EXPECT_EQ(a->currentStateName(), "B");

  // Looping clip: the exit point is met once per pass, so a late bool waits for the next pass.
  auto loop = Clip("l", 1);
  loop->Loop();
  auto d = std::make_shared<AnimatorController>("exit-loop");
  d->AddBool("go");
  d->AddState("A", loop).AddTransition("B").ExitTime(0.5f).When("go");
  d->AddState("B");
  Animator* b = MakeAnimator(d, "looping");
  Step(7);  // the exit point 0.5 passed while the bool was false
  b->SetBool("go", true);
  Step(5);  // checks at 0.875 .. 1.375: the next exit point (1.5) not reached
  EXPECT_EQ(b->currentStateName(), "A");
  // The first of these steps checks at 1.5 and takes the transition; B has no way out, so the
  // second changes nothing.
  Step(2);
  EXPECT_EQ(b->currentStateName(), "B");
}

// Two hooks on one state show that exits run in the order of adding, not in reverse, and that the
// old state's exits come before the new state's enter.
TEST_F(AnimTest, HooksAreCalledInOrderOnEnterAndExit) {
  auto c = std::make_shared<AnimatorController>("hooks");
  c->AddTrigger("Go");
  c->AddState("Idle")
      .AddBehaviour<JournalHook>(journal, "a")
      .AddBehaviour<JournalHook>(journal, "b")
      .AddTransition("Open")
      .When("Go");
  c->AddState("Open", Clip("open", 0.25f)).AddBehaviour<JournalHook>(journal).AddTransition("Done").ExitTime(1);
  c->AddState("Done").AddBehaviour<JournalHook>(journal);
  Animator* a = MakeAnimator(c);
  Step();
  EXPECT_EQ(*journal, (std::vector<std::string>{"enter Idle a", "enter Idle b"})) << "default state entered at start";
  a->SetTrigger("Go");
  Step();
  Step(2);  // Open's clip ends at 0.25 s, the exit-time transition goes on the next step
  EXPECT_EQ(*journal, (std::vector<std::string>{"enter Idle a", "enter Idle b", "exit Idle a", "exit Idle b",
                                                "enter Open", "exit Open", "enter Done"}));
}

// A blend makes the states overlap: B is entered and reported as current at once, while A's exit
// waits for the 0.25 s to pass, here two steps after the entry.
TEST_F(AnimTest, TransitionWithDurationEntersFirstAndExitsLater) {
  auto c = std::make_shared<AnimatorController>("fade");
  c->AddTrigger("Go");
  c->AddState("A").AddBehaviour<JournalHook>(journal).AddTransition("B").When("Go").Duration(0.25f);
  c->AddState("B").AddBehaviour<JournalHook>(journal);
  Animator* a = MakeAnimator(c);
  Step();
  a->SetTrigger("Go");
  Step();
  EXPECT_EQ(*journal, (std::vector<std::string>{"enter A", "enter B"}));
  EXPECT_EQ(a->currentStateName(), "B");
  Step(2);
  EXPECT_EQ(*journal, (std::vector<std::string>{"enter A", "enter B", "exit A"}));
}

struct Counter : StateMachineBehaviour {
  int enters = 0;
  void OnStateEnter(Animator&, const AnimatorStateInfo&) override { ++enters; }
};

// Both animators share one controller but get separate hook objects, so a behaviour's fields hold
// state per animator. A shared Counter would show 2 enters instead of 1.
TEST_F(AnimTest, HooksGetTheirOwnInstancePerAnimator) {
  auto c = std::make_shared<AnimatorController>("shared");
  c->AddState("Idle").AddBehaviour<Counter>();
  Animator* a = MakeAnimator(c, "one");
  Animator* b = MakeAnimator(c, "two");
  Step();
  ASSERT_NE(a->GetBehaviour<Counter>(), b->GetBehaviour<Counter>());
  EXPECT_EQ(a->GetBehaviour<Counter>()->enters, 1);
  EXPECT_EQ(b->GetBehaviour<Counter>()->enters, 1);
}

TEST_F(AnimTest, AnimationEventsCallTheMethod) {
  auto clip = Clip("pulse", 1);
  clip->Loop().Event(0, "PlayIntro").Event(0.5f, "Explode", "big").Event(0.75f, "Ignored");
  auto c = std::make_shared<AnimatorController>("events");
  c->AddState("Pulse", clip);
  Animator* a = MakeAnimator(c);
  auto* r = a->object().AddComponent<Receiver>();
  auto* r2 = a->object().AddComponent<Receiver>();
  Step();
  EXPECT_EQ(r->calls, std::vector<std::string>{"PlayIntro"}) << "an event at time 0 fires on entry";
  Step(3);  // 0.5 s
  EXPECT_EQ(r->calls, (std::vector<std::string>{"PlayIntro", "Explode(big)"}));
  Step(4);  // 1.0 s: the next pass starts
  EXPECT_EQ(r->calls, (std::vector<std::string>{"PlayIntro", "Explode(big)", "PlayIntro"}));
  Step(4);
  EXPECT_EQ(r->calls.size(), 4u);
  EXPECT_EQ(r2->calls, r->calls) << "every component of the animated object is asked";
}

// The event sits exactly on the end of the clip. It has to fire when step 4 reaches 0.5 s and stay
// silent in the six steps after that.
TEST_F(AnimTest, EventsOfAPlainClipFireOnce) {
  auto clip = Clip("once", 0.5f);
  clip->Event(0.5f, "shiftHeartsForward");
  auto c = std::make_shared<AnimatorController>("once");
  c->AddState("Go", clip);
  Animator* a = MakeAnimator(c);
  auto* r = a->object().AddComponent<Receiver>();
  Step(10);
  EXPECT_EQ(r->calls, std::vector<std::string>{"shiftHeartsForward"});
}

// x grows by 10 per second, so the position reads as clip time: 2.5 means 0.25 s, or two steps.
std::shared_ptr<AnimatorController> SlideController() {
  auto clip = Clip("slide", 1);
  clip->Curve("", "localPosition.x", {{0, 0}, {1, 10}}).Event(0.5f, "Half");
  auto c = std::make_shared<AnimatorController>("slide");
  c->AddState("Slide", clip);
  return c;
}

// The freeze begins at 0.25 s, before the event at 0.5 s, so a call would reveal hidden progress.
// One step after the scale returns gives 0.375 s and x = 3.75: frozen steps are not made up for.
TEST_F(AnimTest, TimeScaleZeroFreezesClips) {
  Animator* a = MakeAnimator(SlideController());
  auto* r = a->object().AddComponent<Receiver>();
  Step(2);
  EXPECT_FLOAT_EQ(a->transform().localPosition().x, 2.5f);
  Time::setTimeScale(0);
  Step(8);
  EXPECT_FLOAT_EQ(a->transform().localPosition().x, 2.5f);
  EXPECT_FLOAT_EQ(a->normalizedTime(), 0.25f);
  EXPECT_TRUE(r->calls.empty()) << "no event passes while frozen";
  Time::setTimeScale(1);
  Step();
  EXPECT_FLOAT_EQ(a->transform().localPosition().x, 3.75f);
}

TEST_F(AnimTest, SpeedZeroFreezesAndUnscaledModeIgnoresTimeScale) {
  Animator* a = MakeAnimator(SlideController(), "button");
  Animator* u = MakeAnimator(SlideController(), "menu");
  u->setUpdateMode(AnimatorUpdateMode::Unscaled);
  a->setSpeed(0);
  Step(2);
  EXPECT_FLOAT_EQ(a->transform().localPosition().x, 0.0f);
  a->setSpeed(1);
  Step(2);
  EXPECT_FLOAT_EQ(a->transform().localPosition().x, 2.5f);
  Time::setTimeScale(0);
  Step(2);
  EXPECT_FLOAT_EQ(a->transform().localPosition().x, 2.5f);
  EXPECT_FLOAT_EQ(u->transform().localPosition().x, 7.5f);
}

// Deactivation drops the current state and returns parameters to the defaults given to the
// controller, such as 3 and 0.5. It is the parent that is switched off, so being inactive through
// the hierarchy is enough.
TEST_F(AnimTest, DeactivationResetsToTheDefaultState) {
  auto c = std::make_shared<AnimatorController>("reset");
  c->AddTrigger("Go").AddBool("isOut").AddInt("TransitionType", 3).AddFloat("f", 0.5f);
  c->AddState("Idle").AddBehaviour<JournalHook>(journal).AddTransition("Open").When("Go");
  c->AddState("Open").AddBehaviour<JournalHook>(journal);
  SceneObject* parent = Engine::Get().CreateObject("panel");
  SceneObject* child = Engine::Get().CreateObject("animated", parent);
  Animator* a = child->AddComponent<Animator>(c);
  Step();
  a->SetBool("isOut", true);
  a->SetInteger("TransitionType", 1);
  a->SetFloat("f", 2);
  a->SetTrigger("Go");
  Step();
  ASSERT_EQ(a->currentStateName(), "Open");

  parent->SetActive(false);
  a->SetTrigger("Go");  // lost
  a->SetBool("isOut", true);
  // While inactive, Play reports failure instead of keeping the jump for later.
  EXPECT_FALSE(a->Play("Open"));
  parent->SetActive(true);
  EXPECT_FALSE(a->GetBool("isOut"));
  EXPECT_EQ(a->GetInteger("TransitionType"), 3);
  EXPECT_FLOAT_EQ(a->GetFloat("f"), 0.5f);
  EXPECT_FALSE(a->IsTriggerSet("Go"));
  // Gives a trigger that survived the reset time to reach Open, which must not happen.
  Step(3);
  EXPECT_EQ(a->currentStateName(), "Idle");
  EXPECT_EQ(*journal, (std::vector<std::string>{"enter Idle", "exit Idle", "enter Open", "enter Idle"}))
      << "no exit hook on deactivation; the default state is entered again";
}

// Switches the animator's own object off in the middle of that animator's step. The count shows
// that the deactivation causes no second exit call.
struct Clearer : StateMachineBehaviour {
  int exits = 0;
  void OnStateExit(Animator& a, const AnimatorStateInfo&) override {
    ++exits;
    a.object().SetActive(false);
  }
};

TEST_F(AnimTest, HookThatDeactivatesItsObjectOnExit) {
  auto c = std::make_shared<AnimatorController>("popup");
  c->AddTrigger("Out");
  c->AddState("Shown").AddTransition("Closing").When("Out");
  c->AddState("Closing", Clip("close", 0.25f)).AddBehaviour<Clearer>().AddTransition("Gone").ExitTime(1);
  c->AddState("Gone").AddBehaviour<JournalHook>(journal);
  Animator* a = MakeAnimator(c);
  Step();
  a->SetTrigger("Out");
  // Steps 1 and 2 play Closing, step 3 takes the exit and runs the hook, and step 4 finds the
  // object inactive. Gone would log its entry, so an empty journal means the transition was cut
  // off between exit and enter.
  Step(4);
  EXPECT_FALSE(a->object().activeSelf());
  EXPECT_EQ(a->GetBehaviour<Clearer>()->exits, 1);
  EXPECT_TRUE(journal->empty()) << "the step stops when a hook switches the animator off";
  a->object().SetActive(true);
  Step();
  EXPECT_EQ(a->currentStateName(), "Shown");
}

// Each row gets its own controller and object. The first step must stay in A on the default value,
// so a move to B can come only from the value written between the two steps. Rows whose value
// equals the threshold show that Greater and Less are strict.
TEST_F(AnimTest, ConditionTable) {
  struct Case {
    ParameterType type;
    ConditionMode mode;
    float threshold;
    float value;
    bool taken;
  };
  const Case cases[] = {
      {ParameterType::Int, ConditionMode::Greater, 2, 3, true},
      {ParameterType::Int, ConditionMode::Greater, 2, 2, false},
      {ParameterType::Int, ConditionMode::Less, 2, 1, true},
      {ParameterType::Int, ConditionMode::Less, 2, 2, false},
      {ParameterType::Int, ConditionMode::Equals, 3, 3, true},
      {ParameterType::Int, ConditionMode::Equals, 3, 2, false},
      {ParameterType::Int, ConditionMode::NotEqual, 3, 2, true},
      {ParameterType::Int, ConditionMode::NotEqual, 3, 3, false},
      {ParameterType::Float, ConditionMode::Greater, 0.5f, 0.6f, true},
      {ParameterType::Float, ConditionMode::Less, 0.5f, 0.6f, false},
      {ParameterType::Bool, ConditionMode::If, 0, 1, true},
      {ParameterType::Bool, ConditionMode::If, 0, 0, false},
      {ParameterType::Bool, ConditionMode::IfNot, 0, 0, true},
      {ParameterType::Bool, ConditionMode::IfNot, 0, 1, false},
  };
  int n = 0;
  for (const Case& k : cases) {
    auto c = std::make_shared<AnimatorController>("cond");
    // The default value never satisfies the condition; the value set afterwards decides.
    if (k.type == ParameterType::Int)
      c->AddInt("p", k.mode == ConditionMode::NotEqual ? 3 : k.mode == ConditionMode::Less ? 9 : 0);
    if (k.type == ParameterType::Float) c->AddFloat("p", k.mode == ConditionMode::Less ? 9.0f : 0.0f);
    if (k.type == ParameterType::Bool) c->AddBool("p", k.mode == ConditionMode::IfNot);
    c->AddState("A").AddTransition("B").When("p", k.mode, k.threshold);
    c->AddState("B");
    // n grows after the object name is made, so messages count from 1: cond0 belongs to case 1.
    Animator* a = MakeAnimator(c, "cond" + std::to_string(n++));
    Step();
    ASSERT_EQ(a->currentStateName(), "A") << "case " << n;
    if (k.type == ParameterType::Int) a->SetInteger("p", static_cast<int>(k.value));
    if (k.type == ParameterType::Float) a->SetFloat("p", k.value);
    if (k.type == ParameterType::Bool) a->SetBool("p", k.value != 0);
    Step();
    EXPECT_EQ(a->currentStateName(), k.taken ? "B" : "A") << "case " << n;
  }
}

// Go and forceClose are both set while Idle is current; the any-state transition wins and spends
// its own trigger only. pressed is a bool and stays true, so the transition to Pressed keeps
// matching for four steps, yet the state is entered once.
TEST_F(AnimTest, AnyStateTransitions) {
  auto c = std::make_shared<AnimatorController>("any");
  c->AddTrigger("forceClose").AddBool("pressed").AddTrigger("Go");
  c->AddState("Idle").AddBehaviour<JournalHook>(journal).AddTransition("Open").When("Go");
  c->AddState("Open").AddBehaviour<JournalHook>(journal);
  c->AddState("Closed").AddBehaviour<JournalHook>(journal);
  c->AddState("Pressed").AddBehaviour<JournalHook>(journal);
  c->AddAnyStateTransition("Closed").When("forceClose");
  c->AddAnyStateTransition("Pressed").When("pressed");
  Animator* a = MakeAnimator(c);
  Step();
  a->SetTrigger("Go");
  a->SetTrigger("forceClose");
  Step();
  EXPECT_EQ(a->currentStateName(), "Closed") << "any-state transitions come first";
  EXPECT_TRUE(a->IsTriggerSet("Go")) << "a trigger of a transition not taken stays";
  a->SetBool("pressed", true);
  Step(4);
  EXPECT_EQ(a->currentStateName(), "Pressed");
  EXPECT_EQ(std::count(journal->begin(), journal->end(), "enter Pressed"), 1) << "no re-entry into itself";
}

// Play works inside the call: state, time and enter hook are checked with no step between. Called
// before the first step, it replaces the entry into the default state.
TEST_F(AnimTest, PlayJumpsAtOnce) {
  Animator* a = MakeAnimator(PanelController(journal));
  EXPECT_TRUE(a->Play("Open"));
  EXPECT_EQ(a->currentStateName(), "Open");
  EXPECT_EQ(*journal, std::vector<std::string>{"enter Open"}) << "the default state was never entered";
  EXPECT_TRUE(a->Play("Closing", 0, 0.5f));
  EXPECT_FLOAT_EQ(a->normalizedTime(), 0.5f);
  EXPECT_EQ(journal->back(), "enter Closing");
  EXPECT_FALSE(a->Play("Nowhere"));
  // Closing began halfway, so 0.125 s of its clip is left: the first step plays it out and the
  // second takes the exit to Closed.
  Step(2);
  EXPECT_EQ(a->currentStateName(), "Closed");
}

// A component of another module, driven through the property registry.
struct Probe : Component {
  float value = 0;
  Color color;
  std::string frame;
};

// Registration ties a property name used by curves to functions that look up the component on each
// call. They report an object without a Probe through false or an empty optional.
TEST_F(AnimTest, ClipsDriveTransformActiveAndRegisteredProperties) {
  AnimProperties::RegisterFloat(
      "Probe.value",
      [](SceneObject& o, float v) {
        auto* p = o.GetComponent<Probe>();
        if (p) p->value = v;
        return p != nullptr;
      },
      [](SceneObject& o) -> std::optional<float> {
        auto* p = o.GetComponent<Probe>();
        return p ? std::optional<float>(p->value) : std::nullopt;
      });
  // The getter comes first here, while RegisterFloat takes the setter first. The whole colour is
  // registered, and a curve can still drive one channel, as Probe.color.a does below.
  AnimProperties::RegisterColor(
      "Probe.color",
      [](SceneObject& o) -> std::optional<Color> {
        auto* p = o.GetComponent<Probe>();
        return p ? std::optional<Color>(p->color) : std::nullopt;
      },
      [](SceneObject& o, Color c) {
        auto* p = o.GetComponent<Probe>();
        if (p) p->color = c;
        return p != nullptr;
      });
  AnimProperties::RegisterReference("Probe.frame", [](SceneObject& o, const std::string& name) {
    auto* p = o.GetComponent<Probe>();
    if (p) p->frame = name;
    return p != nullptr;
  });

  auto clip = Clip("all", 1);
  // Paths start at the animator's object, and an empty path means that object itself. A final true
  // makes keys hold until the next one instead of blending. Missing matches no object and must not
  // disturb the other curves.
  clip->Curve("Arm/Hand", "localPosition.y", {{0, 0}, {1, 4}})
      .Curve("Arm/Hand", "localScale.x", {{0, 1}, {0.5f, 2}}, true)
      .Curve("Arm", "localEulerAngles.z", {{0, 0}, {1, 90}})
      .Curve("Badge", "active", {{0, 0}, {0.5f, 1}}, true)
      .Curve("", "Probe.value", {{0, 0}, {1, 1}})
      .Curve("", "Probe.color.a", {{0, 1}, {1, 0}})
      .Reference("", "Probe.frame", {{0, "idle"}, {0.5f, "blink"}})
      .Curve("Missing", "localPosition.x", {{0, 1}});
  auto c = std::make_shared<AnimatorController>("all");
  c->AddState("Play", clip);

  SceneObject* root = Engine::Get().CreateObject("root");
  SceneObject* arm = Engine::Get().CreateObject("Arm", root);
  SceneObject* hand = Engine::Get().CreateObject("Hand", arm);
  SceneObject* badge = Engine::Get().CreateObject("Badge", root);
  // Starts inactive, so the key at 0.5 s has to switch on an object that is off.
  badge->SetActive(false);
  auto* probe = root->AddComponent<Probe>();
  probe->color = Color{0.2f, 0.4f, 0.6f, 1};
  root->AddComponent<Animator>(c);

  Step(2);  // 0.25 s
  EXPECT_FLOAT_EQ(hand->transform().localPosition().y, 1.0f);
  EXPECT_FLOAT_EQ(hand->transform().localScale().x, 1.0f) << "stepped key holds";
  EXPECT_NEAR(arm->transform().localEulerAngles().z, 22.5f, 1e-3f);
  EXPECT_FALSE(badge->activeSelf());
  EXPECT_FLOAT_EQ(probe->value, 0.25f);
  EXPECT_FLOAT_EQ(probe->color.a, 0.75f);
  EXPECT_FLOAT_EQ(probe->color.g, 0.4f) << "other channels untouched";
  EXPECT_EQ(probe->frame, "idle");
  Step(2);  // 0.5 s
  EXPECT_FLOAT_EQ(hand->transform().localScale().x, 2.0f);
  EXPECT_TRUE(badge->activeSelf());
  EXPECT_EQ(probe->frame, "blink");
  Step(8);  // past the end: the last values stay
  EXPECT_FLOAT_EQ(hand->transform().localPosition().y, 4.0f);
  EXPECT_NEAR(arm->transform().localEulerAngles().z, 90.0f, 1e-3f);
}

// y has no curve and must keep the 30 set before the first step. Halfway, x is 100 + 30 = 130 and
// z is 10 + 20 = 30. The checks measure the angle between rotations because different Euler
// triples can describe the same one.
TEST_F(AnimTest, FullEulerRotationKeepsTheAxesItDoesNotAnimate) {
  // x goes past 90 degrees, where reading Euler angles back gives another triple.
  auto clip = Clip("tumble", 1);
  clip->Curve("", "localEulerAngles.x", {{0, 100}, {1, 160}}).Curve("", "localEulerAngles.z", {{0, 10}, {1, 50}});
  auto c = std::make_shared<AnimatorController>("tumble");
  c->AddState("Tumble", clip);
  Animator* a = MakeAnimator(c);
  a->transform().setLocalEulerAngles({0, 30, 0});
  Step(4);  // 0.5 s
  Quat expect = Quat::Euler(130, 30, 30);
  EXPECT_LT(Quat::Angle(a->transform().localRotation(), expect), 0.05f);
  Step(4);
  EXPECT_LT(Quat::Angle(a->transform().localRotation(), Quat::Euler(160, 30, 50)), 0.05f);
}

// Both clips write y, 1 in the base and 5 in the upper layer, and the upper value stays. x is
// animated in the base only and comes through as 8 * 0.25 = 2. The trigger belongs to the
// controller, so a state in the upper layer can wait on it.
TEST_F(AnimTest, LayersRunSideBySideAndTheLaterOneWins) {
  auto base = Clip("base", 1);
  base->Curve("", "localPosition.x", {{0, 0}, {1, 8}}).Curve("", "localPosition.y", {{0, 1}, {1, 1}});
  auto over = Clip("over", 1);
  over->Curve("", "localPosition.y", {{0, 5}, {1, 5}});
  auto c = std::make_shared<AnimatorController>("layers");
  c->AddTrigger("Wave");
  c->AddState("Walk", base);
  AnimatorLayer& top = c->AddLayer("Arms");
  top.AddState("Rest").AddBehaviour<JournalHook>(journal).AddTransition("Wave").When("Wave");
  top.AddState("Wave", over).AddBehaviour<JournalHook>(journal);
  Animator* a = MakeAnimator(c);
  ASSERT_EQ(a->layerCount(), 2);
  Step();
  a->SetTrigger("Wave");
  Step();
  EXPECT_EQ(a->currentStateName(0), "Walk");
  EXPECT_EQ(a->currentStateName(1), "Wave");
  EXPECT_FLOAT_EQ(a->transform().localPosition().x, 2.0f);
  EXPECT_FLOAT_EQ(a->transform().localPosition().y, 5.0f);
  EXPECT_EQ(*journal, (std::vector<std::string>{"enter Rest", "exit Rest", "enter Wave"}));
  // A layer index past the last one gives an empty name.
  EXPECT_EQ(a->currentStateName(2), "");
}

// Times outside the keys take the nearest end value. At 1.5 the linear curve is halfway from 10
// down to 0 and gives 5, while the stepped one still holds 10. Reference curves hold too, and
// switch exactly at the key's time.
TEST_F(AnimTest, CurveEvaluation) {
  FloatCurve linear{"", "x", {{0, 0}, {1, 10}, {2, 0}}};
  FloatCurve stepped{"", "x", {{0, 0, true}, {1, 10, true}, {2, 0}}};
  struct Case {
    float t, linear, stepped;
  } cases[] = {{-1, 0, 0}, {0, 0, 0}, {0.5f, 5, 0}, {1, 10, 10}, {1.5f, 5, 10}, {2, 0, 0}, {5, 0, 0}};
  for (auto& c : cases) {
    EXPECT_FLOAT_EQ(linear.Evaluate(c.t), c.linear) << c.t;
    EXPECT_FLOAT_EQ(stepped.Evaluate(c.t), c.stepped) << c.t;
  }
  ReferenceCurve frames{"", "f", {{0, "a"}, {0.5f, "b"}}};
  EXPECT_EQ(*frames.Evaluate(-1), "a");
  EXPECT_EQ(*frames.Evaluate(0.49f), "a");
  EXPECT_EQ(*frames.Evaluate(0.5f), "b");
  EXPECT_EQ(*frames.Evaluate(9), "b");
}

}  // namespace
}  // namespace animtest
