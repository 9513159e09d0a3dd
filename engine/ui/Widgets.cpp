/*
 * Turns pointer and selection events into widget looks and value changes. The event handlers of
 * Selectable only set flags; currentState() ranks those flags into one state and applyState()
 * shows it as a tint, a sprite or an animator trigger. Button, Toggle and Scrollbar add their
 * behaviour on top, and where they override a Selectable method they call the base version first,
 * so that the look stays right. LateUpdate compares the state with the one last shown, which
 * catches changes that arrive without an event.
 */
#include "engine/ui/Widgets.h"

#include <cmath>

#include "engine/anim/Animator.h"

namespace engine::ui {

// ---- Selectable ----------------------------------------------------------------------

Graphic* Selectable::graphic() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return GetComponent<Graphic>();
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = Ref<Graphic>(GetComponent<Graphic>());
}

void Selectable::OnEnable() { applyState(true); }

void Selectable::OnDisable() {
  // The flags are cleared before the look is applied, so a widget hidden while pressed or hovered
  // does not come back looking that way.
  pointerDown_ = pointerInside_ = false;
  hasSelection_ = false;
  applyState(true);
}

void Selectable::setInteractable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  if (!on) {
    // pointerInside_ is kept: a widget switched on again under the pointer shows as highlighted at
    // once.
    pointerDown_ = false;
    // A disabled widget gives up the selection, but only if it holds it; another object's
    // selection is left alone.
    if (auto* es = EventSystem::current(); es && es->currentSelectedGameObject() == &object())
      es->SetSelectedGameObject(nullptr);
  }
  applyState(true);
}

bool Selectable::IsInteractable() const { return interactable_ && GroupStateOf(object()).interactable; }

Selectable::State Selectable::currentState() const {
  // The order is the ranking. After a press with selectOnPress the widget is pressed, selected and
  // hovered together and shows Pressed; on release it shows Selected, not Highlighted, until the
  // selection moves on.
  if (!IsInteractable()) return State::Disabled;
  if (pointerDown_) return State::Pressed;
  if (hasSelection_) return State::Selected;
  if (pointerInside_) return State::Highlighted;
  return State::Normal;
}

void Selectable::applyState(bool) {
  State s = currentState();
  // Recorded ahead of the early returns below, so a widget without an animator or graphic does not
  // run this again every frame from LateUpdate.
  shown_ = s;
  if (transition == Transition::Animation) {
    auto* anim = GetComponent<Animator>();
    if (!anim || !anim->isActiveAndEnabled()) return;
    const AnimationTriggers& t = animationTriggers;
    // Clears all five triggers first, as one that no transition has used yet would otherwise still
    // be pending and could fire after the new one. Names the controller lacks are skipped.
    for (const std::string* n :
         {&t.normalTrigger, &t.highlightedTrigger, &t.pressedTrigger, &t.selectedTrigger, &t.disabledTrigger})
      if (anim->HasParameter(*n)) anim->ResetTrigger(*n);
    const std::string& want = s == State::Disabled      ? t.disabledTrigger
                              : s == State::Pressed     ? t.pressedTrigger
                              : s == State::Selected    ? t.selectedTrigger
                              : s == State::Highlighted ? t.highlightedTrigger
                                                        : t.normalTrigger;
    if (anim->HasParameter(want)) anim->SetTrigger(want);
    return;
  }
  Graphic* g = graphic();
  if (!g) return;
  if (transition == Transition::ColorTint) {
    Color c = s == State::Disabled      ? colors.disabledColor
              : s == State::Pressed     ? colors.pressedColor
              : s == State::Selected    ? colors.selectedColor
              : s == State::Highlighted ? colors.highlightedColor
                                        : colors.normalColor;
    float m = colors.colorMultiplier;
    // Writes tint and leaves the graphic's own color to whoever set it. Channels are clamped after
    // the multiplier: 0.78 with a multiplier of 2 becomes 1.
    g->tint = {Clamp01(c.r * m), Clamp01(c.g * m), Clamp01(c.b * m), Clamp01(c.a * m)};
  } else if (transition == Transition::SpriteSwap) {
    auto* img = dynamic_cast<Image*>(g);
    if (!img) return;
    // The normal sprite is taken once, the first time this branch runs. A sprite assigned to the
    // image later is replaced by the captured one at the next state without a sprite of its own.
    if (!spriteCaptured_) {
      normalSprite_ = img->sprite;
      spriteCaptured_ = true;
    }
    SpritePtr sp = s == State::Disabled      ? spriteState.disabledSprite
                   : s == State::Pressed     ? spriteState.pressedSprite
                   : s == State::Selected    ? spriteState.selectedSprite
                   : s == State::Highlighted ? spriteState.highlightedSprite
                                             : nullptr;
    img->sprite = sp ? sp : normalSprite_;
  }
}

// Canvas groups can change interactability at any time; the look follows.
void Selectable::LateUpdate() {
  if (currentState() != shown_) applyState();
}

void Selectable::Select() {
  if (auto* es = EventSystem::current()) es->SetSelectedGameObject(&object());
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  // Selecting can call back into OnSelect and apply a look, so pointerDown_ is set afterwards and
  // the last look applied is Pressed.
  if (selectOnPress) Select();
  pointerDown_ = true;
  applyState();
}
void Selectable::OnPointerUp(PointerEventData&) {
  // Release, enter and exit are tracked without asking IsInteractable(), so the flags are still
  // right when the widget is enabled again.
  pointerDown_ = false;
  applyState();
}
void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  applyState();
}
void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  applyState();
}
void Selectable::OnSelect() {
  hasSelection_ = true;
  applyState();
}
void Selectable::OnDeselect() {
  hasSelection_ = false;
  applyState();
}

