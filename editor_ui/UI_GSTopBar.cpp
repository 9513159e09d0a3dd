/*
 * Builds and runs the editor's top bar: a row of buttons, one for each recorded scene of the
 * current story, each with a drop-down menu to play, edit or delete its scene. ShowBar rebuilds
 * the row from RecordSequence's current story, and HideBar throws the scene buttons away, so
 * nothing kept on a button outlives a hide. Buttons and menus share two static events that keep a
 * single selection and a single open menu. The menus find their target through the bar's
 * m_currentSelectionBtn, and the add button is limited by sequenceCount. Wherever another scene is
 * loaded, the story is saved first.
 */
#include "editor_ui/UI_GSTopBar.h"

#include <algorithm>

#include "diagnostics/Debug.h"
#include "editor_ui/UI_EditorPopups.h"
#include "editor_ui/UI_GSBackgroundHandler.h"
#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "menu_ui/UI_SwitchableScreen.h"
#include "recording/RecordSequence.h"
#include "scene/BackgroundManager.h"
#include "scene/CameraShake.h"
#include "scene/MoveBoundary.h"
#include "startup/config/Config.h"
#include "startup/config/StartupQuality.h"

// Static, so one raise reaches every subscribed menu or button, the raiser included. That is why
// the raisers set their own state after the raise and not before it.
UI_SequenceSelectionRollout::d_Rollout UI_SequenceSelectionRollout::e_rolledOut;
UI_SequenceSelectionButton::d_seqBtn UI_SequenceSelectionButton::e_selected;

namespace {
void grey(bool on) {
  if (CameraShake* c = CameraShake::instance()) c->SetGreyScale(on);
}
void setActive(engine::ui::Button* b, bool on) {
  if (b) b->object().SetActive(on);
}
}  // namespace

// ---- menu under a scene button -------------------------------------------------------

UI_GSTopBar* UI_SequenceSelectionRollout::bar() const {
  return m_button ? m_button->m_selectionHandler.get() : nullptr;
}

// Called from the scene button's Initialise. The menu starts switched off, and the sub_ check
// keeps a repeated call from subscribing twice.
void UI_SequenceSelectionRollout::Initialise(UI_FinishStoryPopup* storyActions, UI_SequenceSelectionButton* button) {
  object().SetActive(false);
  if (!sub_) sub_ = e_rolledOut.Add([this] { HideRollout(); });
  if (!m_anim) m_anim = GetComponent<engine::Animator>();
  m_button = button;
  m_storyActions = storyActions;
}

void UI_SequenceSelectionRollout::Start() {
  if (!m_anim) m_anim = GetComponent<engine::Animator>();
  if (wired_) return;
  wired_ = true;
  if (m_playback) m_playback->onClick.Add([this] { PlaybackSequence(); });
  if (m_edit) m_edit->onClick.Add([this] { GoToEdit(); });
  if (m_delete) m_delete->onClick.Add([this] { DeleteSequence(); });
}

// Runs from ClearButtons and again from OnDestroy. Zeroing sub_ keeps the second call from using a
// stale id, and lets Initialise subscribe again.
void UI_SequenceSelectionRollout::Deregister() {
  e_rolledOut.Remove(sub_);
  sub_ = 0;
}

void UI_SequenceSelectionRollout::OnDestroy() {
  Deregister();
  RecordSequence::e_playbackFinished.Remove(returnSub_);
}

void UI_SequenceSelectionRollout::ToggleRollout() {
  if (out_)
    HideRollout();
  else
    ShowRollout();
}

// The raise closes all subscribed menus, this one too, so out_ and the animator flag must be set
// after it. Raising last would close the menu that was just opened.
void UI_SequenceSelectionRollout::ShowRollout() {
  object().SetActive(true);
  e_rolledOut.Raise();
  out_ = true;
  if (m_anim) m_anim->SetBool(kIsOut, true);
  SetEditButton(true);
}

void UI_SequenceSelectionRollout::HideRollout() {
  out_ = false;
  if (m_anim) m_anim->SetBool(kIsOut, false);
}

void UI_SequenceSelectionRollout::SetEditButton(bool on) {
  if (m_edit) m_edit->setInteractable(on);
}

