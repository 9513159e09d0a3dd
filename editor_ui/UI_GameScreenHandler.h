#pragma once
// Drives the story editor screen: the steps of building one scene (background, assets,
// record), the countdown timed by its animation, the timed recording, the replay, and the
// ways out of the editor.
#include <functional>
#include <string>

#include "editor_ui/UI_GSBackgroundHandler.h"
#include "engine/anim/Animator.h"
#include "engine/core/Singleton.h"

class UI_GSTopBar;
class UI_GSBottomBar;
class UI_GSRecordingLine;
class UI_SwitchableScreen;
class UI_ReturnHomePopup;
class ImageSequencePlayer;
class MoveBoundary;

enum class LoadType : int { newGame = 0, loadGame = 1, viewMovie = 2 };
enum class currentPhase : int {
  backgrounds = 0,
  objects = 1,
  recordPanel = 2,
  advertising = 3,
  recording = 4,
  confirm = 5
};
enum class destination : int { mystories = 0, home = 1, editMode = 2 };

const char* ToString(currentPhase p);

// What the editor asks of the parts around it that may be missing from a scene (tutorials,
// helper texts, analytics, the microphone permission). Unset entries do nothing; an unset
// permission check reads as granted.
struct EditorServices {
  std::function<bool()> microphoneGranted;
  std::function<void()> requestMicrophone;
  std::function<void(const std::string& action)> analyticsAction;
  std::function<void(const std::string& heading)> helperText;  // empty: hide
  std::function<void()> beginTutorial;
  std::function<void(bool force)> hideTutorials;
  std::function<void(const std::string& step)> endTutorialStep;
  std::function<int()> tutorialStep;        // -1 while no interactive tutorial runs
  std::function<bool()> tutorialHoldsUser;  // running and not ready to continue
  std::function<void(int state)> setTutorialState;
};

class UI_GameScreenHandler : public engine::Singleton<UI_GameScreenHandler>, public UI_GSBackgroundHost {
 public:
  static EditorServices s_services;
  static bool s_PlayingCountdown;

  currentPhase m_phase = currentPhase::backgrounds;
  LoadType m_type = LoadType::newGame;
  engine::Ref<engine::Animator> m_panel;
  engine::Ref<UI_GSBackgroundHandler> m_bgHandler;
  engine::Ref<UI_GSTopBar> m_topBarHandler;
  engine::Ref<UI_GSBottomBar> m_bottomBarHandler;
  engine::Ref<UI_GSRecordingLine> m_recordLine;
  engine::Ref<engine::Animator> m_countDownAnim;
  engine::Ref<UI_SwitchableScreen> m_returnPopup;
  engine::Ref<UI_SwitchableScreen> m_confirmPopup;
  engine::Ref<UI_SwitchableScreen> m_recordPopup;
  engine::Ref<engine::SceneObject> m_addFinishPopup;  // carries UI_FinishStoryPopup
  engine::Ref<UI_SwitchableScreen> m_areyousurePopup;
  engine::Ref<UI_SwitchableScreen> quitPopup;  // asks before the window closes on a story
  engine::Ref<ImageSequencePlayer> m_videoPlayer;
  engine::Ref<MoveBoundary> m_boundaryCanvas;
  engine::Ref<UI_SwitchableScreen> m_screen;
  engine::Ref<engine::SceneObject> audioPermissionErrorPopup;
  // Says the take could not be written for lack of space; the confirm popup offers it again.
  engine::Ref<UI_SwitchableScreen> noRoomPopup;
  engine::Ref<engine::SceneObject> m_namePanel, m_myStoriesPanel, m_homePanel;
  engine::Wait wait;
  engine::RoutineHandle c_recording, c_line;

  void Initialise(LoadType type);
  void ShowBackgroundScreen();
  void ShowEditScreen();
  void ShowRecordPanel();
  // Saves the take again when the last save could not write it; false (and the no-room popup)
  // while it still cannot be written.
  bool KeepTake();
  void InitialiseRecording();
  void ShowPostRecordScreen();
  void ShowAddFinishPanel(bool fromEdit);
  void MoveToNext();
  void MoveToPrevious();

  void StartCountdownTimer();
  void StartRecording();
  void StopRecording();
  void StopActiveRecording();
  void StartPlayback();
  void DoRecording();
  void ClearEmotes();

  void CloseAndSwitch(engine::SceneObject* obj);
  void CompleteStory();
  void GoToMyStories();
  void ShowReturnPopup(destination home);
  void PlayTop(float delay);
  void PlayTail();

  void HideAllUI();
  void DeleteAsset();
  void ShowBar();
  void HideBar();

  // The background picker's requests.
  void HideBottomBar() override;
  void BackgroundAccepted() override;

  void OnDestroy() override;

  // A story is on the editor and has no name yet: closing the window would lose it.
  bool StoryInProgress() const;
  // The window's close button. Asks first (a running recording is stopped as the stop
  // button does) and returns false while a story is in progress; true lets the app quit.
  bool OnCloseRequested();

  // The time limit of one recording (halved in low quality).
  static float RecordTimeLimit();
  // Elapsed recording time of the running timeline (tests, screenshots).
  float timelineElapsed() const { return elapsed_; }
  class UI_FinishStoryPopup* finishPopup() const;

 private:
  engine::Routine RecordTimer(float limit);
  engine::Routine Timeline(float limit);
  void subscribePostRecord();
  void unsubscribePostRecord();
  void ResumeMusic();
  void helper(const std::string& heading) const;
  void hideTutorials(bool force) const;
  void setGrey(bool on) const;
  void ducked(bool on) const;
  engine::EventId postRecordSub_ = 0;
  engine::EventId resumeSub_ = 0;
  float elapsed_ = 0;
  bool inTimer_ = false;
};

// Countdown overlay: leaving the countdown state ends the countdown.
class UI_GSAnimTimer : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

// Record popup: leaving its last state starts the recording phase.
class TransitionToRecord : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

// Registers the editor's animation-state hooks by name.
void RegisterEditorBehaviours();
