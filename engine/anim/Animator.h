#pragma once
// The Animator component: runs an AnimatorController's state machine on its object.
//
// Per frame (Animate phase, after Update; scaled time unless set to unscaled):
//   enter the default state if not yet entered (enter hooks) -> take at most one transition
//   per layer (any-state transitions first, then the current state's, in order; the
//   triggers among its conditions are consumed) -> advance the state's time by
//   delta * speed * state speed, firing the clip's events passed over -> apply the clip.
// A transition calls the exit hooks of the state it leaves, then the enter hooks of the
// state it reaches (with a duration > 0 the exit hooks wait for the duration).
// Triggers stay set until a transition consumes them or ResetTrigger clears them.
// Deactivating the object (or disabling the component) puts the animator back to its
// default state with default parameters, without exit hooks; while inactive, parameter
// changes and Play are ignored.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Object.h"

namespace engine {

class Animator;

struct AnimatorStateInfo {
  std::string name;
  int layer = 0;
  float normalizedTime = 0;  // grows past 1 on looping clips
  float length = 1;          // seconds of one pass
};

// A hook attached to an animator state. Instances belong to one animator.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/) {}
  virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/) {}
};

enum class AnimatorUpdateMode { Scaled, Unscaled };

class Animator : public Component {
 public:
  Animator();
  explicit Animator(ControllerPtr controller);
  ~Animator() override;

  void setController(ControllerPtr controller);
  const AnimatorController* controller() const { return controller_.get(); }

  // Parameters. Unknown names log a warning once per name.
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetBool(const std::string& name, bool v);
  void SetInteger(const std::string& name, int v);
  void SetFloat(const std::string& name, float v);
  bool GetBool(const std::string& name) const;
  int GetInteger(const std::string& name) const;
  float GetFloat(const std::string& name) const;
  bool IsTriggerSet(const std::string& name) const;
  bool HasParameter(const std::string& name) const;

  float speed() const { return speed_; }
  void setSpeed(float s) { speed_ = s; }
  AnimatorUpdateMode updateMode() const { return updateMode_; }
  void setUpdateMode(AnimatorUpdateMode m) { updateMode_ = m; }

  // Current state. Before the first update (and right after a reset) the default state,
  // whose enter hooks run on that update. Empty without controller or states.
  std::string currentStateName(int layer = 0) const;
  bool IsInState(const std::string& name, int layer = 0) const { return currentStateName(layer) == name; }
  float normalizedTime(int layer = 0) const;
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  int layerCount() const;

  // Jumps to a state now: exit hooks of the current state (if entered), enter hooks of the
  // new one. False for an unknown state, a missing layer or an inactive animator.
  bool Play(const std::string& state, int layer = 0, float normalizedTime = 0);

  // Back to the default state with default parameters, no hooks (what deactivation does).
  void Rebind();

  // Advances by dt seconds (the frame system passes the frame's delta); does nothing while
  // the animator is not active and enabled.
  void Tick(float dt);

  // Hook instances of this animator.
  template <class T>
  T* GetBehaviour() const {
    for (auto& perState : behaviours_) {
      for (auto& b : perState) {
        if (auto* t = dynamic_cast<T*>(b.get())) return t;
      }
    }
    return nullptr;
  }

  void OnDisable() override;
  // Scene-wired calls by name with one text argument: SetTrigger, ResetTrigger, Play.
  bool OnMessage(const std::string& method, const std::string& arg) override;

  // Every animator ticks in the Animate phase; animators register this on creation.
  static void Install();
  // Ticks every live animator with the frame's delta (what the system runs).
  static void UpdateAll();

 private:
  struct Compiled;
  struct Layer;
  struct Bound;
  struct ParamValue {
    float f = 0;
    int i = 0;
    bool b = false;
  };

  int paramIndex(const std::string& name) const;
  void warnUnknown(const std::string& name) const;
  void resetRuntime();
  bool live() const;
  AnimatorStateInfo infoFor(int layer, int state, float time) const;
  float stateLength(int layer, int state) const;
  float stateNormalized(int layer) const;
  // Each returns false when a hook changed the animator under us (stop the step).
  bool callEnter(int layer, int state);
  bool callExit(int layer, int state, float time);
  bool enterState(int layer, int state, float time);
  bool takeTransition(int layer);
  bool fireEvents(int layer, float from, float to, bool includeFrom);
  void resolve(int layer);
  void apply(int layer);

  ControllerPtr controller_;
  std::shared_ptr<Compiled> compiled_;
  std::vector<ParamValue> params_;
  std::vector<Layer> layers_;
  // [flattened state index] -> hook instances
  std::vector<std::vector<std::shared_ptr<StateMachineBehaviour>>> behaviours_;
  float speed_ = 1;
  AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Scaled;
  unsigned long long generation_ = 0;
  mutable std::set<std::string> warned_;
};

}  // namespace engine
