#pragma once
// The full-screen transition overlay: four covering wipes chosen by the animator integer
// "TransitionType" (0-3) and started by the trigger "Transition".
#include "engine/anim/Animator.h"
#include "engine/core/Object.h"

class UI_TransitionHandler : public engine::Component {
 public:
  static constexpr int kVariants = 4;
  static bool s_isTransitioning;

  engine::Ref<engine::Animator> m_transition;

  void Start() override;
  void DoRandomTransition();
  void Transition(int transition);

 private:
  engine::Animator* animator();
};

// The overlay object under a canvas: stretched over it, four wipe children, the animator
// of assets/anim/transition.json and this handler. Topmost when it is the last child.
engine::SceneObject* BuildTransitionOverlay(engine::SceneObject* canvas);
