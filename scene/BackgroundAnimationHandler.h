#pragma once
// The animated overlay of a background: its root animator plays "Intro" when it appears and
// "Outro" when the background changes; s_isTransitioning is up while a change-over runs
// (the state hooks clear it) and the menu screens wait on it.
#include "engine/anim/Animator.h"
#include "engine/core/Object.h"

class UI_BGAnimationHandler : public engine::Component {
 public:
  static bool s_isTransitioning;

  void PlayIntro();
  void PlayOutro();
  // Animation events call "PlayIntro" / "PlayOutro" by name.
  bool OnMessage(const std::string& method, const std::string& arg) override;

 private:
  engine::Animator* findAnimator();
  engine::Ref<engine::Animator> m_transition;
};

// State hook: when its state is left, the animated object is destroyed.
class BGRemover : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

// Makes "BGRemover" known to controllers loaded from data; call once at start-up.
void RegisterBackgroundBehaviours();
