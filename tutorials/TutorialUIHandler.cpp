/*
 * Runs the guided first-use tutorial: one-off helper headings, and a sequence of steps shown with
 * an animated hand and a panel. BeginInteractiveTutorial picks the first step whose preference
 * flag is not set, and ShowTutorial loads its data and fires it. EndTutorial then stores the flag,
 * closes the panel and moves on through PrepareNextTutorial until the last step is done. The step
 * names link everything, serving as preference keys and as animator triggers, while the running
 * state lives in the handler reached through Instance.
 */
#include "tutorials/TutorialUIHandler.h"

#include <array>

#include "diagnostics/Debug.h"
#include "engine/anim/AnimatorController.h"
#include "engine/platform/Prefs.h"
#include "scene/CameraShake.h"
#include "startup/Startup.h"

engine::Ref<TutorialUIHandler> TutorialUIHandler::Instance;
TutorialHooks TutorialUIHandler::s_hooks;
UI_TutorialTrigger::d_ready UI_TutorialTrigger::e_ready;

namespace {
// Indexed by the tutType value, so the order must match the enum. The strings are also stored
// preference keys: renaming one makes a step that was already completed count as open again.
constexpr std::array<const char*, TutorialUIHandler::kStepCount> kStepNames{
    "intTutAddChar", "intTutSelectEmote", "intTutDragChar", "intTutMoreItems", "intTutRecord"};
constexpr std::array<const char*, 8> kHeadingNames{"backgrounds", "addCharacters", "charMove",          "charRotate",
                                                   "charScale",   "charEmote",     "animateCharacters", "record"};
constexpr const char* kForceClose = "forceClose";
constexpr const char* kIdleOffState = "Tut_IdleOff";

void show(engine::SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}
// Switches the whole object that owns the component, not just the component; a null pointer is
// ignored.
void show(engine::Component* c, bool on) {
  if (c) c->object().SetActive(on);
}
}  // namespace

const char* ToString(tutType t) {
  const int i = static_cast<int>(t);
  return i >= 0 && i < TutorialUIHandler::kStepCount ? kStepNames[i] : "";
}

// Out-of-range values give an empty string: 7 gives "record", 8 gives "".
const char* ToString(oldTutType t) {
  const int i = static_cast<int>(t);
  return i >= 0 && i < static_cast<int>(kHeadingNames.size()) ? kHeadingNames[i] : "";
}

std::optional<tutType> TutTypeFromName(const std::string& name) {
  for (int i = 0; i < TutorialUIHandler::kStepCount; ++i)
    if (name == kStepNames[i]) return static_cast<tutType>(i);
  return std::nullopt;
}

std::optional<oldTutType> OldTutTypeFromName(const std::string& name) {
  for (size_t i = 0; i < kHeadingNames.size(); ++i)
    if (name == kHeadingNames[i]) return static_cast<oldTutType>(i);
  return std::nullopt;
}

// ---- hand ----------------------------------------------------------------------------

void TutorialHand::Initialise(TutorialUIHandler* handler) { m_handler = handler; }

void TutorialHand::SetAnim(tutType type) {
  show(m_handDisplay.get(), true);
  if (engine::Animator* a = m_handAnim.get()) {
    a->SetTrigger("Start");
    a->SetTrigger(ToString(type));
  }
}

// ---- handler -------------------------------------------------------------------------

void TutorialUIHandler::Awake() { Instance = this; }

void TutorialUIHandler::Start() {
  Instance = this;
  show(m_blocker.get(), false);
  // Start runs when the object is first active; a heading or step shown before then stays.
  if (!shown_) object().SetActive(false);
}

// The flag is set before activation because activating may lead to Start, which deactivates the
// object while shown_ is still false.
void TutorialUIHandler::showSelf() {
  shown_ = true;
  object().SetActive(true);
}

bool TutorialUIHandler::OnMessage(const std::string& method, const std::string&) {
  if (method == "Initialise")
    Initialise();
  else if (method == "ResetAllTutorials")
    ResetAllTutorials();
  else
    return false;
  return true;
}

void TutorialUIHandler::Initialise() { m_hand.Initialise(this); }

void TutorialUIHandler::InitialiseTutorialFlags() {
  for (int i = 0; i < kStepCount; ++i) SetTut(static_cast<tutType>(i), false);
}

void TutorialUIHandler::SetTut(tutType type, bool on) { engine::Prefs::SetInt(ToString(type), on ? 1 : 0); }

