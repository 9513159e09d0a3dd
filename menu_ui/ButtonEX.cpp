#include "menu_ui/ButtonEX.h"

#include "analytics/Analytics.h"

#include "engine/core/Time.h"
#include "menu_ui/audio/UI_Audio.h"

void ButtonEX::OnEnable() { InitialiseButton(); }

void ButtonEX::InitialiseButton() {
  if (m_clip) {
    if (!m_source) {
      if (UI_Audio* audio = UI_Audio::instance()) m_source = audio->AddAudioSource(m_clip->m_randomClip());
    }
    // Listeners are added once: the component is enabled again each time its panel opens.
    m_button = GetComponent<engine::ui::Button>();
    if (engine::ui::Button* b = m_button.get(); b && clickId_ == 0) {
      engine::Ref<ButtonEX> self(this);
      clickId_ = b->onClick.Add([self] {
        if (ButtonEX* e = self.get()) {
          e->Play();
          e->DoButtonTimer();
        }
      });
    }
    m_toggle = GetComponent<engine::ui::Toggle>();
    if (engine::ui::Toggle* t = m_toggle.get(); t && toggleId_ == 0) {
      engine::Ref<ButtonEX> self(this);
      toggleId_ = t->onValueChanged.Add([self](bool) {
        if (ButtonEX* e = self.get()) e->Play();
      });
    }
  }
  if (!m_button) m_button = GetComponent<engine::ui::Button>();
  if (engine::ui::Button* b = m_button.get(); b && !b->interactable()) b->setInteractable(true);
}

void ButtonEX::OnDestroy() {
  if (engine::ui::Button* b = m_button.get(); b && clickId_) b->onClick.Remove(clickId_);
  if (engine::ui::Toggle* t = m_toggle.get(); t && toggleId_) t->onValueChanged.Remove(toggleId_);
}

void ButtonEX::Play() {
  if (engine::AudioSource* s = m_source.get()) s->Play();
}

void ButtonEX::DoButtonTimer() {
  if (!m_usesTimer || !object().activeInHierarchy()) return;
  StopRoutine(m_timer);
  m_timer = StartRoutine(Lock());
}

engine::Routine ButtonEX::Lock() {
  if (engine::ui::Button* b = m_button.get()) b->setInteractable(false);
  // Steps end at fixed times from the click, so frame rounding does not add up over 15 steps.
  // Real time: a button pressed while the game clock stands (a paused story) unlocks too.
  const double start = engine::Time::unscaledTime();
  for (int i = 1; i <= kLockSteps; ++i) {
    const double until = start + static_cast<double>(m_timeout) * i;
    // Steps shorter than a frame share it: the lock never outlasts 15 x m_timeout by more
    // than a frame, whatever the frame rate.
    if (engine::Time::unscaledTime() >= until - 1e-6) continue;
    co_await engine::WaitUntil([until] { return engine::Time::unscaledTime() >= until - 1e-6; });
  }
  if (engine::ui::Button* b = m_button.get()) b->setInteractable(true);
}

void ButtonEX::ButtonAnalytic(const std::string& actionName) { Analytics::TrackAction(actionName); }
