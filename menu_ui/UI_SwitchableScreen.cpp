/*
 * Opens and closes menu panels, with the animator triggers "In" and "Out" where a panel has an
 * animator. Closing starts a timeout that switches the panel off, and reopening cancels it.
 * Changes of full screen go to UI_ScreenHandler, whose DoSwitch calls Open on the new screen in
 * turn.
 */
#include "menu_ui/UI_SwitchableScreen.h"

#include "diagnostics/Debug.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiBuild.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/audio/UI_Audio.h"
#include "scene/BackgroundManager.h"

engine::SceneObject* BuildPanelObject(engine::SceneObject* parent, const std::string& name,
                                      const std::string& controller) {
  engine::SceneObject* o = engine::ui::Build::Stretched(parent, name);
  o->AddComponent<engine::ui::CanvasGroup>();
  // Without a controller name the panel gets no animator, and UI_ScreenHandler then switches it
  // off at once when it is left.
  if (!controller.empty()) o->AddComponent<engine::Animator>(engine::AnimatorControllers::Get(controller));
  return o;
}

void ClearSelectedUiObject() {
  if (engine::ui::EventSystem* es = engine::ui::EventSystem::current()) es->SetSelectedGameObject(nullptr);
}

void UI_SwitchableScreen::Start() { TakeSoundSource(); }

// A panel opened in the frame it is first shown opens before it starts: the sound source is
// taken then, and the open flag is left as Open set it.
void UI_SwitchableScreen::TakeSoundSource() {
  if (soundTaken_) return;
  // Set before the lookup, so a panel without sounds warns only once.
  soundTaken_ = true;
  engine::AudioClipPtr clip = m_transSounds ? m_transSounds->m_randomClip() : nullptr;
  if (clip) {
    if (UI_Audio* audio = UI_Audio::instance()) m_source = audio->AddAudioSource(clip);
  } else {
    Debug::LogWarning("panel: " + object().name() + " has no transition sounds!");
  }
}

void UI_SwitchableScreen::Open() {
  m_isOpen = true;
  // A close still waiting would otherwise switch the reopened panel off.
  StopRoutine(c_timeout);
  ClearSelectedUiObject();
  if (m_background) {
    if (BackgroundManager* bg = BackgroundManager::instance()) bg->SetBackground(m_background, true);
  }
  object().SetActive(true);
  if (!started()) TakeSoundSource();
  if (auto* a = GetComponent<engine::Animator>()) a->SetTrigger("In");
  Initialise();
  if (engine::AudioSource* s = m_source.get()) s->Play();
}

void UI_SwitchableScreen::Close() {
  m_isOpen = false;
  ClearSelectedUiObject();
  // A hidden panel has no exit to play, so only the flag and the selection are cleared.
  if (!object().activeInHierarchy()) return;
  if (auto* a = GetComponent<engine::Animator>()) a->SetTrigger("Out");
  StopRoutine(c_timeout);
  c_timeout = StartRoutine(CloseTimeout());
}

engine::Routine UI_SwitchableScreen::CloseTimeout() {
  // Panels without the timeout stay active until something else, such as the screen handler,
  // switches them off.
  if (!m_doesCloseTimeout) co_return;
  co_await engine::WaitForSeconds(kCloseTimeout);
  object().SetActive(false);
}

void UI_SwitchableScreen::ForceClose() {
  m_isOpen = false;
  StopRoutine(c_timeout);
  object().SetActive(false);
}

void UI_SwitchableScreen::GoToScreen(engine::SceneObject* obj) {
  ClearSelectedUiObject();
  if (UI_ScreenHandler* h = UI_ScreenHandler::instance()) h->DoSwitch(obj);
}

void UI_SwitchableScreen::OpenScreen(UI_SwitchableScreen* screen) {
  ClearSelectedUiObject();
  // The handler is not told, so its current and previous screens stay as they were.
  if (screen) screen->Open();
}

void UI_SwitchableScreen::ReturnToPrevious() {
  if (UI_ScreenHandler* h = UI_ScreenHandler::instance()) h->SwitchToPrevious();
}
