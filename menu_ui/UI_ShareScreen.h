#pragma once
// From a finished story to a video: the save-to-device popup films the story once the user
// confirmed and the popup has gone; the share screen acts on the last filmed story.
#include <memory>

#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "engine/render/Texture.h"
#include "menu_ui/MenuLinks.h"
#include "recording/RecordFullStory.h"
#include "story/StoryModel.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui
class UI_StorySelect;

class UI_DownloadToDevicePopup : public MenuScreen {
 public:
  engine::Ref<UI_StorySelect> m_load;
  engine::Ref<engine::ui::Button> m_confirmButton;
  bool confirmed = false;

  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;
  void PrepareToDownload();
  void PlayStory(bool records, bool namesStory, RecordFullStory::PostRecordDestination destination);

 private:
  bool wired_ = false;
  engine::EventId sub_ = 0;
};

// On the popup's closing animation: when that state is left the recording may start.
class UI_StartDownloadRecording : public engine::StateMachineBehaviour {
 public:
  static engine::Event<> e_startDownloadRecording;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
  // What the hook does, for popups that close without an animator.
  static void Raise(engine::SceneObject* popup);
};

class UI_ShareScreen : public MenuScreen {
 public:
  std::shared_ptr<StoryMetadata> m_currentStoryMetadata;
  engine::Ref<engine::ui::Button> m_doShare, m_cancelShare, m_instructions;
  // Puts the video's address on the clipboard, for pasting into a mail or a chat.
  engine::Ref<engine::ui::Button> m_copy;
  bool buttonsAssigned = false;
  engine::Ref<MenuScreen> m_screen;
  engine::Ref<engine::SceneObject> m_confirmPopup, m_instructionsPopup, m_ageGate;
  engine::RoutineHandle c_anim;

  void OnEnable() override;
  void ShareButton();
  void CancelButton();
  void CheckInstructions();
  void DoShare();
  void CopyButton();
  void OpenHomeScreen(bool shares);
  void OpenMystories(bool shares);
  // How many times DoShare reached the video (tests).
  int sharesDone() const { return shares_; }

 private:
  engine::Routine OpenRoutine(bool shares);
  int shares_ = 0;
};

class UI_ShareHowToScreen : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> m_display;
  engine::SpritePtr m_android, m_iOS;
  void OnEnable() override;
};

// While a story is filmed: a bar with the time left and a Stop button, over the stage. The
// film is the stage camera's picture, so this panel is never in the video.
class UI_FilmingProgress : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> m_panel;
  engine::Ref<engine::ui::Image> m_fill;
  engine::Ref<engine::ui::Text> m_timeLeft;
  engine::Ref<engine::ui::Button> m_cancel;
  float m_fullWidth = 0;

  void Start() override;
  void Update() override;

 private:
  int shownSeconds_ = -1;
};

void RegisterShareStateHooks();