// A key that was never written reads as 0, so a new user has every step open.
bool TutorialUIHandler::CheckTutorial(tutType type) { return engine::Prefs::GetInt(ToString(type), 0) == 1; }

// The first match wins. The pointer refers into m_tutorials and is valid only while that vector is
// unchanged; ShowTutorial keeps a copy instead.
const TutorialData* TutorialUIHandler::GetTutorialData(tutType type) const {
  for (const TutorialData& t : m_tutorials)
    if (t.m_type == type) return &t;
  Debug::LogError("No tutorial found!");
  return nullptr;
}

const HeadingData* TutorialUIHandler::GetHeadingData(oldTutType type) const {
  for (const HeadingData& h : m_headings)
    if (h.m_type == type) return &h;
  Debug::LogError("No tutorial found!");
  return nullptr;
}

void TutorialUIHandler::DisplayHelperText(oldTutType type) { ShowHelperText(GetHeadingData(type)); }

void TutorialUIHandler::ShowHelperText(const HeadingData* heading) {
  // A heading that is not authored is skipped (logged once by the look-up).
  if (!heading) return;
  show(m_textAnim.get(), true);
  showSelf();
  show(m_helperTextAnim.get(), true);
  if (engine::Animator* a = m_helperTextAnim.get()) a->SetTrigger(heading->m_animation);
  if (engine::Animator* a = m_textAnim.get()) a->SetTrigger(heading->m_animation);
}

// Hides only the text; the helper panel's own object stays as it is.
void TutorialUIHandler::HideHelperText() { show(m_textAnim.get(), false); }

void TutorialUIHandler::resetStepTriggers() {
  engine::Animator* a = m_panelAnim.get();
  if (!a) return;
  for (const char* name : kStepNames) a->ResetTrigger(name);
}

void TutorialUIHandler::BeginInteractiveTutorial() {
  enumCount = kStepCount;
  // Once the whole flow is complete no step fires: a step made current then would never
  // see its intro end, and would hold the bar and the finish button for good.
  if (Startup::s_tutorialDone()) return;
  // Finds the lowest open step. With stored flags 1, 1, 0, 0, 0 it stops at 2, so both the counter
  // and the current step start at intTutDragChar.
  int first = -1;
  for (int i = 0; i < kStepCount && first < 0; ++i)
    if (!CheckTutorial(static_cast<tutType>(i))) first = i;
  if (first < 0) return;
  currentIntTutCounter = first;
  currentIntTut = static_cast<tutType>(first);
  intTutIsRunning = true;
  // Resuming at the last step skips PrepareNextTutorial for intTutMoreItems, which normally sets
  // this flag; without it HoldsUser would stay true.
  if (currentIntTut == tutType::intTutRecord) isReadyToContinue = true;
  if (engine::Animator* a = m_panelAnim.get()) {
    resetStepTriggers();
    for (const char* name : kStepNames) a->ResetTrigger(std::string(name) + "End");
  }
  ShowTutorial(currentIntTut);
}

// Makes the handler visible even if the step has no data or is already completed; only an open
// step in an unfinished flow is fired.
void TutorialUIHandler::ShowTutorial(tutType type) {
  showSelf();
  const TutorialData* data = GetTutorialData(type);
  if (!data) {
    m_currentTutorial.reset();
    return;
  }
  m_currentTutorial = *data;
  if (!Startup::s_tutorialDone() && !CheckTutorial(type)) FireTutorial();
}

void TutorialUIHandler::FireTutorial() {
  show(m_helperTextAnim.get(), false);
  if (m_currentTutorial) m_hand.SetAnim(m_currentTutorial->m_type);
  if (CameraShake* c = CameraShake::instance()) c->SetGreyScale(false);
}

void TutorialUIHandler::EndTutorial(tutType type) {
  // Ignores actions that belong to another step, or that come before the current step's intro has
  // finished.
  if (!intTutIsRunning || type != currentIntTut || !m_animationIntroFinished) return;
  m_animationIntroFinished = false;
  ++currentIntTutCounter;
  const TutorialData* data = GetTutorialData(type);
  // The flag is stored even when the step has no data; only the panel's exit trigger depends on
  // it.
  auto exit = [&] {
    SetTut(type, true);
    if (engine::Animator* a = m_panelAnim.get(); a && data) a->SetTrigger(data->m_exitAnimation);
  };
  // Ending step 1 raises the counter to 2, which is below 5, so step 2 follows. Ending step 4
  // raises it to 5, so the step is closed and the sequence stops.
  if (currentIntTutCounter < enumCount) {
    exit();
    PrepareNextTutorial(type);
    return;
  }
  if (currentIntTutCounter == enumCount) exit();
  intTutIsRunning = false;
}

