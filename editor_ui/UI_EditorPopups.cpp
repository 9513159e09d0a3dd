/*
 * Drives the editor's popups, most of whose actions end in a call to UI_GameScreenHandler, which
 * does the actual change of screen. Three animator hooks turn the entry into a state into static
 * events. The end of the preview animation clears the snapshot card and makes the finish popup
 * reload the top bar's scene buttons. A scene is committed in ShowPreview, which marks the current
 * sequence as recorded and saves the story. The grey picture is one state shared through
 * CameraShake, so the actions that leave a popup switch it off first.
 */
#include "editor_ui/UI_EditorPopups.h"

#include "editor_ui/UI_GSTopBar.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "menu_ui/UI_SwitchableScreen.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "scene/CameraShake.h"
#include "startup/config/StartupQuality.h"

UI_PreviewDone::d_UIPrev UI_PreviewDone::e_animDone;
UI_PulseDone::d_UIPulse UI_PulseDone::e_animDone;
UI_AnimTrigger::AnimTrigger UI_AnimTrigger::triggerEvent;

namespace {
void grey(bool on) {
  if (CameraShake* c = CameraShake::instance()) c->SetGreyScale(on);
}
// Activates the object before calling Open, so the screen starts opening on an active object. A
// null screen is ignored, which lets callers pass an unset reference.
void openScreen(UI_SwitchableScreen* s) {
  if (!s) return;
  s->object().SetActive(true);
  s->Open();
}
}  // namespace

// ---- hooks ---------------------------------------------------------------------------

void UI_PreviewDone::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&) {
  if (!e_animDone.empty()) e_animDone.Raise();
}
void UI_PulseDone::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&) {
  if (!e_animDone.empty()) e_animDone.Raise();
}
void UI_AnimTrigger::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&) {
  if (!triggerEvent.empty()) triggerEvent.Raise();
}

// ---- confirm -------------------------------------------------------------------------

void UI_ConfirmPopup::Start() {
  m_handler = UI_GameScreenHandler::instance();
  if (m_playScene) m_playScene->onClick.Add([this] { PlaybackSequence(); });
  if (m_continue) m_continue->onClick.Add([this] { ShowAddFinishPanel(); });
  if (m_deleteScene) m_deleteScene->onClick.Add([this] { ShowAreYouSure(); });
}

void UI_ConfirmPopup::PlaybackSequence() {
  grey(false);
  if (auto* s = GetComponent<UI_SwitchableScreen>()) s->Close();
  if (auto* h = UI_GameScreenHandler::instance()) h->StartPlayback();
}

void UI_ConfirmPopup::ShowAddFinishPanel() {
  auto* h = UI_GameScreenHandler::instance();
  // Keeping a take that could not be written tries again; until it is written the popup stays.
  if (h && !h->KeepTake()) return;
  // Reached once the take is kept, or when there is no handler. A failed write returns earlier and
  // so leaves the picture grey.
  grey(false);
  if (h) h->ShowAddFinishPanel(false);
}

void UI_ConfirmPopup::ShowAreYouSure() {
  grey(false);
  auto* h = UI_GameScreenHandler::instance();
  if (!h || !h->m_areyousurePopup) return;
  openScreen(h->m_areyousurePopup.get());
  // Initialise comes after the popup is shown and binds its confirm button to ClearGame, so
  // confirming leads to the edit screen and not to the home panel.
  if (auto* r = h->m_areyousurePopup->object().GetComponent<UI_ReturnHomePopup>()) r->Initialise(destination::editMode);
}

