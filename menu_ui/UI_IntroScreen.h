#pragma once
// The home screen, the full-screen video helper and the two animation hooks of the home
// flow (asset bar filled after its opening animation, tutorial told the intro is over).
#include <string>

#include "engine/anim/Animator.h"
#include "menu_ui/MenuLinks.h"

class UI_IntroScreen : public MenuScreen {
 public:
  engine::Ref<engine::SceneObject> m_tooManyStories;
  engine::Ref<engine::SceneObject> m_toyButton;
  engine::Ref<engine::SceneObject> m_loadButton;  // opens the first listed story; hidden without one

  void OnEnable() override;
  void NewGame();
  void LoadGame();
  bool CheckStories();
  // The story LoadGame opens: the first finished story, as My Stories lists it; empty when none.
  std::string FirstListedStory() const;
};

class FullScreenVideoPlayer {
 public:
  static constexpr const char* kIntroVideo = "Intro_video_1.mp4";
  // Folder of the built-in videos inside the assets directory.
  static constexpr const char* kVideoFolder = "video";

  static void PlayIntroVideo();
  static void PlayOnlineVideo(const std::string& url);
  static void PlayVideo(const std::string& path);
  // The address PlayOnlineVideo plays: the secure scheme in front unless one is there.
  static std::string OnlineAddress(const std::string& url);
  // Network check used before an online video (tests replace it; empty restores).
  static void SetReachabilityProbe(std::function<bool()> probe);
  // What the last call actually started ("" when nothing played), for tests and logs.
  static const std::string& LastPlayed();
};

// Plays the online intro video when it starts.
class UI_IntroVideo : public engine::Component {
 public:
  static constexpr const char* kFileName = "ZendryFablewick.mp4";
  // The content server's folder for it; empty: the app stays offline and plays nothing.
  std::string serverFolder;
  void Start() override;
};

class StartCarouselAnimation : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

class SetIntroAnimationFinished : public engine::StateMachineBehaviour {
 public:
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

// Registers the two hooks by name so animator controllers can carry them.
void RegisterHomeStateHooks();
