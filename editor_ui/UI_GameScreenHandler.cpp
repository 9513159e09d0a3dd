/*
 * Runs the editor's steps for one scene: pick a background, place objects, record, then confirm.
 * The step methods set up the bars, popups and m_phase together, and MoveToNext and MoveToPrevious
 * read m_phase to choose the neighbouring step. Recording is a pair of coroutines: RecordTimer
 * waits out the countdown, starts the recording and then waits for Timeline to use up the time
 * limit. The timer and an early stop both end in StopRecording, and the confirm step opens later,
 * when RecordSequence raises e_playbackFinished. Initialise has to come first, because it hands
 * this object to the bars and sets the interval the countdown is polled at.
 */
#include "editor_ui/UI_GameScreenHandler.h"

#include "diagnostics/Debug.h"
#include "editor_ui/UI_EditorPopups.h"
#include "editor_ui/UI_Emotion.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "editor_ui/UI_GSRecordingLine.h"
#include "editor_ui/UI_GSTopBar.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "input/Pointer.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_SwitchableScreen.h"
#include "menu_ui/UI_TransitionHandler.h"
#include "menu_ui/audio/UI_Audio.h"
#include "recording/RecordFullStory.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "scene/CameraShake.h"
#include "scene/ImageSequencePlayer.h"
#include "scene/MoveBoundary.h"
#include "startup/config/Config.h"
#include "startup/config/StartupQuality.h"

// Optional hooks shared by the whole editor. Each one is tested before it is called, so a hook
// that was not set is skipped; an unset microphoneGranted counts as permission given.
EditorServices UI_GameScreenHandler::s_services;
// Raised by RecordTimer and lowered by UI_GSAnimTimer or StopActiveRecording. It is static so that
// the animator behaviour can end the countdown without holding a reference to the handler.
bool UI_GameScreenHandler::s_PlayingCountdown = false;

const char* ToString(currentPhase p) {
  switch (p) {
    case currentPhase::backgrounds: return "backgrounds";
    case currentPhase::objects: return "objects";
    case currentPhase::recordPanel: return "recordPanel";
    case currentPhase::advertising: return "advertising";
    case currentPhase::recording: return "recording";
    case currentPhase::confirm: return "confirm";
  }
  // Reached only for a value outside the enumerators above; with no default case, the compiler can
  // still warn about a new phase that lacks a name.
  return "?";
}

namespace {
// Tolerates null, so the steps can run with parts of the screen unassigned. The overloads exist
// because some fields refer to components and others to scene objects directly.
void activate(engine::Component* c, bool on) {
  if (c) c->object().SetActive(on);
}
void activate(engine::SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}
// The object is activated before Open, since popups are switched off by Initialise and may still
// be inactive here.
void openPopup(UI_SwitchableScreen* s) {
  if (!s) return;
  s->object().SetActive(true);
  s->Open();
}
void closePopup(UI_SwitchableScreen* s) {
  if (s) s->Close();
}
UI_Audio* audio() { return UI_Audio::instance(); }
}  // namespace

// ---- small services ------------------------------------------------------------------

void UI_GameScreenHandler::helper(const std::string& heading) const {
  if (s_services.helperText) s_services.helperText(heading);
}
void UI_GameScreenHandler::hideTutorials(bool force) const {
  if (s_services.hideTutorials) s_services.hideTutorials(force);
}
void UI_GameScreenHandler::setGrey(bool on) const {
  if (CameraShake* c = CameraShake::instance()) c->SetGreyScale(on);
}
void UI_GameScreenHandler::ducked(bool on) const {
  if (UI_Audio* a = audio()) a->DuckMusic(on);
}

// The field holds the popup's scene object, so the component is looked up on each call. Callers
// must expect null, either for an unassigned object or for one without the component.
UI_FinishStoryPopup* UI_GameScreenHandler::finishPopup() const {
  return m_addFinishPopup ? m_addFinishPopup->GetComponent<UI_FinishStoryPopup>() : nullptr;
}

// Low quality halves the configured time: a maximum of 60 gives 30. Without a Config the limit is
// 0, and Timeline then finishes before its first step.
float UI_GameScreenHandler::RecordTimeLimit() {
  const float t = Config::instance() ? Config::instance()->m_maxSequenceTime : 0.0f;
  return StartupQuality::m_lowQuality ? t / 2 : t;
}

