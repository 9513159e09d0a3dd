#pragma once
// Animator controllers as data: parameters, layers of states with clips, transitions with
// conditions and exit times, and the hooks attached to states. Built in C++ or loaded from
// JSON (assets/anim/<name>.json, format in AnimatorController.cpp). One controller can be
// shared by many animators; each animator makes its own hook instances.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

class StateMachineBehaviour;

enum class ParameterType { Trigger, Bool, Int, Float };

struct AnimatorParameter {
  std::string name;
  ParameterType type = ParameterType::Trigger;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct TransitionCondition {
  std::string parameter;
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
};

struct AnimatorTransition {
  std::string to;
  std::vector<TransitionCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;                // normalised time of the source state
  float duration = 0;                // seconds; no blending: the source's exit hooks wait this long
  bool canTransitionToSelf = false;  // any-state transitions only

  AnimatorTransition& When(std::string parameter, ConditionMode mode = ConditionMode::If, float threshold = 0) {
    conditions.push_back({std::move(parameter), mode, threshold});
    return *this;
  }
  AnimatorTransition& ExitTime(float normalized) {
    hasExitTime = true;
    exitTime = normalized;
    return *this;
  }
  AnimatorTransition& Duration(float seconds) {
    duration = seconds;
    return *this;
  }
  AnimatorTransition& ToSelf(bool allowed = true) {
    canTransitionToSelf = allowed;
    return *this;
  }
};

// Per-state fields of a hook, as authored (`doesNotClear`, `darkenPercentage`, ...).
class BehaviourFields {
 public:
  using Value = std::variant<bool, double, std::string>;
  void Set(const std::string& name, Value v) { values_[name] = std::move(v); }
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  bool GetBool(const std::string& name, bool fallback = false) const;
  int GetInt(const std::string& name, int fallback = 0) const;
  float GetFloat(const std::string& name, float fallback = 0) const;
  std::string GetString(const std::string& name, const std::string& fallback = {}) const;
  const std::map<std::string, Value>& values() const { return values_; }

 private:
  std::map<std::string, Value> values_;
};

using BehaviourFactory = std::function<std::unique_ptr<StateMachineBehaviour>()>;

// A hook attached to a state: either a C++ factory or a registered type name with fields.
struct BehaviourSpec {
  std::string type;
  BehaviourFields fields;
  BehaviourFactory factory;  // wins over type when set
};

struct AnimatorState {
  std::string name;
  ClipPtr clip;     // may be empty: the state then lasts one second of normalised time
  float speed = 1;  // multiplies the animator's speed; negative values count as 0
  std::vector<AnimatorTransition> transitions;
  std::vector<BehaviourSpec> behaviours;

  AnimatorTransition& AddTransition(std::string to) {
    transitions.push_back({});
    transitions.back().to = std::move(to);
    return transitions.back();
  }
  // A new instance of T(args...) per animator.
  template <class T, class... A>
  AnimatorState& AddBehaviour(A... args) {
    BehaviourSpec s;
    s.type = typeid(T).name();
    s.factory = [args...]() -> std::unique_ptr<StateMachineBehaviour> { return std::make_unique<T>(args...); };
    behaviours.push_back(std::move(s));
    return *this;
  }
  AnimatorState& AddBehaviour(BehaviourFactory f) {
    behaviours.push_back({{}, {}, std::move(f)});
    return *this;
  }
  // By registered type name (StateBehaviours::Register).
  AnimatorState& AddBehaviour(std::string type, BehaviourFields fields = {}) {
    behaviours.push_back({std::move(type), std::move(fields), {}});
    return *this;
  }
};

struct AnimatorLayer {
  std::string name = "Base Layer";
  std::string defaultState;  // empty: the first state
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> anyStateTransitions;

  // Pointers stay valid only until the next AddState.
  AnimatorState& AddState(std::string stateName, ClipPtr clip = nullptr, float speed = 1);
  AnimatorTransition& AddAnyStateTransition(std::string to) {
    anyStateTransitions.push_back({});
    anyStateTransitions.back().to = std::move(to);
    return anyStateTransitions.back();
  }
  int IndexOf(const std::string& stateName) const;
  int defaultIndex() const;
  AnimatorState* Find(const std::string& stateName);
  const AnimatorState* Find(const std::string& stateName) const;
};

class AnimatorController {
 public:
  explicit AnimatorController(std::string name = {});

  const std::string& name() const { return name_; }
  std::vector<AnimatorParameter>& parameters() { return parameters_; }
  const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
  std::vector<AnimatorLayer>& layers() { return layers_; }
  const std::vector<AnimatorLayer>& layers() const { return layers_; }
  // Layer 0 exists from the start.
  AnimatorLayer& layer(int i = 0) { return layers_.at(static_cast<size_t>(i)); }
  const AnimatorLayer& layer(int i = 0) const { return layers_.at(static_cast<size_t>(i)); }
  AnimatorLayer& AddLayer(std::string layerName);

  AnimatorController& AddTrigger(std::string n);
  AnimatorController& AddBool(std::string n, bool def = false);
  AnimatorController& AddInt(std::string n, int def = 0);
  AnimatorController& AddFloat(std::string n, float def = 0);
  int FindParameter(const std::string& n) const;

  // Shorthands for layer 0.
  AnimatorState& AddState(std::string stateName, ClipPtr clip = nullptr, float speed = 1) {
    return layer(0).AddState(std::move(stateName), std::move(clip), speed);
  }
  AnimatorState* FindState(const std::string& stateName) { return layer(0).Find(stateName); }
  AnimatorTransition& AddAnyStateTransition(std::string to) { return layer(0).AddAnyStateTransition(std::move(to)); }
  void SetDefaultState(std::string stateName) { layer(0).defaultState = std::move(stateName); }

  // Problems an animator would trip over (unknown target state or parameter, condition
  // mode unfit for the parameter type, missing default state), one line each.
  std::vector<std::string> Validate() const;

  // JSON. Damaged or oversized input: logs one line naming the source and returns nullptr.
  static std::shared_ptr<AnimatorController> FromJson(const std::string& text, const std::string& sourceName);
  static std::shared_ptr<AnimatorController> Load(const std::filesystem::path& file);

 private:
  std::string name_;
  std::vector<AnimatorParameter> parameters_;
  std::vector<AnimatorLayer> layers_;
};

using ControllerPtr = std::shared_ptr<const AnimatorController>;

// Named controllers: registered C++ ones, else assets/anim/<name>.json loaded once.
namespace AnimatorControllers {
void Register(const std::string& name, ControllerPtr controller);
// nullptr (logged once per name) when neither registered nor loadable. Names must be plain.
ControllerPtr Get(const std::string& name);
void Clear();
}  // namespace AnimatorControllers

// Hook types by name, for controllers loaded from JSON.
namespace StateBehaviours {
using Maker = std::function<std::unique_ptr<StateMachineBehaviour>(const BehaviourFields&)>;
void Register(const std::string& type, Maker maker);
bool IsRegistered(const std::string& type);
// nullptr when the type is unknown.
std::unique_ptr<StateMachineBehaviour> Create(const std::string& type, const BehaviourFields& fields);
}  // namespace StateBehaviours

}  // namespace engine