// Plays the scene of the bar's selected button. If another scene is loaded, the story is saved
// before the switch; if it is already current, playback starts without a reload. The finish
// handler is added once, however often play is pressed, and CloseAndReturn removes it.
void UI_SequenceSelectionRollout::PlaybackSequence() {
  RecordSequence* rs = RecordSequence::instance();
  UI_GSTopBar* b = bar();
  if (!rs || !b || !b->m_currentSelectionBtn) return;
  auto seq = b->m_currentSelectionBtn->sequence;
  if (!rs->IsCurrent(seq)) {
    rs->SaveStory();
    rs->LoadSequence(seq, true);
  }
  rs->PlaybackSequence();
  if (m_storyActions) m_storyActions->Close();
  if (!returnSub_) returnSub_ = RecordSequence::e_playbackFinished.Add([this] { CloseAndReturn(); });
  grey(false);
}

// Runs once per playback: it drops its own subscription, so later playbacks started elsewhere
// don't bring up the add/finish panel through this menu.
void UI_SequenceSelectionRollout::CloseAndReturn() {
  grey(false);
  if (auto* gs = UI_GameScreenHandler::instance()) gs->ShowAddFinishPanel(false);
  RecordSequence::e_playbackFinished.Remove(returnSub_);
  returnSub_ = 0;
}

// Unlike playback, this saves and reloads even when the scene is already current. It then moves to
// the frame at sequenceLength, so editing opens at the end of the scene and not at its start.
void UI_SequenceSelectionRollout::GoToEdit() {
  grey(false);
  RecordSequence* rs = RecordSequence::instance();
  UI_GSTopBar* b = bar();
  if (!rs || !b || !b->m_currentSelectionBtn) return;
  auto seq = b->m_currentSelectionBtn->sequence;
  rs->SaveStory();
  rs->LoadSequence(seq, true);
  if (seq) rs->PlaySequenceFrame(seq->sequenceLength);
  if (auto* gs = UI_GameScreenHandler::instance()) gs->ShowEditScreen();
}

// Only opens the confirmation popup; the deletion happens in the handler put on the first button
// found inside it. Without a popup nothing is deleted.
void UI_SequenceSelectionRollout::DeleteSequence() {
  auto* gs = UI_GameScreenHandler::instance();
  UI_SwitchableScreen* sure = m_storyActions ? m_storyActions->m_areYouSurePopup.get() : nullptr;
  if (!sure) return;
  sure->object().SetActive(true);
  sure->Open();
  // Confirming deletes the scene of this menu's button.
  if (auto* confirm = sure->object().GetComponentInChildren<engine::ui::Button>()) {
    (void)gs;
    // The popup is reused for each scene, so the handler of an earlier request must go first.
    // Otherwise one confirmation would also delete the scene asked about before.
    confirm->onClick.Clear();
    engine::Ref<UI_SequenceSelectionButton> btn = m_button;
    engine::Ref<UI_SwitchableScreen> popup = sure;
    // Captures refs and not this, and tests them when the click comes, because the row may have
    // been rebuilt between opening the popup and confirming.
    confirm->onClick.Add([btn, popup] {
      if (popup) popup->Close();
      // The only scene is never deleted: the story goes back to its background step.
      RecordSequence* rs = RecordSequence::instance();
      auto* h = UI_GameScreenHandler::instance();
      // With one scene left the handler returns before DeleteSequence, so the list is never
      // emptied from here. With two, the deletion goes ahead and leaves one.
      if (rs && rs->currentStory && rs->currentStory->objects && rs->currentStory->objects->Count() <= 1) {
        auto* cp = h && h->m_confirmPopup ? h->m_confirmPopup->GetComponent<UI_ConfirmPopup>() : nullptr;
        if (cp) cp->ReturnToBackgrounds();
        return;
      }
      if (btn) btn->DeleteSequence();
      if (auto* h = UI_GameScreenHandler::instance()) h->ShowAddFinishPanel(false);
    });
  }
}

// ---- scene button --------------------------------------------------------------------