// ---- entry ---------------------------------------------------------------------------

void UI_GameScreenHandler::Initialise(LoadType type) {
  // The background list and the record line are switched on before their own Initialise runs; the
  // load type decides afterwards what stays visible.
  activate(m_bgHandler.get(), true);
  activate(m_recordLine.get(), true);
  activate(m_videoPlayer.get(), false);
  if (m_topBarHandler) m_topBarHandler->Initialise(this);
  if (m_bottomBarHandler) m_bottomBarHandler->Initialise(this, type);
  if (m_bgHandler) m_bgHandler->Initialise(this);
  if (m_recordLine) m_recordLine->Initialise(this);
  if (m_videoPlayer) m_videoPlayer->Initialise(false);
  if (type == LoadType::newGame || type == LoadType::viewMovie) {
    ShowBackgroundScreen();
    if (m_topBarHandler) {
      m_topBarHandler->ToggleHomeButton(true);
      m_topBarHandler->ToggleBackStories(type == LoadType::newGame);
    }
    m_type = type;
  }
  // Must precede the loadGame branch, which opens this same popup; switching it off later would
  // hide the panel a loaded story starts on.
  activate(m_addFinishPopup.get(), false);
  if (type == LoadType::loadGame) {
    if (m_recordLine) m_recordLine->Stop();
    if (m_bgHandler) m_bgHandler->Hide();
    ShowAddFinishPanel(true);
    if (auto* fp = finishPopup()) fp->ForceOpen();
    m_type = LoadType::loadGame;
    if (m_topBarHandler) {
      m_topBarHandler->ToggleBackButton(false);
      m_topBarHandler->ToggleHomeButton(true);
      m_topBarHandler->ToggleBackStories(false);
      // ShowAddFinishPanel(true) returns before it reaches the top bar, so the bar with the
      // story's scenes is shown here.
      m_topBarHandler->ShowBar();
    }
  }
  activate(m_returnPopup.get(), false);
  activate(m_confirmPopup.get(), false);
  activate(m_recordPopup.get(), false);
  activate(m_countDownAnim.get(), false);
  activate(m_areyousurePopup.get(), false);
  m_boundaryCanvas = engine::Engine::Get().FindObjectOfType<MoveBoundary>(true);
  // The polling interval is one recording frame: 30 fps gives 1/30 s, about 33 ms. The fallback to
  // 30 covers a missing RecordSequence, and the second test prevents a division by zero.
  const float fps = RecordSequence::instance() ? RecordSequence::instance()->fps : 30.0f;
  wait = engine::WaitForSeconds(1.0 / (fps > 0 ? fps : 30.0f));
}

// ---- steps ---------------------------------------------------------------------------

void UI_GameScreenHandler::ShowBackgroundScreen() {
  // A face chooser left open would float over the pictures.
  if (Pointer* p = Pointer::instance(); p && p->m_hasEmoteUI()) p->CancelEmoteUI();
  // The bottom bar is hidden and its list emptied before the complete button is switched on again
  // below, because that button leaves together with its bar.
  UI_GSBottomBar* bottom = m_bottomBarHandler.get();
  if (bottom) bottom->ToggleBin(false);
  activate(m_returnPopup.get(), false);
  if (bottom) {
    bottom->HideBar();
    bottom->ToggleBar(false);
    bottom->ClearList();
  }
  closePopup(m_confirmPopup.get());
  if (m_topBarHandler) m_topBarHandler->HideBar();
  if (m_bgHandler) {
    m_bgHandler->object().SetActive(true);
    m_bgHandler->Populate();
  }
  // From here MoveToNext leads to the edit step and MoveToPrevious asks about leaving the editor.
  m_phase = currentPhase::backgrounds;
  if (bottom) bottom->ToggleCompleteButton(true);
  if (m_topBarHandler) {
    m_topBarHandler->ToggleBackButton(true);
    m_topBarHandler->ShowNavigation(true);
  }
  helper("backgrounds");
  hideTutorials(false);
}

