/*
 * Declares popups that keep little state of their own: references to buttons and screens, plus the
 * ids of their event subscriptions. They are joined by UI_GameScreenHandler, which they call to
 * change screens, and by static events that the animator hooks raise. Because those events belong
 * to the class and not to an instance, a subscriber must remove its listener before it is
 * destroyed.
 */
#pragma once
// The editor's popups: confirm after a fresh recording, return / are-you-sure, the story
// actions (add a scene or finish) with the preview snapshot, and the animation-state hooks
// that report the end of their animations.
#include <memory>

#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"

class UI_GSTopBar;
class UI_SwitchableScreen;

class UI_ConfirmPopup : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> m_playScene, m_continue, m_deleteScene;
  void Start() override;
  void PlaybackSequence();
  void ShowAddFinishPanel();
  void ShowAreYouSure();
  void ReturnToBackgrounds();

 private:
  engine::Ref<UI_GameScreenHandler> m_handler;
};

class UI_ReturnHomePopup : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> m_confirm;
  engine::Ref<UI_GameScreenHandler> m_handler;
  // The destination last given to Initialise; the click action itself is bound there and does not
  // read this field.
  destination m_goesHome = destination::home;
  void Initialise(destination home);
  void ClearGame();
};

class UI_StoryActionScreenPreview : public engine::Component {
 public:
  engine::Ref<engine::ui::RawImage> m_image;
  void Initialise();
  void Clear();
  void OnDestroy() override;
  // Null until a snapshot has been taken, and null again after Clear.
  const engine::TexturePtr& texture() const { return tex; }

 private:
  engine::Ref<engine::Animator> m_anim;
  engine::TexturePtr tex;
  // Subscription to UI_PreviewDone::e_animDone; 0 means none.
  engine::EventId sub_ = 0;
};

class UI_FinishStoryPopup : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> m_continueButton;
  // Object carrying UI_StoryActionScreenPreview; ShowPreview activates it before asking for the
  // snapshot.
  engine::Ref<engine::SceneObject> m_previewImage;
  engine::Ref<UI_SwitchableScreen> m_areYouSurePopup, m_readyPopup;
  // The screen component on this popup's own object, looked up at each call; null when there is
  // none.
  UI_SwitchableScreen* m_screen() const;

  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;
  void Initialise();
  void Open();
  void Close();
  void ForceOpen();
  void ShowEverything();
  void ShowContinue();
  void ShowPreview();
  void ShowReadyPopup();
  void LoadButtonList();
  void Record();
  void CloseAndReturn();

 private:
  // Copied again from the game screen handler before the button list is used, so a replaced bar is
  // picked up.
  engine::Ref<UI_GSTopBar> m_topBarHandler;
  engine::EventId sub_ = 0;
  // True once Start has added its listeners; Start does nothing after that.
  bool wired_ = false;
};

class UI_PreviewDone : public engine::StateMachineBehaviour {
 public:
  using d_UIPrev = engine::Event<>;
  // Shared by all instances of the hook, so one preview ending notifies every listener.
  static d_UIPrev e_animDone;
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

class UI_PulseDone : public engine::StateMachineBehaviour {
 public:
  using d_UIPulse = engine::Event<>;
  static d_UIPulse e_animDone;
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

class UI_AnimTrigger : public engine::StateMachineBehaviour {
 public:
  using AnimTrigger = engine::Event<>;
  static AnimTrigger triggerEvent;
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};