void UI_SequenceSelectionButton::Initialise(std::shared_ptr<Sequence> seq, UI_GSTopBar* handler, bool doesSelect) {
  // Call once per button: subscriptions are guarded against repeats, but sequenceCount goes up by
  // one on each call with a handler. The e_selected subscription comes before Select, so the
  // button also hears later selections and gives way to them.
  sequence = std::move(seq);
  m_selectionHandler = handler;
  if (!m_anim) m_anim = GetComponent<engine::Animator>();
  if (!btn) btn = GetComponent<engine::ui::Button>();
  if (btn && !clickSub_) clickSub_ = btn->onClick.Add([this] { OpenSequence(); });
  if (!selSub_) selSub_ = e_selected.Add([this] { Deselect(); });
  subscribed_ = true;
  if (!bgSub_) bgSub_ = UI_BackgroundUpdateButton::e_buttonPressed.Add([this] { UpdateButtonImage(); });
  UpdateButtonImage();
  // A button created as selected waits for the preview animation to finish before it plays its
  // "Show" trigger; the others get no such subscription.
  if (doesSelect) {
    Select();
    if (!previewSub_) previewSub_ = UI_PreviewDone::e_animDone.Add([this] { ShowButton(); });
  } else {
    Deselect();
  }
  if (handler) handler->sequenceCount += 1;
  if (!m_rollout) m_rollout = GetComponentInChildren<UI_SequenceSelectionRollout>(true);
  if (m_rollout && handler) m_rollout->Initialise(handler->m_storyActionsScreen.get(), this);
}

// Covers a button that starts without Initialise having run, so that it still gives way when
// another is selected.
void UI_SequenceSelectionButton::Start() {
  if (!subscribed_ && !selSub_) selSub_ = e_selected.Add([this] { Deselect(); });
}

void UI_SequenceSelectionButton::OnDestroy() {
  e_selected.Remove(selSub_);
  UI_BackgroundUpdateButton::e_buttonPressed.Remove(bgSub_);
  UI_PreviewDone::e_animDone.Remove(previewSub_);
}

// The raise deselects all subscribed buttons, this one as well, so the highlight and m_isSelected
// are set afterwards.
void UI_SequenceSelectionButton::Select() {
  e_selected.Raise();
  m_isSelected = true;
  if (image) image->color = engine::Color::white();
  if (borderMask) borderMask->SetActive(true);
  if (m_selectionHandler) m_selectionHandler->m_currentSelectionBtn = this;
}

void UI_SequenceSelectionButton::Deselect() {
  m_isSelected = false;
  if (borderMask) borderMask->SetActive(false);
  if (image) image->color = {0.25f, 0.25f, 0.25f, 0.85f};
}

// Selects the button and toggles its menu; it loads no scene. Loading waits until play or edit is
// chosen there.
void UI_SequenceSelectionButton::OpenSequence() {
  if (m_selectionHandler) m_selectionHandler->m_currentSelectionBtn = this;
  Select();
  if (m_rollout) m_rollout->ToggleRollout();
}

void UI_SequenceSelectionButton::DisplayButton() {
  if (m_anim) m_anim->SetTrigger("Display");
}
void UI_SequenceSelectionButton::ShowButton() {
  if (m_anim) m_anim->SetTrigger("Show");
  UI_PreviewDone::e_animDone.Remove(previewSub_);
  previewSub_ = 0;
}
void UI_SequenceSelectionButton::HideButton() {
  if (m_anim) m_anim->SetTrigger("Hide");
}

void UI_SequenceSelectionButton::UpdateButtonImage() {
  BackgroundManager* bm = BackgroundManager::instance();
  if (image && bm && sequence) image->sprite = bm->GetPreviewImage(sequence->backgroundId);
}
void UI_SequenceSelectionButton::UpdateCurrentImage() {
  if (m_isSelected) UpdateButtonImage();
}

// Removes the scene from the story, then loads a neighbour. With scenes A, B, C, deleting B (i =
// 1) loads list[0], A; deleting A (i = 0) loads the new list[0], B. The scene is matched by
// pointer, and if it isn't in the story nothing changes.
void UI_SequenceSelectionButton::DeleteSequence() {
  RecordSequence* rs = RecordSequence::instance();
  if (!rs || !rs->currentStory || !rs->currentStory->objects || !sequence) return;
  auto& list = *rs->currentStory->objects;
  const auto& items = list.Items();
  auto it = std::find(items.begin(), items.end(), sequence);
  if (it == items.end()) return;
  const size_t i = static_cast<size_t>(it - items.begin());
  list.RemoveAt(i);
  if (m_selectionHandler) m_selectionHandler->sequenceCount -= 1;
  rs->SaveStory();
  if (list.Count() > 0) rs->LoadSequence(list[i == 0 ? 0 : i - 1], true);
  // The bar must forget the button before it is destroyed, or the row and m_currentSelectionBtn
  // would still refer to it.
  if (m_selectionHandler) m_selectionHandler->RemoveButton(this);
  engine::Engine::Get().Destroy(&object());
  // Closes the gap in the numbering: after B goes, A and C carry 0 and 1 instead of 0 and 2.
  // LoadButtonList places buttons by this index, so the second save is needed to store it.
  for (int32_t k = 0; k < list.Count(); ++k)
    if (list[static_cast<size_t>(k)]) list[static_cast<size_t>(k)]->sequenceIndex = k;
  rs->SaveStory();
}