// Entered from both directions: forward from the backgrounds and back from the record panel. That
// is why it closes the popups of later steps as well as clearing the background list.
void UI_GameScreenHandler::ShowEditScreen() {
  closePopup(m_recordPopup.get());
  if (auto* fp = finishPopup()) fp->Close();
  closePopup(m_confirmPopup.get());
  closePopup(m_returnPopup.get());
  activate(m_returnPopup.get(), false);
  activate(m_recordLine.get(), false);
  UI_GSBottomBar* bottom = m_bottomBarHandler.get();
  if (bottom) {
    bottom->ToggleBar(true);
    bottom->ShowBar();
  }
  if (m_bgHandler) m_bgHandler->ClearList();
  if (bottom) bottom->ToggleBin(true);
  if (m_topBarHandler) {
    // Hiding the bar takes the back button with it: it comes back for this step.
    m_topBarHandler->HideBar();
    m_topBarHandler->ToggleBackButton(true);
    m_topBarHandler->ShowNavigation(true);
  }
  m_phase = currentPhase::objects;
  if (bottom) {
    bottom->AnimFilterIn();
    bottom->ToggleCompleteButton(true);
  }
  if (m_topBarHandler) {
    m_topBarHandler->ToggleHomeButton(true);
    m_topBarHandler->ToggleBackStories(false);
  }
  helper("addCharacters");
  if (s_services.beginTutorial) s_services.beginTutorial();
  // Tells the movement boundary that the bottom bar is in use; ShowRecordPanel sets it back to
  // false when the bar goes.
  if (m_boundaryCanvas) m_boundaryCanvas->setBottomBarActive(true);
}

// Both bars are hidden first, and only then are the complete and back buttons switched on, since
// each would otherwise disappear with its bar.
void UI_GameScreenHandler::ShowRecordPanel() {
  if (m_recordLine) {
    m_recordLine->object().SetActive(true);
    m_recordLine->ShowLine();
  }
  if (m_bottomBarHandler) m_bottomBarHandler->HideBar();
  if (m_topBarHandler) m_topBarHandler->HideBar();
  if (m_bottomBarHandler) m_bottomBarHandler->ToggleCompleteButton(true);
  if (m_topBarHandler) {
    m_topBarHandler->ToggleBackButton(true);
    m_topBarHandler->ShowNavigation(true);
  }
  openPopup(m_recordPopup.get());
  m_phase = currentPhase::recordPanel;
  if (m_bottomBarHandler) m_bottomBarHandler->ClearList();
  helper("record");
  hideTutorials(false);
  if (m_boundaryCanvas) m_boundaryCanvas->setBottomBarActive(false);
}

// Handler for e_playbackFinished, so it runs once a scene's replay has ended. It lifts the music
// ducking that StopRecording or StartPlayback applied.
void UI_GameScreenHandler::ShowPostRecordScreen() {
  RecordSequence* rs = RecordSequence::instance();
  if (rs && rs->m_playIcon) rs->m_playIcon->SetActive(false);
  ducked(false);
  openPopup(m_confirmPopup.get());
  m_phase = currentPhase::confirm;
  if (m_topBarHandler) m_topBarHandler->HideBar();
  if (m_bottomBarHandler) {
    m_bottomBarHandler->HideBar();
    m_bottomBarHandler->ToggleCompleteButton(false);
    m_bottomBarHandler->ClearList();
  }
  setGrey(true);
  // The subscription serves one replay only. Left in place, the end of any later playback would
  // bring the confirm popup up again.
  unsubscribePostRecord();
}

// With fromEdit set, the popup is forced open and the top bar and complete button stay as they
// are; otherwise both are updated and the popup shows all its parts. m_phase is not changed in
// either case.
void UI_GameScreenHandler::ShowAddFinishPanel(bool fromEdit) {
  setGrey(true);
  if (m_bottomBarHandler) {
    m_bottomBarHandler->HideBar();
    m_bottomBarHandler->ClearList();
  }
  closePopup(m_confirmPopup.get());
  UI_FinishStoryPopup* fp = finishPopup();
  if (fromEdit) {
    if (fp) fp->ForceOpen();
    return;
  }
  if (m_topBarHandler) m_topBarHandler->ShowBar();
  if (fp) {
    fp->Open();
    fp->ShowEverything();
  }
  if (m_bottomBarHandler) m_bottomBarHandler->ToggleCompleteButton(false);
}

