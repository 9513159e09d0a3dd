/*
 * Fires the intro and outro triggers of a background overlay, by direct call or by a message
 * carrying the method's name. Only the outro raises the shared transition flag. BGRemover, once
 * registered, removes the animated object when its state ends.
 */
#include "scene/BackgroundAnimationHandler.h"

#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"

bool UI_BGAnimationHandler::s_isTransitioning = false;

engine::Animator* UI_BGAnimationHandler::findAnimator() {
  // Looked up on first use and kept; a failed lookup is tried again at the next call.
  if (!m_transition) m_transition = GetComponent<engine::Animator>();
  return m_transition.get();
}

void UI_BGAnimationHandler::PlayIntro() {
  if (engine::Animator* a = findAnimator()) a->SetTrigger("Intro");
}

void UI_BGAnimationHandler::PlayOutro() {
  engine::Animator* a = findAnimator();
  // Raised before the trigger, and even when no animator is found.
  s_isTransitioning = true;
  if (a) a->SetTrigger("Outro");
}

bool UI_BGAnimationHandler::OnMessage(const std::string& method, const std::string&) {
  if (method == "PlayIntro") {
    PlayIntro();
    return true;
  }
  if (method == "PlayOutro") {
    PlayOutro();
    return true;
  }
  // False tells the caller that the name was not handled here.
  return false;
}

void BGRemover::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&) {
  engine::Engine::Get().Destroy(&animator.object());
}

void RegisterBackgroundBehaviours() {
  engine::StateBehaviours::Register("BGRemover",
                                    [](const engine::BehaviourFields&) { return std::make_unique<BGRemover>(); });
}