// Drops the current scene in one of two ways. If the story holds exactly one object, that entry
// stays and the user picks a background for it again. With three, say, the scene selected in the
// top bar is deleted and the add-or-finish panel returns.
void UI_ConfirmPopup::ReturnToBackgrounds() {
  grey(false);
  auto* h = UI_GameScreenHandler::instance();
  if (!h) return;
  if (auto* fp = h->finishPopup())
    if (auto* s = fp->m_screen()) s->ForceClose();
  RecordSequence* rs = RecordSequence::instance();
  if (!rs || !rs->currentStory || !rs->currentStory->objects) return;
  if (rs->currentStory->objects->Count() == 1) {
    // ShowPreview skips a sequence already marked as recorded, so the flag must be cleared for the
    // new take to be committed and saved.
    if (rs->currentSequence) rs->currentSequence->hasBeenRecorded = false;
    h->ShowBackgroundScreen();
    if (SceneObjectHandler* soh = SceneObjectHandler::instance()) soh->ClearGame();
    return;
  }
  if (h->m_topBarHandler && h->m_topBarHandler->m_currentSelectionBtn)
    h->m_topBarHandler->m_currentSelectionBtn->DeleteSequence();
  h->ShowAddFinishPanel(false);
}

// ---- return / are you sure -----------------------------------------------------------

void UI_ReturnHomePopup::Initialise(destination home) {
  m_goesHome = home;
  if (!m_handler) m_handler = UI_GameScreenHandler::instance();
  if (!m_confirm) return;
  // The same popup serves several destinations. Without clearing, a second Initialise would leave
  // the earlier action on the button and one click would run both. Listeners added from elsewhere
  // go too.
  m_confirm->onClick.Clear();
  switch (home) {
    case destination::home:
      m_confirm->onClick.Add([this] {
        if (m_handler) m_handler->CloseAndSwitch(m_handler->m_homePanel.get());
      });
      break;
    case destination::mystories:
      m_confirm->onClick.Add([this] {
        if (m_handler) m_handler->CloseAndSwitch(m_handler->m_myStoriesPanel.get());
      });
      break;
    case destination::editMode: m_confirm->onClick.Add([this] { ClearGame(); }); break;
  }
}

// Closes this popup and hands over to ShowEditScreen; nothing on the stage is touched here
// directly.
void UI_ReturnHomePopup::ClearGame() {
  if (auto* s = GetComponent<UI_SwitchableScreen>()) s->Close();
  if (m_handler) m_handler->ShowEditScreen();
}

// ---- preview -------------------------------------------------------------------------

void UI_StoryActionScreenPreview::Initialise() {
  // A sub_ of 0 means not yet subscribed, so repeated previews do not add further listeners.
  if (!sub_) sub_ = UI_PreviewDone::e_animDone.Add([this] { Clear(); });
  if (!m_anim) m_anim = GetComponent<engine::Animator>();
  if (m_anim) m_anim->SetTrigger("go");
  // The snapshot must be taken in colour, so grey scale is off while the camera renders and comes
  // back on at the end.
  grey(false);
  // Low quality halves each side: a 1920 by 1080 screen gives a 960 by 540 snapshot, a quarter of
  // the pixels.
  const int d = StartupQuality::m_lowQuality ? 2 : 1;
  const int w = engine::Screen::width() / d, hgt = engine::Screen::height() / d;
  engine::Camera* cam = engine::Camera::main();
  if (cam && w > 0 && hgt > 0) {
    auto target = engine::Texture::CreateTarget(w, hgt, "preview_target");
    // The camera's own target is put back straight after the one render; otherwise later frames
    // would keep going into the preview texture.
    auto before = cam->targetTexture;
    cam->targetTexture = target;
    cam->Render();
    cam->targetTexture = before;
    tex = engine::Texture::FromPremultiplied(target->image(), "preview");
  }
  if (m_image) m_image->texture = tex;
  // The card is a frame around the snapshot: without one it would stand empty.
  if (!tex) object().SetActive(false);
  grey(true);
}

// Lets go of the snapshot in both places that hold it, the image and tex, then hides the card. It
// runs when the preview animation reports its end.
void UI_StoryActionScreenPreview::Clear() {
  if (m_image) m_image->texture = nullptr;
  tex.reset();
  object().SetActive(false);
}

void UI_StoryActionScreenPreview::OnDestroy() {
  // The listener captures this, and the event is static and outlives the component, so it must be
  // removed here.
  UI_PreviewDone::e_animDone.Remove(sub_);
  sub_ = 0;
}

// ---- story actions -------------------------------------------------------------------

