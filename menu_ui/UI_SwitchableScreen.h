#pragma once
// A panel that opens and closes with its animator ("In" / "Out"). Full screens are switched
// through UI_ScreenHandler; popups are opened and closed directly.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "scene/BackgroundData.h"

class UI_SwitchableScreen : public engine::Component {
 public:
  static constexpr float kCloseTimeout = 1.0f;

  BackgroundPtr m_background;  // shown while the panel is open; optional
  AudioLibPtr m_transSounds;   // the opening sound is drawn from it; optional
  engine::Ref<engine::AudioSource> m_source;
  engine::RoutineHandle c_timeout;
  bool m_isOpen = false;
  bool m_doesCloseTimeout = true;  // closing deactivates the panel after a second

  virtual void Initialise() {}
  virtual void ReturnToPrevious();
  virtual void GoToScreen(engine::SceneObject* obj);
  virtual void OpenScreen(UI_SwitchableScreen* screen);

  void Open();
  void Close();
  void ForceClose();

  void Start() override;

 private:
  engine::Routine CloseTimeout();
  void TakeSoundSource();
  bool soundTaken_ = false;
};

// A panel stretched over `parent` with a canvas group (the controllers fade it), the named
// animator controller ("screen_inout" for full screens, "popup_inout" for popups; empty:
// none) and a UI_SwitchableScreen (or T, a class derived from it). Made inactive unless
// `active`; fields are set by the caller before the first frame.
template <class T = UI_SwitchableScreen>
T* BuildSwitchablePanel(engine::SceneObject* parent, const std::string& name, const std::string& controller,
                        bool active = false);
engine::SceneObject* BuildPanelObject(engine::SceneObject* parent, const std::string& name,
                                      const std::string& controller);

template <class T>
T* BuildSwitchablePanel(engine::SceneObject* parent, const std::string& name, const std::string& controller,
                        bool active) {
  engine::SceneObject* o = BuildPanelObject(parent, name, controller);
  T* screen = o->AddComponent<T>();
  if (!active) o->SetActive(false);
  return screen;
}

// Clears the event system's selection, if there is an event system.
void ClearSelectedUiObject();
