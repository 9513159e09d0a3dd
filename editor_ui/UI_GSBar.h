#pragma once
// Base of the editor's two bars: a panel animated in ("In") and out ("Out").
#include "engine/anim/Animator.h"
#include "engine/core/Object.h"

class UI_GSBar : public engine::Component {
 public:
  engine::Ref<engine::Animator> m_panel;
  bool m_isShown = false;

  virtual void ShowBar();
  virtual void HideBar();
  void ToggleBar();

 protected:
  engine::SceneObject* panelObject() const { return m_panel ? &m_panel->object() : nullptr; }
  void fire(const char* trigger) const {
    if (m_panel) m_panel->SetTrigger(trigger);
  }
};