UI_SwitchableScreen* UI_FinishStoryPopup::m_screen() const { return GetComponent<UI_SwitchableScreen>(); }

void UI_FinishStoryPopup::OnEnable() {
  // Hidden at every enable; ShowContinue is what brings the button back.
  if (m_continueButton) m_continueButton->object().SetActive(false);
}

void UI_FinishStoryPopup::Start() {
  // ShowEverything may call Start ahead of the engine, so wired_ keeps a second run from adding
  // the click listener twice.
  if (wired_) return;
  wired_ = true;
  if (m_continueButton) m_continueButton->onClick.Add([this] { ShowReadyPopup(); });
  if (!sub_) sub_ = UI_PreviewDone::e_animDone.Add([this] { LoadButtonList(); });
}

void UI_FinishStoryPopup::OnDestroy() {
  UI_PreviewDone::e_animDone.Remove(sub_);
  sub_ = 0;
}

void UI_FinishStoryPopup::Initialise() {
  if (auto* h = UI_GameScreenHandler::instance()) m_topBarHandler = h->m_topBarHandler;
  if (m_readyPopup) m_readyPopup->object().SetActive(false);
  if (m_areYouSurePopup) m_areYouSurePopup->object().SetActive(false);
}

void UI_FinishStoryPopup::Open() { openScreen(m_screen()); }
void UI_FinishStoryPopup::Close() {
  if (auto* s = m_screen()) s->Close();
}

void UI_FinishStoryPopup::ForceOpen() {
  // Activation comes before ShowContinue because OnEnable hides the continue button.
  object().SetActive(true);
  ShowContinue();
}

void UI_FinishStoryPopup::ShowContinue() {
  if (m_continueButton) m_continueButton->object().SetActive(true);
}

void UI_FinishStoryPopup::ShowEverything() {
  // The preview-end listener has to exist before ShowPreview starts the animation, so Start is run
  // by hand if it has not run yet.
  if (!wired_ && !started()) Start();
  if (auto* h = UI_GameScreenHandler::instance()) m_topBarHandler = h->m_topBarHandler;
  Open();
  UI_GSTopBar* bar = m_topBarHandler.get();
  // With scene buttons in the bar, the preview is shown only for a current sequence not yet
  // recorded. With no bar or an empty one it is shown regardless.
  const bool hasButtons = bar && !bar->Buttons().empty();
  if (hasButtons) {
    bar->LoadButtonList();
    RecordSequence* rs = RecordSequence::instance();
    if (rs && rs->currentSequence && !rs->currentSequence->hasBeenRecorded) ShowPreview();
  } else {
    ShowPreview();
  }
}

void UI_FinishStoryPopup::ShowPreview() {
  if (m_previewImage) {
    m_previewImage->SetActive(true);
    if (auto* p = m_previewImage->GetComponent<UI_StoryActionScreenPreview>()) p->Initialise();
  }
  // Committing the scene is saved at once: a story closed now reopens with this scene.
  if (RecordSequence* rs = RecordSequence::instance();
      rs && rs->currentSequence && !rs->currentSequence->hasBeenRecorded) {
    // Set before SaveStory so that the saved story already counts this scene as recorded. It also
    // keeps a later preview of the same scene from saving again.
    rs->currentSequence->hasBeenRecorded = true;
    rs->SaveStory();
  }
}

void UI_FinishStoryPopup::ShowReadyPopup() { openScreen(m_readyPopup.get()); }

void UI_FinishStoryPopup::LoadButtonList() {
  if (auto* h = UI_GameScreenHandler::instance()) m_topBarHandler = h->m_topBarHandler;
  if (m_topBarHandler) m_topBarHandler->LoadButtonList();
}

void UI_FinishStoryPopup::Record() {
  grey(false);
  if (auto* h = UI_GameScreenHandler::instance()) h->DoRecording();
  Close();
}

void UI_FinishStoryPopup::CloseAndReturn() {
  grey(false);
  if (auto* h = UI_GameScreenHandler::instance()) h->ShowAddFinishPanel(false);
}
