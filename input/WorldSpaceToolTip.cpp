/*
 * Runs the tooltip in two separate halves: triggers that start its animations, and a per-frame
 * step that moves it. StartFollow, EndFollow and forceClose only set texts and triggers;
 * isFollowing is switched by the hooks on the card's own animation states, so following begins and
 * ends with those states rather than with the calls. While it is on, LateUpdate picks a target,
 * preferring the current selection, and places the card beside it.
 */
#include "input/WorldSpaceToolTip.h"

#include "engine/anim/AnimatorController.h"
#include "recording/SceneObjectHandler.h"
#include "recording/SpawnableAsset.h"
#include "tutorials/TutorialUIHandler.h"

engine::Animator* WorldSpaceToolTip::own() { return GetComponent<engine::Animator>(); }

engine::ui::Canvas* WorldSpaceToolTip::canvas() { return GetComponent<engine::ui::Canvas>(); }

void WorldSpaceToolTip::StartFollow() {
  TutorialUIHandler* tutorials = TutorialUIHandler::Instance.get();
  // Without a tutorial handler the step counts as intTutAddChar, which shows the drag text but
  // gives the hand no gesture.
  const tutType step = tutorials ? tutorials->currentIntTut : tutType::intTutAddChar;
  object().SetActive(true);
  if (engine::Animator* a = own()) {
    // An Out still pending from an earlier EndFollow could otherwise close the card right after it
    // opens.
    a->ResetTrigger("Out");
    a->SetTrigger("In");
  }
  // Both texts are hidden first so that exactly one is left showing, whichever step was shown
  // before.
  if (setEmoteText) setEmoteText->SetActive(false);
  if (dragCharText) dragCharText->SetActive(false);
  engine::Animator* hand = tutorialHand.get();
  if (step == tutType::intTutSelectEmote) {
    if (setEmoteText) setEmoteText->SetActive(true);
    if (hand) {
      hand->ResetTrigger("Idle");
      hand->SetTrigger("Emote");
    }
    return;
  }
  if (dragCharText) dragCharText->SetActive(true);
  if (step == tutType::intTutDragChar && hand) {
    hand->ResetTrigger("Idle");
    hand->SetTrigger("Drag");
  }
}

// Leaves isFollowing alone, so the card keeps to its target while the closing animation plays.
void WorldSpaceToolTip::EndFollow() {
  object().SetActive(true);
  if (engine::Animator* a = own()) a->SetTrigger("Out");
  if (engine::Animator* hand = tutorialHand.get()) hand->SetTrigger("Idle");
}

// Clears both ordinary triggers so that neither can fire after the forced close.
void WorldSpaceToolTip::forceClose() {
  if (engine::Animator* a = own()) {
    a->ResetTrigger("In");
    a->ResetTrigger("Out");
    a->SetTrigger("ForceClose");
  }
  if (engine::Animator* hand = tutorialHand.get()) hand->SetTrigger("Idle");
}

bool WorldSpaceToolTip::OnMessage(const std::string& method, const std::string&) {
  if (method == "StartFollow")
    StartFollow();
  else if (method == "EndFollow")
    EndFollow();
  else if (method == "forceClose")
    forceClose();
  else
    return false;
  return true;
}

// An object without a SpawnableAsset cannot be despawned in this sense and stays the target.
void WorldSpaceToolTip::dropGoneTarget() {
  engine::SceneObject* t = target.get();
  if (!t) {
    target.reset();
    return;
  }
  auto* asset = t->GetComponent<SpawnableAsset>();
  if (asset && asset->despawned()) target.reset();
}

void WorldSpaceToolTip::LateUpdate() {
  if (!isFollowing) return;
  SceneObjectHandler* h = SceneObjectHandler::instance();
  dropGoneTarget();
  if (h && h->m_currentSelection) {
    target = h->m_currentSelection;
    // The selection may itself be an asset already despawned, so it gets the same check; if it
    // fails, the search below takes over.
    dropGoneTarget();
  }
  // Reached only with no usable selection or earlier target. The first asset not despawned wins:
  // if the first of three is gone, the second is taken.
  if (!target && h && h->m_spawnedAssets) {
    SpawnableAsset* first = nullptr;
    for (SpawnableAsset* a : h->SpawnedAssets())
      if (!a->despawned()) {
        first = a;
        break;
      }
    if (!first) {
      // Only the canvas is switched off. isFollowing stays true, so the card reappears once there
      // is an asset to follow.
      if (engine::ui::Canvas* c = canvas()) c->setEnabled(false);
      return;
    }
    target = &first->object();
  }
  engine::SceneObject* t = target.get();
  if (!t) return;
  if (engine::ui::Canvas* c = canvas()) c->setEnabled(true);
  // With the default offset, a target at (1, 0, 5) puts the card at (1, 2.4, 4).
  transform().setPosition(t->transform().position() + offset);
}

// ---- hooks ---------------------------------------------------------------------------

namespace {
// Gives null when there is no handler, its reference is empty or it holds another component type.
WorldSpaceToolTip* handlersToolTip() {
  TutorialUIHandler* h = TutorialUIHandler::Instance.get();
  return h ? dynamic_cast<WorldSpaceToolTip*>(h->worldSpaceToolTip.get()) : nullptr;
}
}  // namespace

// Finds the card through the handler and ignores the animator passed in, so this hook can sit on
// an animator other than the card's.
void ShowWorldSpaceToolTip::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&) {
  if (WorldSpaceToolTip* t = handlersToolTip()) t->StartFollow();
}

void HideWorldSpaceToolTop::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&) {
  if (TutorialUIHandler* h = TutorialUIHandler::Instance.get()) h->worldSpaceToolTipFollow(false);
}

// Unlike the show hook, this one looks on the animator's own object, so it works only in the
// card's own controller.
void WorldSpaceToolTipAnimationsStart::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&) {
  if (auto* t = animator.GetComponent<WorldSpaceToolTip>()) t->setisFollowing(true);
}

void WorldSpaceToolTipAnimationsEnd::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&) {
  if (auto* t = animator.GetComponent<WorldSpaceToolTip>()) t->setisFollowing(false);
}

// The strings are lookup keys and must keep their exact spelling, "Top" included. The hooks hold
// no settings, so the factories ignore the fields and build a new instance per call.
void RegisterToolTipBehaviours() {
  namespace SB = engine::StateBehaviours;
  SB::Register("ShowWorldSpaceToolTip",
               [](const engine::BehaviourFields&) { return std::make_unique<ShowWorldSpaceToolTip>(); });
  SB::Register("HideWorldSpaceToolTop",
               [](const engine::BehaviourFields&) { return std::make_unique<HideWorldSpaceToolTop>(); });
  SB::Register("WorldSpaceToolTipAnimationsStart",
               [](const engine::BehaviourFields&) { return std::make_unique<WorldSpaceToolTipAnimationsStart>(); });
  SB::Register("WorldSpaceToolTipAnimationsEnd",
               [](const engine::BehaviourFields&) { return std::make_unique<WorldSpaceToolTipAnimationsEnd>(); });
}