// Does nothing in the advertising, recording and confirm phases, which are left by other means.
void UI_GameScreenHandler::MoveToNext() {
  switch (m_phase) {
    case currentPhase::backgrounds: ShowEditScreen(); break;
    case currentPhase::objects:
    case currentPhase::recordPanel: ShowRecordPanel(); break;
    default: break;
  }
}

void UI_GameScreenHandler::MoveToPrevious() {
  switch (m_phase) {
    case currentPhase::backgrounds: ShowReturnPopup(destination::home); break;
    case currentPhase::objects: ShowBackgroundScreen(); break;
    case currentPhase::recordPanel: ShowEditScreen(); break;
    // Stepping back during a recording or its countdown stops it. The request goes through the top
    // bar when there is one, and straight to StopActiveRecording otherwise.
    case currentPhase::recording:
      if (m_topBarHandler)
        m_topBarHandler->StopRecording();
      else
        StopActiveRecording();
      break;
    default: break;
  }
}

void UI_GameScreenHandler::HideBottomBar() {
  if (m_bottomBarHandler) m_bottomBarHandler->HideBar();
}

void UI_GameScreenHandler::BackgroundAccepted() {
  m_phase = currentPhase::objects;
  ShowEditScreen();
}

// ---- recording -----------------------------------------------------------------------

void UI_GameScreenHandler::InitialiseRecording() {
  // Set before the countdown begins, so that going back or closing the window during the countdown
  // is already treated as stopping a recording.
  m_phase = currentPhase::recording;
  closePopup(m_recordPopup.get());
  if (Pointer* p = Pointer::instance()) p->CancelEmoteUI();
  ClearEmotes();
  if (SceneObjectHandler* h = SceneObjectHandler::instance()) h->DeselectObject();
  activate(m_countDownAnim.get(), true);
  const bool granted = !s_services.microphoneGranted || s_services.microphoneGranted();
  // Without permission the countdown timer is not started: the error popup is opened if there is
  // one, and the event is reported.
  if (!granted) {
    if (audioPermissionErrorPopup) {
      audioPermissionErrorPopup->SetActive(true);
      if (auto* s = audioPermissionErrorPopup->GetComponent<UI_SwitchableScreen>()) s->Open();
    }
    if (s_services.analyticsAction) s_services.analyticsAction("microphone_permission_not_granted_popup");
    return;
  }
  StartCountdownTimer();
}

void UI_GameScreenHandler::StartCountdownTimer() {
  if (s_services.requestMicrophone) s_services.requestMicrophone();
  // No timer is started while this object is inactive in the hierarchy. Past this check, an
  // earlier timer is stopped first, so two countdowns cannot run side by side.
  if (!object().activeInHierarchy()) return;
  StopRoutine(c_recording);
  c_recording = StartRoutine(RecordTimer(RecordTimeLimit()));
}

// The main recording coroutine: countdown, recording, stop. StopRecording can cancel it at either
// wait, in which case the lines after that wait do not run.
engine::Routine UI_GameScreenHandler::RecordTimer(float limit) {
  if (m_bottomBarHandler) {
    m_bottomBarHandler->HideBar();
    m_bottomBarHandler->ToggleCompleteButton(false);  // it leaves with its bar
  }
  if (m_topBarHandler) {
    m_topBarHandler->ToggleRecordButton(true);
    m_topBarHandler->ShowNavigation(false);
  }
  if (m_countDownAnim) m_countDownAnim->SetTrigger("Go");
  s_PlayingCountdown = true;
  if (m_topBarHandler) m_topBarHandler->m_showAssets = true;
  // Polls once per recording frame until the flag drops, so recording starts up to one interval
  // after the countdown animation leaves its state.
  while (s_PlayingCountdown) {
    engine::Wait w = wait;
    co_await w;
  }
  if (m_topBarHandler) m_topBarHandler->m_showAssets = false;
  StartRecording();
  StopRoutine(c_line);
  c_line = StartRoutine(Timeline(limit));
  // Waits on a local copy of the handle, while c_line stays available for StopRecording to stop
  // the timeline from outside.
  engine::RoutineHandle line = c_line;
  co_await line;
  // Tells StopRecording that the call comes from inside c_recording, so it leaves that routine
  // alone and can run through to its end.
  inTimer_ = true;
  StopRecording();
  inTimer_ = false;
}