// ---- add button ----------------------------------------------------------------------

void UI_SequenceAddButton::Initialise(UI_GSTopBar* handler) {
  // May run repeatedly on the same object, as the new-scene popup's accept button is passed here
  // each time the popup is shown. hasListener keeps one click from adding several scenes, while
  // the limit is checked afresh on each call.
  m_sequenceHandler = handler;
  if (!btn) btn = GetComponent<engine::ui::Button>();
  if (btn && !hasListener) {
    hasListener = true;
    btn->onClick.Add([this] { AddNewSequence(); });
  }
  if (btn && handler) btn->setInteractable(handler->sequenceCount < UI_GSTopBar::MaxSequences());
}

// Saves the old scene before the new one is added and loaded. The new scene gets no button here;
// LoadButtonList gives it one once it has been recorded.
void UI_SequenceAddButton::AddNewSequence() {
  auto* gs = UI_GameScreenHandler::instance();
  RecordSequence* rs = RecordSequence::instance();
  if (gs) {
    if (auto* fp = gs->finishPopup()) fp->Close();
    gs->ShowBackgroundScreen();
  }
  if (!rs) return;
  rs->SaveStory();
  UI_GSTopBar* bar = m_sequenceHandler.get();
  if (!bar && gs) bar = gs->m_topBarHandler.get();
  if (bar && bar->m_currentSelectionBtn) bar->m_currentSelectionBtn->Deselect();
  auto seq = rs->AddNewStorySequence();
  rs->LoadSequence(seq, true);
  if (bar) bar->KeepAddButtonLast();
  grey(false);
}

// ---- bar -----------------------------------------------------------------------------

int UI_GSTopBar::MaxSequences() {
  // Low quality halves the limit with integer division, so 5 becomes 2 and 1 becomes 0. Without a
  // Config the limit is 0 and no scene can be added.
  const int m = Config::instance() ? Config::instance()->m_maxSequences : 0;
  return StartupQuality::m_lowQuality ? m / 2 : m;
}

void UI_GSTopBar::Start() { WireButtons(); }

// The bar's object is inactive until a scene is kept, so its start may come late or never:
// the buttons are wired when the editor initialises the bar.
void UI_GSTopBar::WireButtons() {
  if (wired_) return;
  wired_ = true;
  if (m_backStories)
    m_backStories->onClick.Add([this] {
      if (m_handler) m_handler->ShowReturnPopup(destination::mystories);
    });
  if (m_homeButton)
    m_homeButton->onClick.Add([this] {
      if (m_handler) m_handler->ShowReturnPopup(destination::home);
    });
  if (m_recordButton) m_recordButton->onClick.Add([this] { StopRecording(); });
  if (m_helpButton) m_helpButton->onClick.Add([this] { ShowSettings(); });
  if (m_backButton)
    m_backButton->onClick.Add([this] {
      if (m_handler) m_handler->MoveToPrevious();
    });
  if (m_hideButton) m_hideButton->onClick.Add([this] { ToggleBarAndAnimate(); });
}

void UI_GSTopBar::Initialise(UI_GameScreenHandler* handler) {
  // Cleared before HideBar so that the "Out" trigger isn't fired for a bar that was never shown in
  // this session.
  m_isShown = false;
  m_handler = handler;
  WireButtons();
  ToggleRecordButton(false);
  HideBar();
  ClearButtons();
  m_boundaryCanvas = engine::Engine::Get().FindObjectOfType<MoveBoundary>(true);
}

void UI_GSTopBar::ShowNavigation(bool on) {
  if (m_navigation) m_navigation->SetActive(on);
  // Help has nowhere to go until there is a settings screen.
  setActive(m_helpButton.get(), static_cast<bool>(m_gameplaySettings));
}

