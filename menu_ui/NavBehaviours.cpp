/*
 * Lets the menu's animation states act on the program as they are entered or left. Leaving a state
 * can report a screen change, switch off a popup or end a transition; entering one can darken a
 * button's children or turn the picture grey. RegisterMenuNavBehaviours ties each behaviour to a
 * name and fills its fields from the data, so it has to run before a controller asks for those
 * names.
 */
#include "menu_ui/NavBehaviours.h"

#include <algorithm>

#include "engine/anim/AnimatorController.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_TransitionHandler.h"
#include "scene/BackgroundAnimationHandler.h"
#include "scene/CameraShake.h"

void UI_animScreenClear::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&) {
  if (!doesNotClear) UI_ScreenHandler::ScreenChange();
}

void UI_PopupClearer::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&) {
  animator.object().SetActive(false);
}

void UI_TransitionTimer::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&) {
  // Both flags are static, so clearing one ends the transition for everything that reads it, not
  // just for this animator.
  if (isTransition) UI_TransitionHandler::s_isTransitioning = false;
  if (isBG) UI_BGAnimationHandler::s_isTransitioning = false;
}

// ---- Button_Darken

float Button_Darken::factor() const {
  // 100 % would make the lighten step a division by zero.
  return static_cast<float>(100 - std::clamp(darkenPercentage, 0, 95)) / 100.0f;
}

// Gathers texts and images once, from the children of the animator's object and not from the
// object itself. Children added later are not picked up.
void Button_Darken::collect(engine::Animator& animator) {
  if (collected_) return;
  collected_ = true;
  for (const auto& child : animator.object().children()) {
    for (auto* t : child->GetComponents<engine::ui::Text>()) m_textFields.emplace_back(t);
    for (auto* i : child->GetComponents<engine::ui::Image>()) m_imageFields.emplace_back(i);
  }
}

// Multiplies red, green and blue in place and leaves alpha alone; references that have become
// empty are skipped.
void Button_Darken::scale(float f) {
  auto apply = [f](engine::Color& c) {
    c.r *= f;
    c.g *= f;
    c.b *= f;
  };
  for (auto& t : m_textFields)
    if (t) apply(t->color);
  for (auto& i : m_imageFields)
    if (i) apply(i->color);
}

void Button_Darken::DoDarken(engine::Animator& animator) {
  collect(animator);
  // Without this guard a second darkening would multiply again: at 20 % a channel would go to 0.8
  // and then 0.64 of its value.
  if (getPressed(animator)) return;
  scale(factor());
  setPressed(animator, true);
}

void Button_Darken::DoLighten(engine::Animator& animator) {
  collect(animator);
  if (!getPressed(animator)) return;
  // Undoes the darkening by the inverse factor: at 20 %, 0.5 became 0.4, and 0.4 times 1.25 is 0.5
  // again. This holds only if the percentage is the same as when darkening.
  scale(1.0f / factor());
  setPressed(animator, false);
}

// The pressed state lives in the animator, so separate darkening and lightening behaviours on one
// animator agree on it.
bool Button_Darken::getPressed(engine::Animator& animator) { return animator.GetBool(kPressed); }
void Button_Darken::setPressed(engine::Animator& animator, bool isPressed) { animator.SetBool(kPressed, isPressed); }

void Button_Darken::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&) {
  if (m_doesDarken)
    DoDarken(animator);
  else
    DoLighten(animator);
}

void Button_Darken::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&) {
  // A lightening behaviour has nothing to undo on exit.
  if (m_doesDarken) DoLighten(animator);
}

// ---- UI_GreyOut

void UI_GreyOut::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&) {
  if (CameraShake* c = CameraShake::instance()) c->SetGreyScale(true);
}

void UI_GreyOut::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&) {
  if (CameraShake* c = CameraShake::instance()) c->SetGreyScale(false);
}

void RegisterMenuNavBehaviours() {
  using engine::BehaviourFields;
  namespace SB = engine::StateBehaviours;
  SB::Register("UI_animScreenClear", [](const BehaviourFields& f) {
    auto b = std::make_unique<UI_animScreenClear>();
    b->doesNotClear = f.GetBool("doesNotClear");
    return b;
  });
  SB::Register("UI_PopupClearer", [](const BehaviourFields&) { return std::make_unique<UI_PopupClearer>(); });
  SB::Register("UI_TransitionTimer", [](const BehaviourFields& f) {
    auto b = std::make_unique<UI_TransitionTimer>();
    b->isTransition = f.GetBool("isTransition");
    b->isBG = f.GetBool("isBG");
    return b;
  });
  SB::Register("Button_Darken", [](const BehaviourFields& f) {
    auto b = std::make_unique<Button_Darken>();
    // Fields left out of the data mean a behaviour that darkens by 20 %.
    b->darkenPercentage = f.GetInt("darkenPercentage", 20);
    b->m_doesDarken = f.GetBool("m_doesDarken", true);
    return b;
  });
  SB::Register("UI_GreyOut", [](const BehaviourFields&) { return std::make_unique<UI_GreyOut>(); });
  RegisterBackgroundBehaviours();
}