engine::Routine UI_GameScreenHandler::Timeline(float limit) {
  elapsed_ = 0;
  if (m_recordLine) m_recordLine->Begin();
  for (;;) {
    if (elapsed_ >= limit) co_return;
    elapsed_ += engine::Time::deltaTime();
    if (m_recordLine) m_recordLine->SetPercentage(limit > 0 ? elapsed_ / limit : 1.0f);
    engine::Wait w = engine::FixedStep();
    co_await w;
  }
}

// Called after the countdown. The back button goes, and the music is forced off for the length of
// the recording; StopRecording forces it on again.
void UI_GameScreenHandler::StartRecording() {
  activate(m_countDownAnim.get(), false);
  if (m_topBarHandler) m_topBarHandler->ToggleBackButton(false);
  if (RecordSequence* rs = RecordSequence::instance()) rs->Record();
  if (UI_Audio* a = audio()) a->ForceMusicOff();
}

// Shared end of every recording, whether time ran out or the user stopped it. Stopping both
// coroutines here keeps a cancelled timer from reaching its own StopRecording call and doing all
// this twice.
void UI_GameScreenHandler::StopRecording() {
  // The timer calls this as its last step; it must not stop itself mid-call.
  if (!inTimer_) StopRoutine(c_recording);
  StopRoutine(c_line);
  if (UI_Audio* a = audio()) {
    a->ForceMusicOn();
    a->DuckMusic(true);
  }
  if (m_topBarHandler) m_topBarHandler->ToggleRecordButton(false);
  if (m_bottomBarHandler) m_bottomBarHandler->HideBar();
  if (RecordFullStory* f = RecordFullStory::instance()) f->StopPlaying();
  RecordSequence* rs = RecordSequence::instance();
  // Read before StopRecord, so that it describes the state before the stop. It is false when only
  // the countdown had been running.
  const bool wasRecording = rs && rs->recording;
  if (rs) rs->StopRecord();
  if (m_recordLine) m_recordLine->Stop();
  HideAllUI();
  if (UI_ScreenHandler* sh = UI_ScreenHandler::instance(); sh && sh->m_transitionHandler)
    sh->m_transitionHandler->DoRandomTransition();
  // Only a recording that ran is replayed, so only then does the confirm step wait for it.
  if (wasRecording) subscribePostRecord();
}

void UI_GameScreenHandler::StopActiveRecording() {
  if (m_countDownAnim) m_countDownAnim->SetTrigger("Stop");
  // A countdown stopped before its last beat never leaves that state: no flag may linger.
  s_PlayingCountdown = false;
  // StopRecording leaves m_phase alone, so the phase is moved off recording here. If a recording
  // had really run, ShowPostRecordScreen sets it to confirm when the replay ends.
  StopRecording();
  m_phase = currentPhase::objects;
}

// An id of 0 means not subscribed. The test keeps a single handler even when StartPlayback follows
// a StopRecording whose replay has not finished yet.
void UI_GameScreenHandler::subscribePostRecord() {
  if (!postRecordSub_) postRecordSub_ = RecordSequence::e_playbackFinished.Add([this] { ShowPostRecordScreen(); });
}

void UI_GameScreenHandler::unsubscribePostRecord() {
  RecordSequence::e_playbackFinished.Remove(postRecordSub_);
  postRecordSub_ = 0;
}

void UI_GameScreenHandler::StartPlayback() {
  ducked(true);
  if (Pointer* p = Pointer::instance()) p->CancelEmoteUI();
  // Subscribed before playback starts, so the end of the replay cannot be missed.
  subscribePostRecord();
  HideAllUI();
  if (RecordSequence* rs = RecordSequence::instance()) rs->PlaybackSequence();
}

