/*
 * Films a finished story and hands the resulting video on. Confirming the save popup only sets a
 * flag and starts closing it; filming begins when the popup's closing state is left, through the
 * static event e_startDownloadRecording, or at once for a popup without an animator. The share
 * screen works separately, on the video path in its story metadata. While a film runs, the
 * progress panel polls RecordFullStory on every update instead of being told of changes.
 */
#include "menu_ui/UI_ShareScreen.h"

#include <algorithm>
#include <cmath>

#include "device/Sharing.h"
#include "device/Toast.h"
#include "diagnostics/Debug.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/Ui.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedTextField.h"
#include "localisation/StoreText.h"
#include "menu_ui/UI_StorySelect.h"
#include "menu_ui/audio/UI_Audio.h"
#include "recording/RecordSequence.h"

using namespace engine;

Event<> UI_StartDownloadRecording::e_startDownloadRecording;

namespace {
// The confirmation says what really happened: a folder that did not open is not "opened".
void SayInPopup(SceneObject* popup, const std::string& key) {
  auto asset = localisation::StoreAsset(key);
  Transform* msg = popup ? popup->transform().Find("Card/Message") : nullptr;
  auto* f = msg ? msg->object().GetComponent<LocalisedTextField>() : nullptr;
  // If the text or the message field is missing, the popup keeps the words it had.
  if (!asset || !f) return;
  f->m_asset = asset;
  f->ApplyLanguage();
}

}  // namespace

void UI_DownloadToDevicePopup::Start() {
  // A second pass would add the click handler twice and overwrite sub_, leaving the first
  // subscription with no id to remove it by.
  if (wired_) return;
  wired_ = true;
  if (auto* b = m_confirmButton.get()) b->onClick.Add([this] { PrepareToDownload(); });
  sub_ = UI_StartDownloadRecording::e_startDownloadRecording.Add(
      [this] { PlayStory(true, false, RecordFullStory::PostRecordDestination::name); });
}

// Showing the popup again withdraws an earlier confirmation. The closing event may still be raised
// when the popup is dismissed some other way, but PlayStory then returns at its first test.
void UI_DownloadToDevicePopup::OnEnable() { confirmed = false; }

void UI_DownloadToDevicePopup::OnDestroy() {
  // The event is static and outlives the popup, while its handler holds a bare this, so the
  // subscription has to end here.
  if (sub_) UI_StartDownloadRecording::e_startDownloadRecording.Remove(sub_);
  sub_ = 0;
}

void UI_DownloadToDevicePopup::PrepareToDownload() {
  // Set before closing, because both the closing hook and the direct Raise below lead to
  // PlayStory, which tests this flag.
  confirmed = true;
  menu_ui::menu::Close(&object());
  // Without a closing animation the hook's moment is now.
  if (!GetComponent<Animator>()) UI_StartDownloadRecording::Raise(&object());
}

void UI_DownloadToDevicePopup::PlayStory(bool records, bool namesStory,
                                         RecordFullStory::PostRecordDestination destination) {
  // The event names no sender, so a subscribed popup also hears it when another one closes; the
  // flag picks out the one that was confirmed.
  if (!confirmed) return;
  // One confirmation films once, however often the closing hook runs.
  confirmed = false;
  menu_ui::menu::HideAllEditorUI();
  if (m_load) m_load->GoToGameScreen(false);
  if (m_load) menu_ui::menu::ForceClose(Links().myStoriesPanel ? Links().myStoriesPanel.get() : &m_load->object());
  if (auto* r = RecordSequence::instance(); r && m_load) r->BeginStoryLoad(m_load->m_path, false);
  menu_ui::menu::SetEditorType(MenuLoadType::viewMovie);
  menu_ui::menu::InitialiseVideoPlayer(!records);
  if (auto* f = RecordFullStory::instance()) f->PlayBackEntireStory(records, namesStory, destination);
  if (auto* a = UI_Audio::instance()) a->ForceMusicOff();
}

// The animator's own object is taken to be the popup and is switched off, so the animator has to
// sit on the popup's root.
void UI_StartDownloadRecording::OnStateExit(Animator& animator, const AnimatorStateInfo&) { Raise(&animator.object()); }

void UI_StartDownloadRecording::Raise(SceneObject* popup) {
  e_startDownloadRecording.Raise();
  if (popup) popup->SetActive(false);
}

void UI_ShareScreen::OnEnable() {
  m_screen = this;
  // Wired once, and only once the scene has set the buttons.
  if (buttonsAssigned || !m_doShare || !m_cancelShare || !m_instructions) return;
  if (auto* b = m_doShare.get()) b->onClick.Add([this] { ShareButton(); });
  if (auto* b = m_cancelShare.get()) b->onClick.Add([this] { CancelButton(); });
  if (auto* b = m_instructions.get()) b->onClick.Add([this] { CheckInstructions(); });
  // The copy button is optional and not part of the test above; to get its handler it must be set
  // by the time the other three are.
  if (auto* b = m_copy.get()) b->onClick.Add([this] { CopyButton(); });
  buttonsAssigned = true;
}

void UI_ShareScreen::ShareButton() {
  if (menu_ui::menu::EditorType() == MenuLoadType::loadGame)
    OpenMystories(true);
  else
    OpenHomeScreen(true);
}