// ---- Button --------------------------------------------------------------------------

void Button::Press() {
  // Checked here and not in the click handler, because Press() can also be called directly from
  // code.
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Raise();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

// ---- Toggle --------------------------------------------------------------------------

void Toggle::set(bool on, bool notify) {
  if (isOn_ == on) return;
  if (!on && group && !group->allowSwitchOff) {
    // The last toggle of a group stays on.
    bool other = false;
    for (auto* t : Engine::Get().FindObjectsOfType<Toggle>())
      if (t != this && t->group.get() == group.get() && t->isOn_) other = true;
    if (!other) return;
  }
  // Set before the other toggles are told, so their listeners already see this one on. If A is on
  // and B is clicked, A raises false first and B raises true last.
  isOn_ = on;
  if (on && group) {
    for (auto* t : Engine::Get().FindObjectsOfType<Toggle>())
      if (t != this && t->group.get() == group.get() && t->isOn_) {
        // Switched off directly and not through set(), so this loop does not start another search
        // of the group.
        t->isOn_ = false;
        if (Graphic* g = t->graphic.get()) g->setEnabled(false);
        if (notify) t->onValueChanged.Raise(false);
      }
  }
  if (Graphic* g = graphic.get()) g->setEnabled(on);
  if (notify) onValueChanged.Raise(on);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  // Brings the check mark in line with isOn_, since set() does nothing to it when the value is
  // unchanged.
  if (Graphic* g = graphic.get()) g->setEnabled(isOn_);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  // Goes through setIsOn, so the group can refuse to switch off its last toggle, and listeners are
  // told.
  setIsOn(!isOn_);
}

// ---- Scrollbar -----------------------------------------------------------------------

void Scrollbar::set(float v, bool notify) {
  v = Clamp01(v);
  // Snaps to evenly spaced stops that include both ends: with 5 steps, 0.6 * 4 = 2.4 rounds to 2
  // and gives 0.5. Values of 0 and 1 skip this, which also avoids dividing by zero.
  if (numberOfSteps > 1) v = std::round(v * (numberOfSteps - 1)) / (numberOfSteps - 1);
  bool changed = v != value_;
  value_ = v;
  // The handle moves before the event is raised, so listeners see it in place. An unchanged value
  // raises nothing, which ends the loop when a listener writes the same value back.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Raise(v);
}

void Scrollbar::UpdateVisuals() {
  RectTransform* h = handleRect.get();
  if (!h) return;
  float s = Clamp01(size);
  float v = value_;
  if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) v = 1 - v;
  // The handle's start moves over the part of the track it does not cover: size 0.2 and value 0.5
  // give 0.4 to 0.6. For TopToBottom, value 0 is flipped to 1 and gives 0.8 to 1, the top end.
  float lo = v * (1 - s), hi = lo + s;
  int axis = vertical() ? 1 : 0;
  Vec2 mn{0, 0}, mx{1, 1};
  if (axis == 0) {
    mn.x = lo;
    mx.x = hi;
  } else {
    mn.y = lo;
    mx.y = hi;
  }
  h->anchorMin = mn;
  h->anchorMax = mx;
  // Zero offset and zero extra size make the handle fill exactly the span between its anchors.
  h->anchoredPosition = {0, 0};
  h->sizeDelta = {0, 0};
}

void Scrollbar::LateUpdate() {
  Selectable::LateUpdate();
  // size and direction are plain public fields, so the handle is placed again each frame to pick
  // up changes made to them.
  UpdateVisuals();
}

void Scrollbar::moveTo(Vec2 screen, const Camera* cam, bool keepGrab) {
  RectTransform& track = handleRect && handleRect->parentRect() ? *handleRect->parentRect() : RectOf(object());
  Vec2 local;
  if (!track.ScreenPointToLocal(screen, local, cam)) return;
  Rect r = track.rect();
  int axis = vertical() ? 1 : 0;
  float pos =
      (axis == 0 ? local.x - r.x : local.y - r.y) - (keepGrab ? (axis == 0 ? grabOffset_.x : grabOffset_.y) : 0);
  float len = axis == 0 ? r.width : r.height;
  float travel = len * (1 - Clamp01(size));
  // A handle as long as the track has nowhere to go, and the division below would be by zero.
  if (travel <= 0) return;
  float handleLen = len * Clamp01(size);
  // The inverse of UpdateVisuals, taking pos as the handle's centre. With a length of 200 and size
  // 0.2 the handle is 40 and the travel 160, so pos 100 gives (100 - 20) / 160 = 0.5. Positions
  // past the ends are clamped in set().
  float v = (pos - handleLen / 2) / travel;
  if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) v = 1 - v;
  setValue(v);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  grabOffset_ = {};
  if (RectTransform* h = handleRect.get()) {
    if (h->ContainsScreenPoint(e.position, e.pressEventCamera)) {
      Vec2 lh;
      h->ScreenPointToLocal(e.position, lh, e.pressEventCamera);
      Rect hr = h->rect();
      // Remembers how far from the handle's centre it was grabbed, so that dragging does not make
      // it jump. A press elsewhere on the track leaves this at zero and centres the handle on the
      // pointer.
      grabOffset_ = {lh.x - hr.center().x, lh.y - hr.center().y};
      return;
    }
  }
  moveTo(e.position, e.pressEventCamera, false);
}

// Nothing to do: the grab offset was already taken at the press.
void Scrollbar::OnBeginDrag(PointerEventData&) {}

void Scrollbar::OnDrag(PointerEventData& e) {
  if (!IsInteractable()) return;
  moveTo(e.position, e.pressEventCamera, true);
}

}  // namespace engine::ui