// Plays the entire story through RecordFullStory rather than recording a scene; the name
// destination is passed along for what follows. Music is ducked meanwhile.
void UI_GameScreenHandler::DoRecording() {
  ClearEmotes();
  if (m_topBarHandler) {
    m_topBarHandler->HideBar();
    m_topBarHandler->ShowNavigation(false);
  }
  closePopup(m_confirmPopup.get());
  if (auto* fp = finishPopup()) fp->Close();
  ducked(true);
  if (RecordFullStory* f = RecordFullStory::instance())
    f->PlayBackEntireStory(false, true, RecordFullStory::PostRecordDestination::name);
}

void UI_GameScreenHandler::ClearEmotes() {
  for (UI_Emotion* e : engine::Engine::Get().FindObjectsOfType<UI_Emotion>(true)) e->ClearUI();
}

// Clears the screen for a replay. It does not touch m_phase, nor the return and quit popups, so
// callers remain responsible for the phase.
void UI_GameScreenHandler::HideAllUI() {
  if (m_bottomBarHandler) m_bottomBarHandler->HideBar();
  if (m_topBarHandler) {
    m_topBarHandler->HideBar();
    m_topBarHandler->ShowNavigation(false);
  }
  closePopup(m_recordPopup.get());
  if (auto* fp = finishPopup()) fp->Close();
  closePopup(m_confirmPopup.get());
  activate(m_recordLine.get(), false);
  if (m_bottomBarHandler) m_bottomBarHandler->ToggleCompleteButton(false);
  if (m_bgHandler) m_bgHandler->Hide();
  helper("");
}

// ---- leaving -------------------------------------------------------------------------

void UI_GameScreenHandler::CloseAndSwitch(engine::SceneObject* obj) {
  activate(m_returnPopup.get(), false);
  if (Pointer* p = Pointer::instance()) {
    // The pointer lets go of its objects before ClearGame, so it does not keep hold of something
    // from the scene being left.
    p->m_moveable.reset();
    p->m_rotateable.reset();
    p->m_scaleable.reset();
  }
  if (SceneObjectHandler* h = SceneObjectHandler::instance()) h->ClearGame();
  if (UI_ScreenHandler* sh = UI_ScreenHandler::instance()) sh->ShowUIBackground();
  // Undoes the greyscale that the confirm and finish panels switch on, which would otherwise carry
  // over to the next screen.
  setGrey(false);
  if (m_screen)
    m_screen->GoToScreen(obj);
  else if (UI_ScreenHandler* sh = UI_ScreenHandler::instance())
    sh->DoSwitch(obj);
  helper("");
}

void UI_GameScreenHandler::CompleteStory() {
  hideTutorials(true);
  helper("");
  CloseAndSwitch(m_namePanel.get());
  if (m_namePanel)
    if (auto* s = m_namePanel->GetComponent<UI_SwitchableScreen>()) s->Initialise();
}

void UI_GameScreenHandler::GoToMyStories() {
  hideTutorials(true);
  helper("");
  CloseAndSwitch(m_myStoriesPanel.get());
}

// Despite its name, the parameter is the destination handed to the popup, not a yes or no for
// home.
void UI_GameScreenHandler::ShowReturnPopup(destination home) {
  openPopup(m_returnPopup.get());
  if (m_returnPopup)
    if (auto* r = m_returnPopup->object().GetComponent<UI_ReturnHomePopup>()) r->Initialise(home);
  hideTutorials(true);
}

// The music stops even when no video player is assigned; ResumeMusic is what starts it again.
void UI_GameScreenHandler::PlayTop(float delay) {
  if (UI_Audio* a = audio()) a->StopMusic();
  if (!m_videoPlayer) return;
  m_videoPlayer->object().SetActive(true);
  m_videoPlayer->SetCurrent(m_videoPlayer->m_top);
  m_videoPlayer->Play(true, delay);
}

void UI_GameScreenHandler::PlayTail() {
  if (!m_videoPlayer) return;
  m_videoPlayer->object().SetActive(true);
  m_videoPlayer->SetCurrent(m_videoPlayer->m_tail);
  m_videoPlayer->Play(false, 0);
  // The event is static and not tied to this player, so the first sequence to complete resumes the
  // music. The id test prevents a second handler if PlayTail is called again before that.
  if (!resumeSub_) resumeSub_ = ImageSequencePlayer::e_seqComplete.Add([this] { ResumeMusic(); });
  if (s_services.setTutorialState) s_services.setTutorialState(1);
}