// The "In" trigger fires only on the change from hidden to shown, but the row is rebuilt on each
// call, so calling this on a visible bar refreshes it.
void UI_GSTopBar::ShowBar() {
  if (auto* p = panelObject()) p->SetActive(true);
  if (!m_isShown) {
    m_isShown = true;
    fire("In");
  }
  if (m_boundaryCanvas) m_boundaryCanvas->setTopBarActive(true);
  ShowNavigation(true);
  LoadButtonList();
}

void UI_GSTopBar::HideBar() {
  if (auto* p = panelObject()) p->SetActive(false);
  if (m_isShown) {
    m_isShown = false;
    fire("Out");
  }
  if (m_boundaryCanvas) m_boundaryCanvas->setTopBarActive(false);
  ToggleBackButton(false);
  ClearButtons();
}

void UI_GSTopBar::ToggleBarAndAnimate() {
  if (m_isShown)
    HideBar();
  else
    ShowBar();
  if (m_isShown && m_hideAnimator) m_hideAnimator->SetTrigger("In");
}

void UI_GSTopBar::StopRecording() {
  if (!m_handler) return;
  m_handler->StopActiveRecording();
  if (m_showAssets) m_handler->ShowEditScreen();
}

void UI_GSTopBar::ShowSettings() {
  if (!m_gameplaySettings) return;
  m_gameplaySettings->object().SetActive(true);
  m_gameplaySettings->Open();
}

// Menus are deregistered before the destroy, since a destroyed object can linger as pending and
// would still answer e_rolledOut. The add button is not touched here; LoadButtonList replaces it.
void UI_GSTopBar::ClearButtons() {
  sequenceCount = 0;
  if (m_spawnedButtons) {
    for (auto& b : *m_spawnedButtons) {
      if (!b) continue;
      if (b->m_rollout) b->m_rollout->Deregister();
      engine::Engine::Get().Destroy(&b->object());
    }
  }
  m_spawnedButtons.reset();
}

// Also sweeps out refs that have become empty. It doesn't change sequenceCount, which
// DeleteSequence lowers itself.
void UI_GSTopBar::RemoveButton(UI_SequenceSelectionButton* b) {
  if (!m_spawnedButtons) return;
  std::erase_if(*m_spawnedButtons,
                [b](const engine::Ref<UI_SequenceSelectionButton>& r) { return !r || r.get() == b; });
  if (m_currentSelectionBtn == b) m_currentSelectionBtn.reset();
}

// m_spawnedButtons is in creation order, so the result is sorted by sibling index to match the row
// on screen. Buttons waiting to be destroyed are left out.
std::vector<UI_SequenceSelectionButton*> UI_GSTopBar::Buttons() const {
  std::vector<UI_SequenceSelectionButton*> out;
  if (m_spawnedButtons)
    for (auto& b : *m_spawnedButtons)
      if (b && !b->object().destroyPending()) out.push_back(b.get());
  std::sort(out.begin(), out.end(),
            [](auto* a, auto* b) { return a->transform().GetSiblingIndex() < b->transform().GetSiblingIndex(); });
  return out;
}

UI_SequenceAddButton* UI_GSTopBar::addButton() const {
  return m_spawnedAddButton && !m_spawnedAddButton->destroyPending()
             ? m_spawnedAddButton->GetComponent<UI_SequenceAddButton>()
             : nullptr;
}

void UI_GSTopBar::KeepAddButtonLast() {
  if (!m_spawnedAddButton) {
    Debug::LogSpam("No add button available");
    return;
  }
  m_spawnedAddButton->transform().SetAsLastSibling();
}

// Returns null when the template, the holder or the button component is missing, so callers must
// check. An add button already in the row is moved behind the new one.
UI_SequenceSelectionButton* UI_GSTopBar::AddSequence(std::shared_ptr<Sequence> seq, bool select) {
  if (!buttonTemplate || !holder) return nullptr;
  engine::SceneObject* o = engine::Engine::Get().Instantiate(buttonTemplate, holder.get());
  auto* b = o ? o->GetComponent<UI_SequenceSelectionButton>() : nullptr;
  if (!b) return nullptr;
  b->Initialise(std::move(seq), this, select);
  if (!m_spawnedButtons) m_spawnedButtons.emplace();
  m_spawnedButtons->push_back(b);
  if (m_spawnedAddButton) KeepAddButtonLast();
  return b;
}

