#pragma once
// The editor's scene bar: one button per recorded scene (its background as the picture) with
// a small menu (play, edit, delete), the add-scene button while the story has room, and the
// navigation buttons (back, home, back to My Stories, help, stop recording).
#include <memory>
#include <optional>
#include <vector>

#include "editor_ui/UI_GSBar.h"
#include "engine/core/Event.h"
#include "engine/ui/Ui.h"
#include "story/StoryModel.h"

class UI_GameScreenHandler;
class UI_FinishStoryPopup;
class UI_SwitchableScreen;
class UI_GSTopBar;
class MoveBoundary;

class UI_SequenceSelectionRollout : public engine::Component {
 public:
  using d_Rollout = engine::Event<>;
  static d_Rollout e_rolledOut;
  static constexpr const char* kIsOut = "isOut";
  engine::Ref<engine::ui::Button> m_edit, m_delete, m_playback;
  engine::Ref<UI_FinishStoryPopup> m_storyActions;
  engine::Ref<class UI_SequenceSelectionButton> m_button;
  engine::Ref<engine::Animator> m_anim;

  void Initialise(UI_FinishStoryPopup* storyActions, UI_SequenceSelectionButton* button);
  void Start() override;
  void Deregister();
  void ToggleRollout();
  void ShowRollout();
  void HideRollout();
  void SetEditButton(bool on);
  void PlaybackSequence();
  void GoToEdit();
  void DeleteSequence();
  void CloseAndReturn();
  void OnDestroy() override;
  bool isOut() const { return out_; }

 private:
  UI_GSTopBar* bar() const;
  engine::EventId sub_ = 0, returnSub_ = 0;
  bool out_ = false;
  bool wired_ = false;
};

class UI_SequenceSelectionButton : public engine::Component {
 public:
  using d_seqBtn = engine::Event<>;
  static d_seqBtn e_selected;
  std::shared_ptr<Sequence> sequence;
  engine::Ref<engine::ui::Button> btn;
  engine::Ref<engine::ui::Image> image;
  engine::Ref<engine::SceneObject> borderMask;
  engine::Ref<engine::Animator> m_anim;
  engine::Ref<UI_GSTopBar> m_selectionHandler;
  engine::Ref<UI_SequenceSelectionRollout> m_rollout;
  bool m_isSelected = false;

  void Initialise(std::shared_ptr<Sequence> seq, UI_GSTopBar* handler, bool doesSelect);
  void Start() override;
  void Select();
  void Deselect();
  void OpenSequence();
  void DisplayButton();
  void ShowButton();
  void HideButton();
  void UpdateButtonImage();
  void UpdateCurrentImage();
  void DeleteSequence();
  void OnDestroy() override;

 private:
  engine::EventId selSub_ = 0, bgSub_ = 0, previewSub_ = 0, clickSub_ = 0;
  bool subscribed_ = false;
};

class UI_SequenceAddButton : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> btn;
  engine::Ref<UI_GSTopBar> m_sequenceHandler;
  void Initialise(UI_GSTopBar* handler);
  void AddNewSequence();

 private:
  bool hasListener = false;
};

class UI_GSTopBar : public UI_GSBar {
 public:
  engine::Ref<engine::ui::Button> m_recordButton, m_hideButton, m_homeButton, m_backButton, m_backStories, m_helpButton;
  engine::Template buttonTemplate;
  engine::Template m_placeholder;
  engine::Ref<engine::SceneObject> holder;
  engine::Ref<UI_SwitchableScreen> m_gameplaySettings;
  engine::Ref<UI_FinishStoryPopup> m_storyActionsScreen;
  engine::Ref<UI_SwitchableScreen> m_addNewScenePopup;
  engine::Ref<UI_SequenceSelectionButton> m_currentSelectionBtn;
  std::optional<std::vector<engine::Ref<UI_SequenceSelectionButton>>> m_spawnedButtons;
  int sequenceCount = 0;
  bool m_showAssets = false;
  engine::Ref<engine::Animator> m_hideAnimator;
  // Holds back, home, stories and help apart from the bar, so they stay while the scene
  // strip is hidden in the background and object steps.
  engine::Ref<engine::SceneObject> m_navigation;

  void Start() override;
  void Initialise(UI_GameScreenHandler* handler);
  void ShowBar() override;
  void HideBar() override;
  void LoadButtonList();
  UI_SequenceSelectionButton* AddSequence(std::shared_ptr<Sequence> seq, bool select);
  void StopRecording();
  void ShowSettings();
  void ToggleBarAndAnimate();
  void ToggleRecordButton(bool b);
  void ToggleHomeButton(bool b);
  void ToggleBackButton(bool b);
  void ToggleBackStories(bool b);
  // Shows or hides the navigation buttons (hidden while a scene counts down, records or plays).
  void ShowNavigation(bool on);

  UI_GameScreenHandler* handler() const { return m_handler.get(); }
  UI_SequenceAddButton* addButton() const;
  // The live scene buttons in display order (tests).
  std::vector<UI_SequenceSelectionButton*> Buttons() const;
  void ClearButtons();
  void RemoveButton(UI_SequenceSelectionButton* b);
  void KeepAddButtonLast();
  static int MaxSequences();

 private:
  void ShowAddButton();
  void WireButtons();
  engine::Ref<UI_GameScreenHandler> m_handler;
  engine::Ref<MoveBoundary> m_boundaryCanvas;
  engine::Ref<engine::SceneObject> m_spawnedAddButton;
  bool wired_ = false;
};
