#include "menu_ui/UI_ScreenHandler.h"

#include "diagnostics/Debug.h"
#include "engine/ui/Canvas.h"
#include "scene/BackgroundManager.h"

UI_ScreenHandler::d_screenChange UI_ScreenHandler::e_screenChange;

void UI_ScreenHandler::OnEnable() {
  if (subscription_ == 0) {
    engine::Ref<UI_ScreenHandler> self(this);
    subscription_ = e_screenChange.Add([self] {
      if (UI_ScreenHandler* h = self.get()) h->SwitchOffPreviousScreen();
    });
  }
  if (m_firstScrren >= 0 && m_firstScrren < static_cast<int>(m_Screens.size()) && m_Screens[m_firstScrren])
    ShowInitialScreen(m_Screens[m_firstScrren].get());
  else
    Debug::Log("screen handler: no first screen at index " + std::to_string(m_firstScrren));
  if (engine::Component* t = m_tutorials.get()) t->OnMessage("Initialise", "");
}

void UI_ScreenHandler::OnDestroy() {
  if (subscription_ != 0) e_screenChange.Remove(subscription_);
  subscription_ = 0;
}

void UI_ScreenHandler::DoSwitch(engine::SceneObject* newScreen) {
  if (!newScreen) {
    Debug::Log("screen handler: switch to no screen");
    return;
  }
  if (m_current) m_previous = m_current;
  m_current = newScreen->GetComponent<UI_SwitchableScreen>();

  for (auto& s : m_Screens)
    if (s && s->activeInHierarchy()) m_previousScreen = s.get();
  for (auto& s : m_Screens)
    if (s && s.get() != m_previousScreen.get()) s->SetActive(false);

  newScreen->SetActive(true);
  engine::SceneObject* prev = m_previousScreen.get();
  // The outgoing panel stays visible while it animates out, but taps go to the new one; the
  // incoming one takes taps again, whichever way it was left before.
  if (prev && prev != newScreen) SetTakesTaps(prev, false);
  SetTakesTaps(newScreen, true);
  // A switch to the screen already shown must not send it out: its pending Out would play
  // after the In and leave it on, but faded away.
  if (prev != newScreen) AnimateScreen(prev, false);
  if (UI_SwitchableScreen* c = m_current.get()) c->Open();
  // A panel without an out-animation has no hook to end its exit: it goes at once.
  if (prev && prev != newScreen && !prev->GetComponent<engine::Animator>()) SwitchOffPreviousScreen();
}

void UI_ScreenHandler::SetTakesTaps(engine::SceneObject* screen, bool on) {
  if (auto* g = screen ? screen->GetComponent<engine::ui::CanvasGroup>() : nullptr) g->blocksRaycasts = on;
}

void UI_ScreenHandler::SwitchToPrevious() {
  UI_SwitchableScreen* p = m_previous.get();
  if (!p) {
    Debug::Log("screen handler: no previous screen to return to");
    return;
  }
  DoSwitch(&p->object());
}

void UI_ScreenHandler::ShowInitialScreen(engine::SceneObject* obj) {
  for (auto& s : m_Screens)
    if (s) s->SetActive(false);
  if (!obj) return;
  obj->SetActive(true);
  SetTakesTaps(obj, true);
  ShowUIBackground();
  m_current = obj->GetComponent<UI_SwitchableScreen>();
}

void UI_ScreenHandler::ShowPopup(engine::SceneObject* obj) {
  if (obj) obj->SetActive(true);
}

void UI_ScreenHandler::ShowUIBackground() {
  if (BackgroundManager* bg = BackgroundManager::instance()) bg->SetBackground(bg->m_defaultBackground, true);
}

void UI_ScreenHandler::AnimateScreen(engine::SceneObject* screen, bool AnimIn) {
  if (!screen) return;
  if (auto* a = screen->GetComponent<engine::Animator>()) a->SetTrigger(AnimIn ? "In" : "Out");
}

void UI_ScreenHandler::SwitchOffPreviousScreen() {
  engine::SceneObject* prev = m_previousScreen.get();
  if (!prev) return;
  // Switching to the screen already shown makes it both the outgoing and the current one:
  // it stays on.
  if (UI_SwitchableScreen* c = m_current.get(); c && &c->object() == prev) return;
  prev->SetActive(false);
}

void UI_ScreenHandler::ScreenChange() { e_screenChange.Raise(); }

engine::Routine UI_ScreenHandler::WaitForTransition() {
  while (UI_TransitionHandler::s_isTransitioning) co_await engine::EndOfFrame();
}

engine::Routine UI_ScreenHandler::WaitforBG() {
  while (UI_BGAnimationHandler::s_isTransitioning) co_await engine::EndOfFrame();
}
