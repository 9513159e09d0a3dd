#pragma once
// A button (or toggle) with a click sound drawn from a sound library and a re-click lock:
// a click makes it non-interactable for 15 steps of m_timeout seconds.
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/ui/Widgets.h"
#include "scene/BackgroundData.h"

class ButtonEX : public engine::Component {
 public:
  static constexpr int kLockSteps = 15;

  AudioLibPtr m_clip;
  float m_timeout = 0.1f;
  bool m_usesTimer = true;
  engine::Ref<engine::AudioSource> m_source;
  engine::Ref<engine::ui::Button> m_button;
  engine::Ref<engine::ui::Toggle> m_toggle;
  engine::RoutineHandle m_timer;

  void OnEnable() override;
  void OnDestroy() override;
  void InitialiseButton();
  void Play();
  void DoButtonTimer();
  // Takes an analytics action name for this button; sends nothing.
  void ButtonAnalytic(const std::string& actionName);

 private:
  engine::Routine Lock();
  engine::EventId clickId_ = 0;
  engine::EventId toggleId_ = 0;
};
