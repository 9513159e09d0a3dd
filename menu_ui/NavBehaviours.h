#pragma once
// Animation-state hooks of the menus, by the names controllers use in data:
//   UI_animScreenClear {doesNotClear}   exit: the outgoing full screen is done
//   UI_PopupClearer                     exit: deactivates the animated object
//   UI_TransitionTimer {isTransition, isBG}  exit: clears the overlay / background flags
//   Button_Darken {darkenPercentage, m_doesDarken}  enter/exit: pressed look
//   UI_GreyOut                          enter: grey scene on, exit: off
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

class UI_animScreenClear : public engine::StateMachineBehaviour {
 public:
  bool doesNotClear = false;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

class UI_PopupClearer : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

class UI_TransitionTimer : public engine::StateMachineBehaviour {
 public:
  bool isTransition = false;
  bool isBG = false;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

class Button_Darken : public engine::StateMachineBehaviour {
 public:
  static constexpr const char* kPressed = "isPressed";
  int darkenPercentage = 20;
  bool m_doesDarken = true;

  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
  void DoDarken(engine::Animator& animator);
  void DoLighten(engine::Animator& animator);
  static bool getPressed(engine::Animator& animator);
  static void setPressed(engine::Animator& animator, bool isPressed);

 private:
  void collect(engine::Animator& animator);
  float factor() const;
  void scale(float f);
  bool collected_ = false;
  std::vector<engine::Ref<engine::ui::Text>> m_textFields;
  std::vector<engine::Ref<engine::ui::Image>> m_imageFields;
};

class UI_GreyOut : public engine::StateMachineBehaviour {
 public:
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

// Registers the hooks above (and the background ones) by name; call once at start-up,
// before controllers are loaded from data.
void RegisterMenuNavBehaviours();
