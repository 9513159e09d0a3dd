#pragma once
// Small pieces screens are built from: a button that unlocks some frames after it is shown,
// the pop-in base of list entries, a text-case fixer, a pointer filter, the soft-mask
// faders, and the bridge that lets a button's animator follow its pressed state.
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

class EnableAfter : public engine::Component {
 public:
  float waitTime = 15;  // frames
  engine::RoutineHandle m_timer;
  void OnEnable() override;

 private:
  engine::Routine Count();
};

class UI_ListedButton : public engine::Component {
 public:
  static constexpr int kScaleSteps = 5;
  static constexpr float kStepSeconds = 0.01f;
  engine::AudioClipPtr m_clip;
  engine::Ref<engine::AudioSource> m_source;
  engine::RoutineHandle c_anim;

  virtual void Initialise() {}
  // The pop-in: sound, then the width grows from 0 in five steps.
  engine::Routine ScaleIn();
};

class UI_TextHandler : public engine::Component {
 public:
  enum class textType { normal = 0, allCaps = 1, allLower = 2, sentenceCase = 3 };
  textType m_type = textType::normal;
  engine::Ref<engine::ui::Text> m_text;
  void OnEnable() override;
};

class GraphicIgnoreRaycast : public engine::Component, public engine::ui::RaycastFilter {
 public:
  bool AcceptMouse = true;
  bool IsRaycastLocationValid(engine::Vec2 screenPoint, const engine::Camera* eventCamera) const override;
};

class CutOffFader : public engine::Component {
 public:
  float FadeSpeed = 0.1f;
  bool HardBlend = true;
  bool InTransistion = false;
  engine::Ref<engine::ui::SoftMask> sms;
  engine::Ref<GraphicIgnoreRaycast> gir;

  void Start() override;
  void Update() override;
  void FadeOut();
  void FadeIn();

 private:
  engine::Routine Fade(float target);
  engine::RoutineHandle fade_;
};

class CutOffSlider : public engine::Component {
 public:
  engine::Ref<engine::ui::SoftMask> maskElement;
  engine::Ref<engine::ui::Scrollbar> sb;
  void Start() override;
};

// Fires the animator triggers "Normal", "Pressed" and "Disabled" as the button on the same
// object changes look, so pressed-state hooks (Button_Darken) run.
class UI_ButtonAnimation : public engine::Component {
 public:
  void LateUpdate() override;
  void OnEnable() override { last_ = -1; }

 private:
  int last_ = -1;
};
