#pragma once
// Switches the main scene's full screens: the current one opens, the one that was visible
// animates out and is switched off when its out-animation has ended (e_screenChange).
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Singleton.h"
#include "menu_ui/UI_SwitchableScreen.h"
#include "menu_ui/UI_TransitionHandler.h"

class UI_ScreenHandler : public engine::Singleton<UI_ScreenHandler> {
 public:
  using d_screenChange = engine::Event<>;
  static d_screenChange e_screenChange;

  std::vector<engine::Ref<engine::SceneObject>> m_Screens;
  int m_firstScrren = 0;
  engine::Ref<UI_SwitchableScreen> m_current;
  engine::Ref<UI_SwitchableScreen> m_previous;
  engine::Ref<engine::SceneObject> m_previousScreen;
  engine::Ref<UI_TransitionHandler> m_transitionHandler;
  // The tutorial handler; it is sent the message "Initialise" when this handler is enabled.
  engine::Ref<engine::Component> m_tutorials;
  engine::Ref<engine::SceneObject> m_share;
  engine::Ref<engine::SceneObject> m_help;

  void SwitchTo(engine::SceneObject* newScreen) { DoSwitch(newScreen); }
  void DoSwitch(engine::SceneObject* newScreen);
  // Before any switch there is no previous screen: nothing happens (logged).
  void SwitchToPrevious();
  void ShowInitialScreen(engine::SceneObject* obj);
  void ShowPopup(engine::SceneObject* obj);
  void ShowUIBackground();
  void AnimateScreen(engine::SceneObject* screen, bool AnimIn);
  void SwitchOffPreviousScreen();
  static void ScreenChange();
  // Whether a full screen takes taps (its canvas group's raycast blocking).
  static void SetTakesTaps(engine::SceneObject* screen, bool on);
  engine::SceneObject* currentScreen() const { return m_current ? &m_current->object() : nullptr; }

  // co_await inside a routine: end once the flag is clear (tested at once, then at the end
  // of every frame).
  static engine::Routine WaitForTransition();
  static engine::Routine WaitforBG();

  void OnEnable() override;
  void OnDestroy() override;

 private:
  engine::EventId subscription_ = 0;
};