void UI_ShareScreen::OpenHomeScreen(bool shares) {
  // Stopping the earlier routine first keeps two quick taps from leaving two routines running side
  // by side.
  StopRoutine(c_anim);
  c_anim = StartRoutine(OpenRoutine(shares));
}

void UI_ShareScreen::OpenMystories(bool shares) {
  StopRoutine(c_anim);
  c_anim = StartRoutine(OpenRoutine(shares));
}

Routine UI_ShareScreen::OpenRoutine(bool shares) {
  if (!shares) co_return;
  if (m_screen) m_screen->GoToScreen(m_confirmPopup.get());
  DoShare();
  Wait w = WaitForSeconds(1.0);
  co_await w;
}

void UI_ShareScreen::DoShare() {
  menu_ui::menu::Open(m_confirmPopup.get());
  // Before any playback there is no video to hand on; the confirmation still shows.
  if (!m_currentStoryMetadata || !m_currentStoryMetadata->videoFilepath) {
    Debug::Log("share: no filmed story yet");
    return;
  }
  const std::string& video = *m_currentStoryMetadata->videoFilepath;
  Sharing::CopyVideoToCameraRoll(video);
  // On the desktop the parent sends the video from the file manager: show it picked there,
  // and say in the window what happened.
  const bool shown = Sharing::ShowInFileManager(video);
  SayInPopup(m_confirmPopup.get(), shown ? "Share_FolderOpens" : "Share_NotShown");
  // Counts that a video path was there, whether or not the file manager could show it.
  ++shares_;
}

void UI_ShareScreen::CopyButton() {
  // The tests run left to right, so the path is read only when it exists; a missing video gives
  // the same toast as a failed copy.
  const bool copied = m_currentStoryMetadata && m_currentStoryMetadata->videoFilepath &&
                      Sharing::CopyToClipboard(*m_currentStoryMetadata->videoFilepath);
  device::Toast::Show(localisation::StoreString(copied ? "Share_Copied" : "Share_NotCopied"));
}

void UI_ShareScreen::CancelButton() {
  MenuScreen* s = m_screen ? m_screen.get() : this;
  if (menu_ui::menu::EditorType() == MenuLoadType::loadGame)
    s->GoToScreen(Links().myStoriesPanel.get());
  else
    s->GoToScreen(Links().homePanel.get());
}

void UI_ShareScreen::CheckInstructions() {
  // Until the scene has an age gate there is nothing to pass: the instructions show.
  if (menu_ui::menu::AgeGatePassed() || !m_ageGate) {
    if (auto* p = m_instructionsPopup.get()) p->SetActive(true);
  } else {
    // The age gate answers later, so the callback holds a Ref to the popup instead of this screen,
    // and tests it before use.
    Ref<SceneObject> how(m_instructionsPopup);
    menu_ui::menu::OpenAgeGate(m_ageGate.get(), [how] {
      if (how) how->SetActive(true);
    });
  }
}

void UI_ShareHowToScreen::OnEnable() {
  if (auto* d = m_display.get()) d->sprite = m_android;
}

void RegisterShareStateHooks() {
  StateBehaviours::Register("UI_StartDownloadRecording", [](const BehaviourFields&) {
    return std::unique_ptr<StateMachineBehaviour>(new UI_StartDownloadRecording());
  });
}

void UI_FilmingProgress::Start() {
  if (auto* b = m_cancel.get())
    b->onClick.Add([] {
      // The recorder is looked up at each click, so the button does nothing when there is none.
      if (auto* f = RecordFullStory::instance()) f->CancelFilming();
    });
  if (auto* p = m_panel.get()) p->SetActive(false);
}

void UI_FilmingProgress::Update() {
  RecordFullStory* f = RecordFullStory::instance();
  const bool on = f && f->filming();
  auto* panel = m_panel.get();
  if (!panel) return;
  if (panel->activeSelf() != on) panel->SetActive(on);
  if (!on) {
    // Forgetting the last number makes the next film write its time even if it starts at the same
    // second.
    shownSeconds_ = -1;
    return;
  }
  if (auto* fill = m_fill.get()) {
    auto& rt = engine::ui::RectOf(fill->object());
    // The bar is never narrower than 1: with a full width of 400, progress 0.25 gives 100 and
    // progress 0 gives 1.
    rt.sizeDelta.x = std::max(1.0f, m_fullWidth * static_cast<float>(f->FilmProgress()));
  }
  // Rounded up, so 4.2 seconds left reads 5. The label is rewritten only when this whole number
  // changes, not on every update.
  const int left = static_cast<int>(std::ceil(f->FilmSecondsLeft()));
  auto* t = m_timeLeft.get();
  if (!t || left == shownSeconds_) return;
  shownSeconds_ = left;
  // In English where the language has no words of its own.
  std::string s = localisation::StoreString("Film_TimeLeft");
  // Only the first {0} is replaced; a text without one is shown as it stands.
  if (auto at = s.find("{0}"); at != std::string::npos) s.replace(at, 3, std::to_string(left));
  t->text = s;
  if (auto* l = t->object().GetComponent<LocalisedText>())
    l->Localise();
  else
    t->SetDirty();
}
