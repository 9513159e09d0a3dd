/*
 * Runs a controller's state machine and writes the current clip's values to scene objects. Setting
 * a controller compiles its names into indexes and creates the hook instances; a reset then builds
 * fresh parameters and layers. Each step handles one layer after another: entry, owed exit hooks,
 * transition, time and events, then curves. Hooks, event receivers and property setters may call
 * back into the animator, so Play and each reset raise generation_, and a running step that sees a
 * different value stops at once.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimProperties.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

// Never freed: animators may outlive static destruction inside the engine's own teardown.
std::vector<Animator*>& registry() {
  static auto* r = new std::vector<Animator*>();
  return *r;
}

int& systemId() {
  // Stays negative until Install has registered the system, which is how Install knows to register
  // only once.
  static int id = -1;
  return id;
}

// At most this many loop passes fire their events in one step (a long stall skips the rest).
constexpr int kMaxLoopPassesPerStep = 8;

}  // namespace

// The controller's transitions with state and parameter names resolved to indexes, so a step does
// no name lookups. It is held by shared_ptr so that a running step can keep it while a hook sets
// another controller.
struct Animator::Compiled {
  struct Cond {
    int param = -1;
    ParameterType type = ParameterType::Trigger;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
  };
  struct Trans {
    int target = -1;
    std::vector<Cond> conds;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0;
    bool toSelf = false;
    // An invalid transition stays in its list but is not taken.
    bool valid = true;
  };
  struct LayerC {
    std::vector<std::vector<Trans>> byState;
    std::vector<Trans> any;
    int defaultIndex = -1;
    size_t stateBase = 0;  // index of the layer's first state in behaviours_
  };
  std::vector<LayerC> layers;
  size_t stateCount = 0;
};

// One curve of the current clip tied to the object it drives. Either fc or rc is set, and both
// point into the clip's own vectors, so a binding must not outlive the clip.
struct Animator::Bound {
  enum class Kind { Float, Euler, Reference, Active };
  Kind kind = Kind::Float;
  int axis = 0;
  Ref<SceneObject> target;
  const AnimProperties::FloatProperty* fp = nullptr;
  const AnimProperties::ReferenceProperty* rp = nullptr;
  const FloatCurve* fc = nullptr;
  const ReferenceCurve* rc = nullptr;
};

struct Animator::Layer {
  int state = -1;               // -1: the default state is still to be entered
  float time = 0;               // seconds into the state, already scaled by the speeds
  float lastNorm = -1;          // normalised time at the previous transition check
  bool eventsFromStart = true;  // the next event window includes its start (time 0 on entry)
  int exiting = -1;             // state left by a transition with a duration, exit hooks still owed
  // Time the left state had reached when its transition was taken; the delayed exit hooks are
  // given this value.
  float exitingTime = 0;
  // Seconds left before the owed exit hooks run, counted down by Tick.
  float exitRemaining = 0;
  std::vector<Bound> bound;
  // Last Euler angles written per object: reading them back from the rotation can give an
  // equivalent triple (x past 90 degrees flips y and z), which would corrupt the axes the
  // clip does not animate.
  struct EulerMemo {
    Ref<SceneObject> target;
    Vec3 euler;
    Quat written;
  };
  std::vector<EulerMemo> eulerMemo;
};

Animator::Animator() {
  registry().push_back(this);
  Install();
}

Animator::Animator(ControllerPtr controller) : Animator() { setController(std::move(controller)); }

Animator::~Animator() {
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void Animator::Install() {
  if (systemId() >= 0) return;
  systemId() = Engine::Get().AddSystem(SystemPhase::Animate, [] { UpdateAll(); });
}

void Animator::UpdateAll() {
  // Hooks and events run during the ticks may create or destroy animators, which changes the
  // registry. Looping over a copy of references avoids iterating a changing vector; an animator
  // created meanwhile waits for the next update.
  std::vector<Ref<Animator>> snapshot;
  snapshot.reserve(registry().size());
  for (Animator* a : registry()) snapshot.emplace_back(a);
  float scaled = Time::deltaTime();
  float unscaled = Time::unscaledDeltaTime();
  for (auto& r : snapshot) {
    if (Animator* a = r.get()) a->Tick(a->updateMode_ == AnimatorUpdateMode::Unscaled ? unscaled : scaled);
  }
}

void Animator::setController(ControllerPtr controller) {
  controller_ = std::move(controller);
  compiled_.reset();
  behaviours_.clear();
  if (controller_) {
    auto c = std::make_shared<Compiled>();
    const auto& params = controller_->parameters();
    auto compile = [&](const AnimatorLayer& layer, const AnimatorTransition& t) {
      Compiled::Trans tr;
      tr.target = layer.IndexOf(t.to);
      tr.hasExitTime = t.hasExitTime;
      tr.exitTime = t.exitTime;
      tr.duration = t.duration;
      tr.toSelf = t.canTransitionToSelf;
      // Without an exit time or a condition nothing would hold the transition back, and it would
      // be taken on the first check.
      tr.valid = tr.target >= 0 && (t.hasExitTime || !t.conditions.empty());
      for (auto& cond : t.conditions) {
        Compiled::Cond cc;
        cc.param = controller_->FindParameter(cond.parameter);
        if (cc.param < 0) {
          // One unknown parameter disables the whole transition. Dropping just that condition
          // would make the transition easier to take.
          tr.valid = false;
          continue;
        }
        cc.type = params[static_cast<size_t>(cc.param)].type;
        cc.mode = cond.mode;
        cc.threshold = cond.threshold;
        tr.conds.push_back(cc);
      }
      return tr;
    };
    for (auto& layer : controller_->layers()) {
      Compiled::LayerC lc;
      lc.defaultIndex = layer.defaultIndex();
      // With layers of 3 and 2 states the bases are 0 and 3, so state 1 of the second layer uses
      // behaviours_[4].
      lc.stateBase = c->stateCount;
      for (auto& s : layer.states) {
        std::vector<Compiled::Trans> ts;
        for (auto& t : s.transitions) ts.push_back(compile(layer, t));
        lc.byState.push_back(std::move(ts));
        std::vector<std::shared_ptr<StateMachineBehaviour>> hooks;
        for (auto& behaviourSpec : s.behaviours) {
          std::unique_ptr<StateMachineBehaviour> b =
              behaviourSpec.factory ? behaviourSpec.factory()
                                    : StateBehaviours::Create(behaviourSpec.type, behaviourSpec.fields);
          if (b)
            hooks.push_back(std::move(b));
          else
            Log::Warning("anim: " + controller_->name() + ": unknown state hook '" + behaviourSpec.type +
                         "' on state '" + s.name + "'");
        }
        // Pushed even when empty, because the position in behaviours_ must match the flattened
        // state index.
        behaviours_.push_back(std::move(hooks));
        ++c->stateCount;
      }
      for (auto& t : layer.anyStateTransitions) lc.any.push_back(compile(layer, t));
      c->layers.push_back(std::move(lc));
    }
    compiled_ = std::move(c);
  }
  resetRuntime();
}

void Animator::resetRuntime() {
  // Tells a step, hook loop or event loop further up the call stack that its layers and parameters
  // are gone.
  ++generation_;
  params_.clear();
  layers_.clear();
  if (!controller_) return;
  for (auto& p : controller_->parameters()) {
    ParamValue v;
    v.f = p.defaultFloat;
    v.i = p.defaultInt;
    // Triggers start cleared whatever default the controller gives them.
    v.b = p.type == ParameterType::Trigger ? false : p.defaultBool;
    params_.push_back(v);
  }
  // New layers have state -1, so the next Tick enters the default state and runs its enter hooks.
  // The hook instances in behaviours_ are kept, along with any data they hold.
  layers_.resize(controller_->layers().size());
}

void Animator::Rebind() { resetRuntime(); }

bool Animator::live() const { return controller_ && isActiveAndEnabled(); }

void Animator::OnDisable() {
  // Back to the start without exit hooks; whatever was pending is lost.
  resetRuntime();
}

bool Animator::OnMessage(const std::string& method, const std::string& arg) {
  if (method == "SetTrigger")
    SetTrigger(arg);
  else if (method == "ResetTrigger")
    ResetTrigger(arg);
  else if (method == "Play")
    Play(arg);
  else
    return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Parameters

int Animator::paramIndex(const std::string& name) const {
  if (!controller_) return -1;
  int i = controller_->FindParameter(name);
  if (i < 0) warnUnknown(name);
  return i;
}

void Animator::warnUnknown(const std::string& name) const {
  // The set is shared with the event and binding warnings, and the limit of 64 distinct entries
  // covers all three together.
  if (warned_.size() < 64 && warned_.insert(name).second) {
    Log::Warning("anim: " + object().name() + ": no parameter '" + name + "' in controller '" + controller_->name() +
                 "'");
  }
}

void Animator::SetTrigger(const std::string& name) {
  if (!live()) return;
  int i = paramIndex(name);
  if (i >= 0) params_[static_cast<size_t>(i)].b = true;
}

void Animator::ResetTrigger(const std::string& name) {
  if (!live()) return;
  int i = paramIndex(name);
  if (i >= 0) params_[static_cast<size_t>(i)].b = false;
}

void Animator::SetBool(const std::string& name, bool v) {
  if (!live()) return;
  int i = paramIndex(name);
  if (i >= 0) params_[static_cast<size_t>(i)].b = v;
}

void Animator::SetInteger(const std::string& name, int v) {
  if (!live()) return;
  int i = paramIndex(name);
  if (i >= 0) params_[static_cast<size_t>(i)].i = v;
}

void Animator::SetFloat(const std::string& name, float v) {
  if (!live()) return;
  int i = paramIndex(name);
  if (i >= 0) params_[static_cast<size_t>(i)].f = v;
}

bool Animator::GetBool(const std::string& name) const {
  int i = paramIndex(name);
  // Reads the field that bools and triggers share, without checking the parameter's type. An
  // unknown name gives false.
  return i >= 0 && static_cast<size_t>(i) < params_.size() && params_[static_cast<size_t>(i)].b;
}

int Animator::GetInteger(const std::string& name) const {
  int i = paramIndex(name);
  return i >= 0 && static_cast<size_t>(i) < params_.size() ? params_[static_cast<size_t>(i)].i : 0;
}

float Animator::GetFloat(const std::string& name) const {
  int i = paramIndex(name);
  return i >= 0 && static_cast<size_t>(i) < params_.size() ? params_[static_cast<size_t>(i)].f : 0.0f;
}

bool Animator::IsTriggerSet(const std::string& name) const { return GetBool(name); }

bool Animator::HasParameter(const std::string& name) const {
  return controller_ && controller_->FindParameter(name) >= 0;
}

// ---------------------------------------------------------------------------------------------
// State queries

int Animator::layerCount() const { return static_cast<int>(layers_.size()); }

float Animator::stateLength(int layer, int state) const {
  const AnimatorState& s = controller_->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
  float d = s.clip ? s.clip->duration() : 0.0f;
  // The result is above zero even with no clip or an empty one, so callers can divide by it. In
  // such a state, normalised time 1 means one second.
  return d > 0 ? d : 1.0f;
}

float Animator::stateNormalized(int layer) const {
  const Layer& l = layers_[static_cast<size_t>(layer)];
  // Not wrapped: 3 seconds into a 2 second clip gives 1.5, and the whole part counts the finished
  // passes.
  return l.state < 0 ? 0.0f : l.time / stateLength(layer, l.state);
}

AnimatorStateInfo Animator::infoFor(int layer, int state, float time) const {
  AnimatorStateInfo info;
  info.layer = layer;
  if (state < 0) return info;
  info.name = controller_->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(state)].name;
  info.length = stateLength(layer, state);
  info.normalizedTime = time / info.length;
  return info;
}

std::string Animator::currentStateName(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  int s = layers_[static_cast<size_t>(layer)].state;
  // The layer has not been entered yet, so report the state that the next step will enter.
  if (s < 0) s = compiled_->layers[static_cast<size_t>(layer)].defaultIndex;
  if (s < 0) return {};
  return controller_->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(s)].name;
}

float Animator::normalizedTime(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0;
  return stateNormalized(layer);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  const Layer& l = layers_[static_cast<size_t>(layer)];
  return infoFor(layer, l.state >= 0 ? l.state : compiled_->layers[static_cast<size_t>(layer)].defaultIndex, l.time);
}

// ---------------------------------------------------------------------------------------------
// Hooks and state changes

bool Animator::callEnter(int layer, int state) {
  auto gen = generation_;
  // A copy, because a hook may call setController, which clears behaviours_. The copied pointers
  // keep the instances alive until the loop ends.
  auto hooks = behaviours_[compiled_->layers[static_cast<size_t>(layer)].stateBase + static_cast<size_t>(state)];
  AnimatorStateInfo info = infoFor(layer, state, layers_[static_cast<size_t>(layer)].time);
  for (auto& h : hooks) {
    h->OnStateEnter(*this, info);
    if (generation_ != gen) return false;
  }
  return true;
}

bool Animator::callExit(int layer, int state, float time) {
  auto gen = generation_;
  auto hooks = behaviours_[compiled_->layers[static_cast<size_t>(layer)].stateBase + static_cast<size_t>(state)];
  // Takes the time as an argument because a delayed exit reports the moment the state was left,
  // when the layer is already running another state.
  AnimatorStateInfo info = infoFor(layer, state, time);
  for (auto& h : hooks) {
    h->OnStateExit(*this, info);
    if (generation_ != gen) return false;
  }
  return true;
}

bool Animator::enterState(int layer, int state, float time) {
  Layer& l = layers_[static_cast<size_t>(layer)];
  l.state = state;
  l.time = time;
  // A value below zero means no exit point of the first pass counts as crossed yet, not even one
  // at 0.
  l.lastNorm = -1;
  l.eventsFromStart = true;
  // Bindings are rebuilt before the enter hooks run, since a hook may call Play and replace them
  // again.
  resolve(layer);
  return callEnter(layer, state);
}

bool Animator::Play(const std::string& state, int layer, float normalizedTime) {
  if (!live() || layer < 0 || layer >= layerCount()) return false;
  int target = controller_->layers()[static_cast<size_t>(layer)].IndexOf(state);
  if (target < 0) {
    Log::Warning("anim: " + object().name() + ": no state '" + state + "' to play");
    return false;
  }
  ++generation_;  // a step in progress stops here
  auto keep = compiled_;
  Layer& l = layers_[static_cast<size_t>(layer)];
  if (l.exiting >= 0) {
    int s = l.exiting;
    // Cleared before the hooks run, so a hook that calls Play does not trigger the same exit a
    // second time.
    l.exiting = -1;
    // Still true, because the requested state exists; whatever the hook changed takes precedence
    // over this jump.
    if (!callExit(layer, s, l.exitingTime)) return true;
  }
  if (layers_[static_cast<size_t>(layer)].state >= 0) {
    if (!callExit(layer, layers_[static_cast<size_t>(layer)].state, layers_[static_cast<size_t>(layer)].time))
      return true;
  }
  // A start of 0.5 in a 2 second clip becomes 1 second. Negative starts count as 0.
  float t = std::max(0.0f, normalizedTime) * stateLength(layer, target);
  enterState(layer, target, t);
  return true;
}

bool Animator::takeTransition(int layer) {
  // The layer must already be in a state, as l.state is used as an index below. The result is
  // false only when a hook changed the animator; finding no transition to take returns true.
  const auto& lc = compiled_->layers[static_cast<size_t>(layer)];
  Layer& l = layers_[static_cast<size_t>(layer)];
  const AnimatorState& cur = controller_->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(l.state)];
  bool loops = cur.clip && cur.clip->loop;
  float norm = stateNormalized(layer);
  float last = l.lastNorm;

  auto holds = [&](const Compiled::Trans& t) {
    if (!t.valid) return false;
    if (t.hasExitTime) {
      if (loops && t.exitTime < 1) {
        // Once per pass, when the pass crosses the exit point.
        float k = std::max(0.0f, std::floor(last - t.exitTime) + 1);
        // k is the first pass whose exit point lies after the previous check. With exitTime 0.25,
        // last 0.9 and norm 1.3, k is 1 and 1.25 has been crossed. At the next check last is 1.3,
        // k is 2, and the transition waits for 2.25 even if its conditions become true before
        // that.
        if (k + t.exitTime > norm) return false;
      } else if (norm < t.exitTime) {
        // Here the exit point is passed once and stays passed, so conditions may become true at
        // any later time. State time keeps growing beyond the clip's end, which lets exit times of
        // 1 or more be reached.
        return false;
      }
    }
    for (auto& c : t.conds) {
      const ParamValue& p = params_[static_cast<size_t>(c.param)];
      bool ok = false;
      switch (c.mode) {
        case ConditionMode::If: ok = p.b; break;
        case ConditionMode::IfNot: ok = !p.b; break;
        case ConditionMode::Greater: ok = c.type == ParameterType::Int ? p.i > c.threshold : p.f > c.threshold; break;
        case ConditionMode::Less: ok = c.type == ParameterType::Int ? p.i < c.threshold : p.f < c.threshold; break;
        case ConditionMode::Equals:
          // Integers compare with the rounded threshold, so 2.6 matches 3, while floats need exact
          // equality.
          ok = c.type == ParameterType::Int ? p.i == static_cast<int>(std::lround(c.threshold)) : p.f == c.threshold;
          break;
        case ConditionMode::NotEqual:
          ok = c.type == ParameterType::Int ? p.i != static_cast<int>(std::lround(c.threshold)) : p.f != c.threshold;
          break;
      }
      if (!ok) return false;
    }
    return true;
  };

  const Compiled::Trans* chosen = nullptr;
  for (auto& t : lc.any) {
    // Without this skip, a lasting condition such as a bool would restart the current state on
    // every step.
    if (t.target == l.state && !t.toSelf) continue;
    if (holds(t)) {
      chosen = &t;
      break;
    }
  }
  if (!chosen) {
    for (auto& t : lc.byState[static_cast<size_t>(l.state)]) {
      if (holds(t)) {
        chosen = &t;
        break;
      }
    }
  }
  // Stored even when nothing was chosen, so the next check covers only the time since this one. It
  // must come before enterState, which sets it back to -1.
  l.lastNorm = norm;
  if (!chosen) return true;

  // Only the chosen transition uses up its triggers. This happens before any hook runs, so a
  // trigger set by a hook remains for a later check.
  for (auto& c : chosen->conds) {
    if (c.type == ParameterType::Trigger) params_[static_cast<size_t>(c.param)].b = false;
  }
  // Copied now because enterState overwrites the layer's state and time.
  int from = l.state;
  float fromTime = l.time;
  int target = chosen->target;
  float duration = chosen->duration;
  // A layer can owe only one exit, so an earlier one is settled before this transition may store
  // its own.
  if (l.exiting >= 0) {
    int s = l.exiting;
    l.exiting = -1;
    if (!callExit(layer, s, l.exitingTime)) return false;
  }
  if (duration <= 0) {
    if (!callExit(layer, from, fromTime)) return false;
  } else {
    Layer& l2 = layers_[static_cast<size_t>(layer)];
    l2.exiting = from;
    l2.exitingTime = fromTime;
    // The duration delays the exit hooks but blends nothing: the target's clip is applied alone
    // from the start. With 0.25 and later steps of 0.1 at speed 1, the hooks run on the third of
    // those steps.
    l2.exitRemaining = duration;
  }
  return enterState(layer, target, 0);
}

bool Animator::fireEvents(int layer, float from, float to, bool includeFrom) {
  const Layer& l = layers_[static_cast<size_t>(layer)];
  // Holds the clip by value, since an event receiver may set another controller while the events
  // are being walked.
  ClipPtr clip = controller_->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(l.state)].clip;
  if (!clip || clip->events.empty()) return true;
  float len = clip->duration();
  auto gen = generation_;

  auto fire = [&](const AnimationEvent& e) {
    // Receivers may add or remove components, so the loop runs over references taken beforehand
    // and skips those that are gone.
    std::vector<Ref<Component>> targets;
    for (auto& c : object().components()) targets.emplace_back(c.get());
    bool handled = false;
    for (auto& t : targets) {
      if (Component* c = t.get()) {
        // The remaining components still get the event after one has handled it.
        if (c->OnMessage(e.method, e.arg)) handled = true;
        if (generation_ != gen) return false;
      }
    }
    // The prefix keeps event names apart from parameter names in the shared set.
    if (!handled && warned_.size() < 64 && warned_.insert("event:" + e.method).second) {
      Log::Warning("anim: " + object().name() + ": animation event '" + e.method + "' has no receiver");
    }
    return true;
  };

  if (len <= 0 || !clip->loop) {
    // The window stops at the clip's end. With length 1, a step from 0.9 to 1.1 fires an event at
    // 1, and the following step starts past the end and fires nothing. A clip of length 0 can fire
    // only events at time 0, on entry.
    float end = len > 0 ? std::min(to, len) : 0.0f;
    if (!includeFrom && from >= end) return true;
    for (size_t i = 0; i < clip->events.size(); ++i) {
      const AnimationEvent& e = clip->events[i];
      bool after = includeFrom ? e.time >= from : e.time > from;
      if (after && e.time <= end && !fire(e)) return false;
    }
    return true;
  }
  long first = static_cast<long>(std::floor(from / len));
  long last = static_cast<long>(std::floor(to / len));
  // If first is 0 and last is 20, first becomes 13, which leaves the eight latest passes.
  if (last - first >= kMaxLoopPassesPerStep) first = last - (kMaxLoopPassesPerStep - 1);
  for (long pass = first; pass <= last; ++pass) {
    // Moves the window into the pass's own time. With length 1 and a step from 0.9 to 2.1, pass 1
    // sees -0.1 to 1.1, so an event at 0 fires again there.
    float lo = from - static_cast<float>(pass) * len;
    float hi = to - static_cast<float>(pass) * len;
    // Only the pass containing the entry point includes its start; elsewhere the previous step has
    // already covered that instant.
    bool inclusive = includeFrom && pass == first;
    for (size_t i = 0; i < clip->events.size(); ++i) {
      const AnimationEvent& e = clip->events[i];
      bool after = inclusive ? e.time >= lo : e.time > lo;
      if (after && e.time <= hi && !fire(e)) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Curves

void Animator::resolve(int layer) {
  Layer& l = layers_[static_cast<size_t>(layer)];
  // Objects are looked up once per state entry, so a child added or renamed later is not bound
  // until a state is entered again.
  l.bound.clear();
  l.eulerMemo.clear();
  const ClipPtr& clip = controller_->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(l.state)].clip;
  if (!clip) return;
  auto find = [&](const std::string& path) -> SceneObject* {
    if (path.empty()) return &object();
    Transform* t = transform().Find(path);
    return t ? &t->object() : nullptr;
  };
  auto warn = [&](const std::string& what) {
    if (warned_.size() < 64 && warned_.insert(what).second) Log::Warning("anim: " + object().name() + ": " + what);
  };
  for (auto& c : clip->curves) {
    SceneObject* target = find(c.path);
    if (!target) {
      warn("clip '" + clip->name + "': no child '" + c.path + "'");
      // Only this curve is dropped; the rest of the clip still plays.
      continue;
    }
    Bound b;
    b.target = Ref<SceneObject>(target);
    b.fc = &c;
    static const std::string kEuler = "localEulerAngles.";
    if (c.property == "active") {
      b.kind = Bound::Kind::Active;
    } else if (c.property.size() == kEuler.size() + 1 && c.property.compare(0, kEuler.size(), kEuler) == 0 &&
               (c.property.back() == 'x' || c.property.back() == 'y' || c.property.back() == 'z')) {
      b.kind = Bound::Kind::Euler;
      // Maps x, y and z to 0, 1 and 2.
      b.axis = c.property.back() - 'x';
    } else if (auto* fp = AnimProperties::FindFloat(c.property)) {
      b.kind = Bound::Kind::Float;
      b.fp = fp;
    } else {
      warn("clip '" + clip->name + "': unknown property '" + c.property + "'");
      continue;
    }
    l.bound.push_back(std::move(b));
  }
  for (auto& c : clip->references) {
    SceneObject* target = find(c.path);
    const auto* rp = AnimProperties::FindReference(c.property);
    if (!target || !rp) {
      warn("clip '" + clip->name + "': cannot bind '" + c.path + ":" + c.property + "'");
      continue;
    }
    Bound b;
    b.kind = Bound::Kind::Reference;
    b.target = Ref<SceneObject>(target);
    b.rp = rp;
    b.rc = &c;
    l.bound.push_back(std::move(b));
  }
  // Activation last: it runs other components' OnEnable/OnDisable.
  std::stable_partition(l.bound.begin(), l.bound.end(), [](const Bound& b) { return b.kind != Bound::Kind::Active; });
}

void Animator::apply(int layer) {
  auto gen = generation_;
  const Layer& l = layers_[static_cast<size_t>(layer)];
  // Also covers a state without a clip, for which resolve binds nothing, so clip can be used below
  // without a null check.
  if (l.bound.empty()) return;
  ClipPtr clip = controller_->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(l.state)].clip;
  float len = clip->duration();
  float t = l.time;
  // With length 1, a time of 2.5 becomes 0.5 in a looping clip and stays at 1 in any other, which
  // holds the last pose.
  if (len > 0)
    t = clip->loop ? std::fmod(t, len) : std::min(t, len);
  else
    t = 0;

  // Rotation curves of one object are combined into one write (x, y and z together).
  struct EulerWrite {
    SceneObject* o;
    Vec3 e;
  };
  std::vector<EulerWrite> eulers;
  auto flushEulers = [&] {
    auto& memo = layers_[static_cast<size_t>(layer)].eulerMemo;
    for (auto& w : eulers) {
      w.o->transform().setLocalEulerAngles(w.e);
      // Read back after the write, because later steps compare the object's rotation with exactly
      // this value.
      Quat q = w.o->transform().localRotation();
      auto m = std::find_if(memo.begin(), memo.end(), [&](const Layer::EulerMemo& x) { return x.target.get() == w.o; });
      if (m == memo.end())
        memo.push_back({Ref<SceneObject>(w.o), w.e, q});
      else
        *m = {Ref<SceneObject>(w.o), w.e, q};
    }
    eulers.clear();
  };
  // A setter may re-enter the animator (an activated child's OnEnable calling Play): that
  // bumps the generation and may rebuild the list, so stop at once when it changes.
  for (size_t i = 0; i < layers_[static_cast<size_t>(layer)].bound.size(); ++i) {
    const Bound& b = layers_[static_cast<size_t>(layer)].bound[i];
    SceneObject* o = b.target.get();
    // The target has been destroyed since the state was entered.
    if (!o) continue;
    switch (b.kind) {
      case Bound::Kind::Float: b.fp->set(*o, b.fc->Evaluate(t)); break;
      case Bound::Kind::Euler: {
        auto it = std::find_if(eulers.begin(), eulers.end(), [&](const EulerWrite& w) { return w.o == o; });
        if (it == eulers.end()) {
          Vec3 base = o->transform().localEulerAngles();
          for (auto& m : layers_[static_cast<size_t>(layer)].eulerMemo) {
            // The remembered angles count only while the rotation is still the one written here.
            // If other code has turned the object, its current angles become the base for the axes
            // the clip leaves alone.
            if (m.target.get() == o && m.written == o->transform().localRotation()) base = m.euler;
          }
          eulers.push_back({o, base});
          it = eulers.end() - 1;
        }
        float v = b.fc->Evaluate(t);
        (b.axis == 0 ? it->e.x : b.axis == 1 ? it->e.y : it->e.z) = v;
        break;
      }
      case Bound::Kind::Reference:
        // Null only for a curve without keys, which leaves the property untouched.
        if (const std::string* name = b.rc->Evaluate(t)) b.rp->set(*o, *name);
        break;
      case Bound::Kind::Active:
        // Rotations are written before activation so that the components being enabled or disabled
        // see them, and because the return below would drop any still pending.
        flushEulers();
        {
          bool on = b.fc->Evaluate(t) > 0.5f;
          // SetActive is called only on a change. A curve going linearly from 0 to 1 over a second
          // switches the object on just after 0.5 seconds.
          if (o->activeSelf() != on) o->SetActive(on);
        }
        break;
    }
    if (generation_ != gen) return;
  }
  flushEulers();
}

// ---------------------------------------------------------------------------------------------
// The step

void Animator::Tick(float dt) {
  if (!live() || !compiled_) return;
  // Written as a negation so that NaN is caught too. A step of 0 still enters the default state,
  // checks transitions and applies the clip.
  if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
  auto gen = generation_;
  // These copies keep lc and st valid if a hook sets another controller during the step.
  auto keepCompiled = compiled_;
  auto keepController = controller_;
  // Layers run one after another, so when two of them drive the same property, the later one wins.
  for (int layer = 0; layer < layerCount(); ++layer) {
    const auto& lc = compiled_->layers[static_cast<size_t>(layer)];
    if (layers_[static_cast<size_t>(layer)].state < 0) {
      if (lc.defaultIndex < 0) continue;
      if (!enterState(layer, lc.defaultIndex, 0) || generation_ != gen) return;
    }
    // A negative speed counts as 0, so time stands still instead of running backwards.
    float rate = std::max(0.0f, speed_);
    {
      Layer& l = layers_[static_cast<size_t>(layer)];
      if (l.exiting >= 0) {
        // Follows the animator's speed but not the speed of the state.
        l.exitRemaining -= dt * rate;
        if (l.exitRemaining <= 0) {
          int s = l.exiting;
          l.exiting = -1;
          if (!callExit(layer, s, l.exitingTime)) return;
        }
      }
    }
    // Checked before time advances, so an exit point crossed by this step's advance is noticed on
    // the next step. A state entered here still advances by the full delta below.
    if (!takeTransition(layer) || generation_ != gen) return;

    Layer& l = layers_[static_cast<size_t>(layer)];
    const AnimatorState& st = controller_->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(l.state)];
    float from = l.time;
    l.time += dt * rate * std::max(0.0f, st.speed);
    // Read and cleared before any receiver runs, so events at the entry time are offered only once
    // per entry.
    bool inclusive = l.eventsFromStart;
    l.eventsFromStart = false;
    if (!fireEvents(layer, from, layers_[static_cast<size_t>(layer)].time, inclusive) || generation_ != gen) return;
    // Runs after the events, so receivers still see the values written by the previous step.
    apply(layer);
    if (generation_ != gen || !live()) return;
  }
}

}  // namespace engine
