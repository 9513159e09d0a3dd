#pragma once
// The tutorial's tooltip in the scene: a card with a pointing hand kept next to the selected
// character (or the first placed asset), saying what to do with it in the current step.
// Four animation-state hooks switch the following on and off with its own animations.
#include "engine/anim/Animator.h"
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"

class WorldSpaceToolTip : public engine::Component {
 public:
  engine::Vec3 offset{0, 2.4f, -1};
  engine::Ref<engine::SceneObject> setEmoteText, dragCharText;
  engine::Ref<engine::Animator> tutorialHand;

  void StartFollow();
  void EndFollow();
  void forceClose();
  void setisFollowing(bool value) { isFollowing = value; }

  // StartFollow, EndFollow and forceClose by name (the tutorial handler calls them so).
  bool OnMessage(const std::string& method, const std::string& arg) override;
  // After the pointer has moved the assets this frame, so the card is drawn where its
  // target is drawn.
  void LateUpdate() override;

  engine::SceneObject* followed() const { return target.get(); }
  bool following() const { return isFollowing; }

 private:
  engine::Animator* own();
  engine::ui::Canvas* canvas();
  // The target lets go of an asset that was binned or despawned (its object may linger
  // until the end of the frame).
  void dropGoneTarget();

  engine::Ref<engine::SceneObject> target;
  bool isFollowing = false;
};

class ShowWorldSpaceToolTip : public engine::StateMachineBehaviour {
 public:
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};
class HideWorldSpaceToolTop : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};
class WorldSpaceToolTipAnimationsStart : public engine::StateMachineBehaviour {
 public:
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};
class WorldSpaceToolTipAnimationsEnd : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

// Registers the four hooks by name.
void RegisterToolTipBehaviours();