// Rebuilds the row from nothing. The panel is switched on while the buttons are made and then
// returned to its earlier state, so a hidden bar stays hidden.
void UI_GSTopBar::LoadButtonList() {
  if (m_spawnedAddButton) engine::Engine::Get().Destroy(m_spawnedAddButton.get());
  m_spawnedAddButton.reset();
  ClearButtons();
  m_spawnedButtons.emplace();
  engine::SceneObject* panel = panelObject();
  const bool wasActive = panel ? panel->activeSelf() : true;
  if (panel) panel->SetActive(true);
  RecordSequence* rs = RecordSequence::instance();
  const bool loadGame = m_handler && m_handler->m_type == LoadType::loadGame;
  UI_SequenceSelectionButton* current = nullptr;
  if (rs && rs->currentStory && rs->currentStory->objects) {
    for (auto& seq : *rs->currentStory->objects) {
      // Scenes not yet recorded get no button, so sequenceCount can be lower than the story's own
      // scene count.
      if (!seq || !seq->hasBeenRecorded) continue;
      UI_SequenceSelectionButton* b = AddSequence(seq, false);
      if (!b) continue;
      if (rs->IsCurrent(seq)) {
        current = b;
        b->Select();
        // In a loaded game the current scene's menu opens at once. The button is new and its menu
        // closed, so the toggle inside OpenSequence opens it.
        if (loadGame) b->OpenSequence();
      }
      b->DisplayButton();
    }
  }
  auto buttons = *m_spawnedButtons;
  // If there are any buttons, one ends up selected: the current scene's, or the first when the
  // current scene has no button, as when it is still unrecorded.
  if (current)
    current->Select();
  else if (!buttons.empty() && buttons.front())
    buttons.front()->Select();
  if (panel) panel->SetActive(wasActive);
  for (auto& b : buttons)
    if (b && b->sequence) b->transform().SetSiblingIndex(b->sequence->sequenceIndex);
  if (m_currentSelectionBtn) m_currentSelectionBtn->UpdateCurrentImage();
  ShowAddButton();
  if (loadGame) ToggleHomeButton(true);
}

// Offers a further scene only once the current one has been recorded. With a limit of 4 and 3
// buttons the add button appears; with 4 buttons the code goes straight to ShowContinue.
void UI_GSTopBar::ShowAddButton() {
  RecordSequence* rs = RecordSequence::instance();
  Config* cfg = Config::instance();
  if (!rs || !rs->currentStory || !rs->currentStory->objects || !cfg) return;
  if (rs->currentStory->objects->Count() >= cfg->m_maxStories) return;
  if (!rs->currentSequence || !rs->currentSequence->hasBeenRecorded) return;
  if (sequenceCount < MaxSequences() && m_placeholder && holder) {
    engine::SceneObject* o = engine::Engine::Get().Instantiate(m_placeholder, holder.get());
    if (o) {
      m_spawnedAddButton = o;
      KeepAddButtonLast();
      if (auto* add = o->GetComponent<UI_SequenceAddButton>()) add->Initialise(this);
    }
    if (m_handler && m_handler->m_type == LoadType::newGame && m_addNewScenePopup) {
      m_addNewScenePopup->object().SetActive(true);
      m_addNewScenePopup->Open();
      // The path must match the popup's object names. If it finds nothing, the popup still opens
      // but its accept button isn't connected.
      if (engine::Transform* t = m_addNewScenePopup->transform().Find("Panel_Popup_Area/Panel_Content/Button_Accept"))
        if (auto* add = t->object().GetComponent<UI_SequenceAddButton>()) add->Initialise(this);
    }
    // In a new game the popup takes the place of ShowContinue. A loaded game with room left gets
    // both the add button and ShowContinue.
    if (!m_handler || m_handler->m_type == LoadType::newGame) return;
  }
  if (m_storyActionsScreen) m_storyActionsScreen->ShowContinue();
}

void UI_GSTopBar::ToggleRecordButton(bool b) { setActive(m_recordButton.get(), b); }
void UI_GSTopBar::ToggleHomeButton(bool b) { setActive(m_homeButton.get(), b); }
void UI_GSTopBar::ToggleBackButton(bool b) { setActive(m_backButton.get(), b); }
void UI_GSTopBar::ToggleBackStories(bool b) { setActive(m_backStories.get(), b); }
