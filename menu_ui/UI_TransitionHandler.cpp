/*
 * Plays one of four covering wipes by handing the animator a type and a trigger.
 * DoRandomTransition raises the shared s_isTransitioning flag and calls Transition, which lowers
 * it again only when nothing can play; after a normal start the flag is still set on return.
 */
#include "menu_ui/UI_TransitionHandler.h"

#include <random>

#include "diagnostics/Debug.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/UiBuild.h"

bool UI_TransitionHandler::s_isTransitioning = false;

// Looks the animator up on demand, so a transition may be asked for before Start has run.
engine::Animator* UI_TransitionHandler::animator() {
  if (!m_transition) m_transition = GetComponent<engine::Animator>();
  return m_transition.get();
}

void UI_TransitionHandler::Start() { m_transition = GetComponent<engine::Animator>(); }

void UI_TransitionHandler::DoRandomTransition() {
  static std::mt19937 rng{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, kVariants - 1);
  // Raised before the call, since Transition may clear it; the other way round a failed start
  // would leave it set.
  s_isTransitioning = true;
  Transition(pick(rng));
}

void UI_TransitionHandler::Transition(int transition) {
  engine::Animator* a = animator();
  if (!a || !object().activeInHierarchy()) {
    // Nothing would play, so nothing would ever clear the flag.
    Debug::Log("transition overlay cannot play");
    s_isTransitioning = false;
    return;
  }
  // The type goes in before the trigger, so the wipe is already chosen when the trigger is
  // consumed.
  a->SetInteger("TransitionType", transition);
  a->SetTrigger("Transition");
}

engine::SceneObject* BuildTransitionOverlay(engine::SceneObject* canvas) {
  using namespace engine;
  SceneObject* root = ui::Build::Stretched(canvas, "TransitionOverlay");
  const Color colours[UI_TransitionHandler::kVariants] = {
      {0.98f, 0.76f, 0.22f, 1}, {0.36f, 0.72f, 0.96f, 1}, {0.55f, 0.85f, 0.42f, 1}, {0.96f, 0.52f, 0.62f, 1}};
  for (int i = 0; i < UI_TransitionHandler::kVariants; ++i) {
    SceneObject* wipe = ui::Build::Stretched(root, "Wipe" + std::to_string(i));
    auto* img = wipe->AddComponent<ui::Image>();
    img->color = colours[i];
    wipe->SetActive(false);
  }
  root->AddComponent<Animator>(AnimatorControllers::Get("transition"));
  root->AddComponent<UI_TransitionHandler>();
  return root;
}
