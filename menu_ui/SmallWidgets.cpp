/*
 * Drives small timed or event-led changes on menu objects. The countdown, the pop-in and the fade
 * run as routines that give control back to the engine between steps. In the mask fader, Fade
 * moves the cut-off while Update derives from it whether the pointer is accepted.
 */
#include "menu_ui/SmallWidgets.h"

#include "diagnostics/Debug.h"
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "localisation/TextCase.h"
#include "menu_ui/audio/UI_Audio.h"

// ---- EnableAfter

void EnableAfter::OnEnable() {
  if (auto* b = GetComponent<engine::ui::Button>()) b->setInteractable(false);
  // A count left from an earlier showing is stopped first, or it would unlock the button too soon.
  StopRoutine(m_timer);
  m_timer = StartRoutine(Count());
}

engine::Routine EnableAfter::Count() {
  for (int frames = 0; frames < waitTime; ++frames) co_await engine::NextFrame();
  Debug::Log("ENABLING BUTTON");
  if (auto* b = GetComponent<engine::ui::Button>()) b->setInteractable(true);
}

// ---- UI_ListedButton

engine::Routine UI_ListedButton::ScaleIn() {
  if (m_clip) {
    if (UI_Audio* audio = UI_Audio::instance()) m_source = audio->AddAudioSource(m_clip);
    if (engine::AudioSource* s = m_source.get()) s->Play();
  }
  // The object must be at full size when this starts, as its present scale is the target. A width
  // of 1 grows through 0, 0.2, 0.4, 0.6 and 0.8.
  const engine::Vec3 target = transform().localScale();
  const engine::Vec3 start{0, target.y, target.z};
  for (int a = 0; a <= kScaleSteps; ++a) {
    const float t = static_cast<float>(a) / kScaleSteps;
    transform().setLocalScale(start + (target - start) * t);
    co_await engine::WaitForSeconds(kStepSeconds);
  }
  transform().setLocalScale(target);
}

// ---- UI_TextHandler

void UI_TextHandler::OnEnable() {
  engine::ui::Text* t = m_text.get();
  if (!t) return;
  if (m_type == textType::allCaps)
    t->text = localisation::text_case::ToUpper(t->text);
  else if (m_type == textType::allLower)
    t->text = localisation::text_case::ToLower(t->text);
}

// ---- GraphicIgnoreRaycast

bool GraphicIgnoreRaycast::IsRaycastLocationValid(engine::Vec2, const engine::Camera*) const { return AcceptMouse; }

// ---- CutOffFader

void CutOffFader::Start() {
  sms = GetComponent<engine::ui::SoftMask>();
  gir = GetComponent<GraphicIgnoreRaycast>();
  FadeOut();
}

void CutOffFader::Update() {
  if (!InTransistion) {
    if (engine::Input::GetKeyUp("F1"))
      FadeOut();
    else if (engine::Input::GetKeyUp("F2"))
      FadeIn();
  }
  engine::ui::SoftMask* mask = sms.get();
  if (!mask) return;
  // The exact comparison works because Fade clamps its last step to 0.
  if (GraphicIgnoreRaycast* g = gir.get()) g->AcceptMouse = mask->cutOff == 0.0f;
  mask->hardBlend = HardBlend;
}

void CutOffFader::FadeOut() {
  StopRoutine(fade_);
  fade_ = StartRoutine(Fade(1.0f));
}

void CutOffFader::FadeIn() {
  StopRoutine(fade_);
  fade_ = StartRoutine(Fade(0.0f));
}

// Starts from the present cut-off, so a fade that replaces another carries on where that one
// stopped. With a FadeSpeed of 0.4, going from 0 to 1 sets 0.4, 0.8 and then 1.
engine::Routine CutOffFader::Fade(float target) {
  engine::ui::SoftMask* mask = sms.get();
  if (!mask) co_return;
  InTransistion = true;
  // A speed of zero or less would never arrive: jump there instead.
  const float step = FadeSpeed > 0 ? FadeSpeed : 1.0f;
  if (target > 0.5f) {
    while (mask->cutOff < 1.0f) {
      mask->cutOff = std::min(1.0f, mask->cutOff + step);
      co_await engine::EndOfFrame();
      if (!sms) co_return;
    }
  } else {
    while (mask->cutOff > 0.0f) {
      mask->cutOff = std::max(0.0f, mask->cutOff - step);
      co_await engine::EndOfFrame();
      if (!sms) co_return;
    }
  }
  InTransistion = false;
}

// ---- CutOffSlider

void CutOffSlider::Start() {
  sb = GetComponent<engine::ui::Scrollbar>();
  if (engine::ui::Scrollbar* s = sb.get()) {
    // The handler holds a Ref instead of this and looks the slider up at each change; an empty Ref
    // does nothing.
    engine::Ref<CutOffSlider> self(this);
    s->onValueChanged.Add([self](float v) {
      if (CutOffSlider* c = self.get())
        if (engine::ui::SoftMask* m = c->maskElement.get()) m->cutOff = v;
    });
  }
}

// ---- UI_ButtonAnimation

void UI_ButtonAnimation::LateUpdate() {
  auto* sel = GetComponent<engine::ui::Selectable>();
  auto* anim = GetComponent<engine::Animator>();
  if (!sel || !anim) return;
  // Disabled wins over pressed, and a held pointer that has left the button counts as normal.
  int now = 0;
  if (!sel->IsInteractable())
    now = 2;
  else if (sel->isPointerDown() && sel->isPointerInside())
    now = 1;
  if (now == last_) return;
  last_ = now;
  static const char* const kTriggers[] = {"Normal", "Pressed", "Disabled"};
  // A trigger the animator has not used yet could otherwise fire after the look has changed again.
  for (const char* t : kTriggers) anim->ResetTrigger(t);
  anim->SetTrigger(kTriggers[now]);
}
