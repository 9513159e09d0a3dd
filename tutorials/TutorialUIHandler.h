#pragma once
// Teaches the first story: helper headings when the editor enters a phase, and five
// interactive steps (a hand and a panel each) that end only when the child does the step's
// action. Completed steps are kept in preferences, so a later edit screen resumes at the
// first open step.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

// Interactive steps; the names are also the preference keys and the panel's triggers.
enum class tutType : int {
  intTutAddChar = 0,
  intTutSelectEmote = 1,
  intTutDragChar = 2,
  intTutMoreItems = 3,
  intTutRecord = 4
};
// Helper-text headings.
enum class oldTutType : int {
  backgrounds = 0,
  addCharacters = 1,
  charMove = 2,
  charRotate = 3,
  charScale = 4,
  charEmote = 5,
  animateCharacters = 6,
  record = 7
};

const char* ToString(tutType t);
const char* ToString(oldTutType t);
std::optional<tutType> TutTypeFromName(const std::string& name);
std::optional<oldTutType> OldTutTypeFromName(const std::string& name);

struct TutorialData {
  engine::Ref<engine::SceneObject> m_background;  // shown behind the step when forced
  std::string m_animation;                        // not read
  std::string m_exitAnimation;                    // the trigger that closes the step's panel
  tutType m_type = tutType::intTutAddChar;
};

struct HeadingData {
  std::string m_animation;  // trigger on the helper panel and its text
  oldTutType m_type = oldTutType::backgrounds;
};

class TutorialUIHandler;

class TutorialHand {
 public:
  engine::Ref<engine::SceneObject> m_handDisplay;
  engine::Ref<engine::Animator> m_handAnim;
  engine::Ref<TutorialUIHandler> m_handler;

  void Initialise(TutorialUIHandler* handler);
  // "Start", then the step's name, as triggers.
  void SetAnim(tutType type);
};

// What the tutorials ask of the screens above them; unset entries do nothing.
struct TutorialHooks {
  // The asset bar's buttons of props and effects become usable again (after the drag step).
  std::function<void()> unlockAssetBar;
  // The help screen leaves its tutorial view when it is showing one.
  std::function<void()> comeBackToHelp;
};

class TutorialUIHandler : public engine::Component {
 public:
  static constexpr int kStepCount = 5;

  TutorialHand m_hand;
  engine::Ref<engine::SceneObject> m_blocker;
  engine::Ref<engine::Animator> m_helperTextAnim;
  engine::Ref<engine::Animator> m_textAnim;
  engine::Ref<engine::Animator> m_panelAnim;
  std::vector<TutorialData> m_tutorials;
  std::optional<TutorialData> m_currentTutorial;
  int32_t m_currentAnimtut = 0;  // not used
  static engine::Ref<TutorialUIHandler> Instance;
  std::vector<HeadingData> m_headings;
  int32_t currentIntTutCounter = 0;
  // Answers the messages StartFollow, EndFollow and forceClose.
  engine::Ref<engine::Component> worldSpaceToolTip;
  tutType currentIntTut = tutType::intTutAddChar;
  int32_t enumCount = kStepCount;
  bool intTutIsRunning = false;
  bool isReadyToContinue = false;
  bool m_animationIntroFinished = false;

  static TutorialHooks s_hooks;

  void Awake() override;
  void Start() override;
  // "Initialise" (sent by the screen handler when it is enabled) and "ResetAllTutorials".
  bool OnMessage(const std::string& method, const std::string& arg) override;

  void Initialise();
  static void InitialiseTutorialFlags();
  static void SetTut(tutType type, bool on);
  static bool CheckTutorial(tutType type);
  const TutorialData* GetTutorialData(tutType type) const;
  const HeadingData* GetHeadingData(oldTutType type) const;

  void DisplayHelperText(oldTutType type);
  void ShowHelperText(const HeadingData* heading);
  void HideHelperText();

  void BeginInteractiveTutorial();
  void ShowTutorial(tutType type);
  void FireTutorial();
  void EndTutorial(tutType type);
  void PrepareNextTutorial(tutType type);
  void ShowInteractiveTutorial(tutType type);
  void ForceShowTutorial(tutType type);
  void HideInteractiveTutorials();
  void ForceHideInteractiveTutorials();
  void ResetAllTutorials();
  void worldSpaceToolTipFollow(bool start);

  // The step the child is on while the sequence runs; -1 otherwise.
  int RunningStep() const { return intTutIsRunning ? static_cast<int>(currentIntTut) : -1; }
  // The sequence keeps the child in the edit step (finish not yet allowed).
  bool HoldsUser() const { return intTutIsRunning && !isReadyToContinue; }

 private:
  void resetStepTriggers();
  void tooltip(const char* message);
  void showSelf();
  bool shown_ = false;
};

// Raises e_ready on entering its state (nothing listens).
class UI_TutorialTrigger : public engine::StateMachineBehaviour {
 public:
  using d_ready = engine::Event<>;
  static d_ready e_ready;
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

// On leaving its state: the help screen leaves its tutorial view; the blocker goes.
class UI_HelpScreenTutorialSwitcher : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

// On the helper panel: hides its children, then itself (an animation event at the end of
// the panel's way out).
class UI_HelperText : public engine::Component {
 public:
  void setHelperPanelInActive();
  bool OnMessage(const std::string& method, const std::string& arg) override;
};

// Registers the tutorial's animation-state hooks by name.
void RegisterTutorialBehaviours();

namespace tutorials {
// The settings screen's "Reset tutorials": every step open again and the flow not complete,
// through the scene's handler when there is one (which also closes what it shows).
void ResetAllTutorials();
}  // namespace tutorials
