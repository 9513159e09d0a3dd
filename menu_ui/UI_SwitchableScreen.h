#pragma once
// A panel that opens and closes with its animator ("In" / "Out"). Full screens are switched
// through UI_ScreenHandler; popups are opened and closed directly.
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "scene/BackgroundData.h"

class UI_SwitchableScreen : public engine::Component {
 public:
  static constexpr float kCloseTimeout = 1.0f;

  BackgroundPtr m_background;           // shown while the panel is open; optional
  AudioLibPtr m_transSounds;            // the opening sound is drawn from it; optional
  engine::Ref<engine::AudioSource> m_source;
  engine::RoutineHandle c_timeout;
  bool m_isOpen = false;
  bool m_doesCloseTimeout = true;       // closing deactivates the panel after a second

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
  bool m_soundTaken = false;
};

// Clears the event system's selection, if there is an event system.
void ClearSelectedUiObject();