// Expects a step that has a successor: intTutRecord would give 5, which is outside the enum.
void TutorialUIHandler::PrepareNextTutorial(tutType type) {
  if (type == tutType::intTutMoreItems) isReadyToContinue = true;
  if (type == tutType::intTutDragChar && s_hooks.unlockAssetBar) s_hooks.unlockAssetBar();
  const tutType next = static_cast<tutType>(static_cast<int>(type) + 1);
  currentIntTut = next;
  ShowTutorial(next);
}

// Changes the current step but neither the counter nor intTutIsRunning, so it does not start the
// sequence.
void TutorialUIHandler::ShowInteractiveTutorial(tutType type) {
  currentIntTut = type;
  ShowTutorial(type);
}

// Fires the step whatever its stored flag says, and shows only the background that belongs to it.
void TutorialUIHandler::ForceShowTutorial(tutType type) {
  currentIntTut = type;
  showSelf();
  for (const TutorialData& t : m_tutorials) show(t.m_background.get(), t.m_type == type);
  if (const TutorialData* data = GetTutorialData(type)) {
    m_currentTutorial = *data;
    FireTutorial();
  }
  HideHelperText();
}

void TutorialUIHandler::tooltip(const char* message) {
  if (engine::Component* t = worldSpaceToolTip.get()) t->OnMessage(message, "");
}

void TutorialUIHandler::HideInteractiveTutorials() {
  tooltip("EndFollow");
  resetStepTriggers();
  // EndTutorial refuses to complete a step from here until an intro has finished again.
  m_animationIntroFinished = false;
  // An idle panel has nothing to close, and a trigger set then could stay pending and close the
  // next panel.
  if (engine::Animator* a = m_panelAnim.get(); a && a->currentStateName(0) != kIdleOffState) a->SetTrigger(kForceClose);
}

void TutorialUIHandler::ForceHideInteractiveTutorials() {
  HideInteractiveTutorials();
  tooltip("forceClose");
}

// Clears both the flow key and the step flags, since BeginInteractiveTutorial returns early if the
// flow is complete or no step is open.
void TutorialUIHandler::ResetAllTutorials() {
  ForceHideInteractiveTutorials();
  enumCount = kStepCount;
  Startup::ResetCompleteFlowKey();
  currentIntTutCounter = 0;
  intTutIsRunning = false;
  isReadyToContinue = false;
  if (engine::Animator* a = m_panelAnim.get()) a->ResetTrigger(kForceClose);
  InitialiseTutorialFlags();
}

void TutorialUIHandler::worldSpaceToolTipFollow(bool start) { tooltip(start ? "StartFollow" : "EndFollow"); }

// ---- hooks ---------------------------------------------------------------------------

void UI_TutorialTrigger::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&) {
  Debug::Log("******** Calling E-READY ********");
  e_ready.Raise();
}

void UI_HelpScreenTutorialSwitcher::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&) {
  if (TutorialUIHandler::s_hooks.comeBackToHelp) TutorialUIHandler::s_hooks.comeBackToHelp();
  if (TutorialUIHandler* h = TutorialUIHandler::Instance.get()) show(h->m_blocker.get(), false);
}

void UI_HelperText::setHelperPanelInActive() {
  for (int i = 0; i < transform().childCount(); ++i) transform().GetChild(i)->object().SetActive(false);
  object().SetActive(false);
}

// Returns false for any other message, so the caller can tell it was not handled.
bool UI_HelperText::OnMessage(const std::string& method, const std::string&) {
  if (method != "setHelperPanelInActive") return false;
  setHelperPanelInActive();
  return true;
}

void RegisterTutorialBehaviours() {
  namespace SB = engine::StateBehaviours;
  SB::Register("UI_TutorialTrigger",
               [](const engine::BehaviourFields&) { return std::make_unique<UI_TutorialTrigger>(); });
  SB::Register("UI_HelpScreenTutorialSwitcher",
               [](const engine::BehaviourFields&) { return std::make_unique<UI_HelpScreenTutorialSwitcher>(); });
}

namespace tutorials {
void ResetAllTutorials() {
  if (TutorialUIHandler* h = TutorialUIHandler::Instance.get()) {
    h->ResetAllTutorials();
    return;
  }
  // With no handler there is no panel or counter to reset, only the stored progress.
  Startup::ResetCompleteFlowKey();
  TutorialUIHandler::InitialiseTutorialFlags();
}
}  // namespace tutorials