void UI_GameScreenHandler::ResumeMusic() {
  if (UI_Audio* a = audio()) {
    a->ForceMusicOn();
    a->StartMusic();
    a->DuckMusic(false);
  }
  // Removes its own subscription, so one PlayTail leads to one restart of the music.
  ImageSequencePlayer::e_seqComplete.Remove(resumeSub_);
  resumeSub_ = 0;
}

void UI_GameScreenHandler::DeleteAsset() {
  if (SceneObjectHandler* h = SceneObjectHandler::instance()) h->DeleteAsset();
}

void UI_GameScreenHandler::ShowBar() {
  if (!m_panel) return;
  m_panel->object().SetActive(true);
  m_panel->SetTrigger("In");
}

// Only triggers the animation and leaves the panel active, while ShowBar activates it before its
// trigger.
void UI_GameScreenHandler::HideBar() {
  if (m_panel) m_panel->SetTrigger("Out");
}

// True while the editor is active with a current story that is not marked completed. A story
// without metadata counts as in progress.
bool UI_GameScreenHandler::StoryInProgress() const {
  if (!object().activeInHierarchy()) return false;
  RecordSequence* rs = RecordSequence::instance();
  if (!rs || !rs->currentStory) return false;
  return !(rs->currentStoryMetadata && rs->currentStoryMetadata->completed);
}

// Returns true when the application may close at once. With a story in progress it returns false
// and leaves the decision to the quit popup; without a quit popup closing is not held up.
bool UI_GameScreenHandler::OnCloseRequested() {
  if (!StoryInProgress() || !quitPopup) return true;
  // The recording is stopped first, so it does not run on behind the quit popup.
  if (m_phase == currentPhase::recording) {
    if (m_topBarHandler)
      m_topBarHandler->StopRecording();
    else
      StopActiveRecording();
  }
  // A repeated close request finds the popup already active and does not open it again, but
  // closing is still refused.
  if (!quitPopup->object().activeSelf()) {
    quitPopup->object().transform().SetAsLastSibling();  // above every other popup
    openPopup(quitPopup.get());
  }
  return false;
}

// Both events are static and their handlers capture this, so they would outlive the object and
// call into it after destruction if they were not removed.
void UI_GameScreenHandler::OnDestroy() {
  unsubscribePostRecord();
  ImageSequencePlayer::e_seqComplete.Remove(resumeSub_);
  resumeSub_ = 0;
}

// ---- hooks ---------------------------------------------------------------------------

void UI_GSAnimTimer::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&) {
  // Leaving the countdown state ends the waiting loop in RecordTimer, and that is what lets the
  // recording begin.
  UI_GameScreenHandler::s_PlayingCountdown = false;
}

// Recording is set up when the animator leaves this state, so the transition has played before the
// countdown appears. Nothing happens if no handler exists.
void TransitionToRecord::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&) {
  if (auto* h = UI_GameScreenHandler::instance()) {
    h->InitialiseRecording();
    if (UI_GameScreenHandler::s_services.helperText) UI_GameScreenHandler::s_services.helperText("");
  }
}

// Ties behaviour names to factories that build a new object on each call; the fields argument is
// ignored. Without UI_GSAnimTimer, a countdown would end only through StopActiveRecording, and
// without TransitionToRecord its state would not lead to InitialiseRecording.
void RegisterEditorBehaviours() {
  namespace SB = engine::StateBehaviours;
  SB::Register("UI_GSAnimTimer", [](const engine::BehaviourFields&) { return std::make_unique<UI_GSAnimTimer>(); });
  SB::Register("TransitionToRecord",
               [](const engine::BehaviourFields&) { return std::make_unique<TransitionToRecord>(); });
  SB::Register("UI_PreviewDone", [](const engine::BehaviourFields&) { return std::make_unique<UI_PreviewDone>(); });
  SB::Register("UI_PulseDone", [](const engine::BehaviourFields&) { return std::make_unique<UI_PulseDone>(); });
  SB::Register("UI_AnimTrigger", [](const engine::BehaviourFields&) { return std::make_unique<UI_AnimTrigger>(); });
}
