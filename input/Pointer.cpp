/*
 * Casts one ray per frame from the mouse position and lets the object it hits decide what the
 * pointer does. A press stores the hit object's channels in m_moveable, m_rotateable and
 * m_scaleable, later frames feed the hit point to those stored channels, and a release clears them
 * in cancelInput. The selection itself lives in SceneObjectHandler, so the select and deselect
 * helpers read it from there. The emote menu is tracked by hasEmoteUI_ and closed through the
 * e_endholding event, which drags, extra fingers and selection changes raise by way of
 * CancelEmoteUI.
 */
#include "input/Pointer.h"

#include "engine/core/SortingGroup.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Drawables.h"
#include "engine/ui/EventSystem.h"
#include "input/DesktopGestures.h"
#include "input/gestures/GestureKit.h"
#include "recording/DragToMove.h"
#include "recording/DragToRotate.h"
#include "recording/DragToScale.h"
#include "recording/EmoteDisplay.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "recording/SpawnableAsset.h"
#include "tutorials/TutorialUIHandler.h"

Pointer::d_holder Pointer::e_endholding;

void Pointer::OnEnable() {
  // One tap recognizer: two would open and close the menu on the same tap.
  GestureKit::attachOnce(recognizer, tapSub_, [this](GKTapRecognizer&) { SpawnEmoteUI(); });
}

// The tap handler captures this, so it must be detached before the pointer goes away.
void Pointer::OnDestroy() { GestureKit::detach(recognizer, tapSub_); }

// Listeners run while hasEmoteUI_ is still true; the flag drops only after the event has been
// raised. With no listener the call returns early and leaves the flag as it is.
void Pointer::CancelEmoteUI() {
  if (e_endholding.empty()) return;
  e_endholding.Raise();
  hasEmoteUI_ = false;
}

// A tap toggles the menu: it opens only when an asset is held and no menu is up, and otherwise
// closes. It relies on m_moveable still being set from the press, so it has to run before
// cancelInput clears it.
void Pointer::SpawnEmoteUI() {
  DragToMove* moveable = m_moveable.get();
  if (!moveable || hasEmoteUI_) {
    CancelEmoteUI();
    return;
  }
  engine::SceneObject* root = moveable->m_parent.get();
  m_currentEmote = root ? root->GetComponentInChildren<EmoteDisplay>() : nullptr;
  if (EmoteDisplay* e = m_currentEmote.get()) e->SpawnUI();
  hasEmoteUI_ = true;
}

// Touches only the asset's own Deselect; the handler's current selection stays until
// DeselectObject is called.
void Pointer::ClearSelectionImage() {
  SceneObjectHandler* h = SceneObjectHandler::instance();
  if (!h || !h->m_currentSelection) return;
  if (auto* a = h->m_currentSelection->GetComponent<SpawnableAsset>()) a->Deselect();
}

void Pointer::SpawnSelectImage() {
  SceneObjectHandler* h = SceneObjectHandler::instance();
  if (!h || !h->m_currentSelection) return;
  if (auto* a = h->m_currentSelection->GetComponent<SpawnableAsset>()) a->Select();
}

void Pointer::PlayDeleteAsset() {
  engine::ParticleSystem* ps = m_assetDelete.get();
  if (!ps) return;
  // The puff shows where the asset was let go (over the bin).
  engine::Transform& t = ps->object().transform();
  // Only x and y follow the pointer. The effect keeps its own z, so its depth in the scene does
  // not change.
  t.setPosition({m_mousePosition.x, m_mousePosition.y, t.position().z});
  ps->Play();
}

// The null check keeps a null channel from matching an empty m_rotateable. Both sides are compared
// as InteractObject pointers, because the derived type's address may differ from its base's.
bool Pointer::IsRotationTarget(const InteractObject* channel) const {
  return channel && static_cast<const InteractObject*>(m_rotateable.get()) == channel;
}

bool Pointer::IsScaleTarget(const InteractObject* channel) const {
  return channel && static_cast<const InteractObject*>(m_scaleable.get()) == channel;
}

bool Pointer::pointerOverUI() {
  const engine::ui::EventSystem* es = engine::ui::EventSystem::current();
  return es && es->IsPointerOverUI();
}

void Pointer::LateUpdate() {
  const int touches = engine::Input::touchCount();
  // This latches: after the first touch the touch path is used from then on, even in frames
  // without a finger, which is how touchStep gets to see the release.
  if (!isTouch_ && touches > 0) isTouch_ = true;
  if (RecordSequence* rs = RecordSequence::instance(); rs && rs->playing) return;

  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(cam->ScreenPointToRay(engine::Input::mousePosition()), hit)) return;
  // Stored before the UI test, so PlayDeleteAsset has a current position even when the pointer is
  // over a UI element.
  m_mousePosition = hit.point;
  if (pointerOverUI()) return;

  if (isTouch_) {
    touchStep(hit.object, hit.point);
    // Tested after touchStep, which needs the frame with no touches to release its targets.
    // GetTouch(0) below needs at least one touch.
    if (engine::Input::touchCount() == 0) return;
    if (hit.object && hit.object == m_background.get() && engine::Input::GetTouch(0).phase == engine::TouchPhase::Ended)
      if (SceneObjectHandler* h = SceneObjectHandler::instance()) h->DeselectObject();
    // Two or more fingers close the menu and skip the selection check.
    if (engine::Input::touchCount() != 1) {
      CancelEmoteUI();
      return;
    }
    CheckForDeslection();
  } else {
    // A Shift drag turns the asset instead (DesktopGestures); it must not move it too.
    if (const auto* desk = GetComponent<DesktopGestures>(); desk && desk->ownsLeftButton()) return;
    mouseStep(hit.object, hit.point);
    if (!engine::Input::GetMouseButton(0)) return;
    CheckForDeslection();
  }
}

// The asset a finger presses comes to the front and stays there. Not while recording: the
// stacking is not recorded, so it must stay as it was when the recording started.
void Pointer::raise(engine::SceneObject* obj) {
  if (!obj) return;
  if (RecordSequence* rs = RecordSequence::instance(); rs && rs->recording) return;
  if (engine::SortingGroup* g = engine::SortingGroup::Of(*obj)) g->BringToFront();
}

void Pointer::touchStep(engine::SceneObject* obj, engine::Vec3 p) {
  if (engine::Input::GetMouseButtonDown(0) && obj) {
    raise(obj);
    // Each channel is looked up separately, so one object can be moved, rotated and scaled by the
    // same press. A channel the object lacks keeps its previous target.
    if (obj->GetComponent<DragToMove>()) startMove(obj, p);
    if (obj->GetComponent<DragToRotate>()) startRotate(obj);
    if (obj->GetComponent<DragToScale>()) startScale(obj);
  }
  if (engine::Input::touchCount() == 0) {
    cancelInput();
    return;
  }
  if (m_moveable) DoMove(p);
  // Channels with usesMultiTouch are left out here, since a single finger's drag must not turn
  // them.
  if (DragToRotate* r = m_rotateable.get(); r && !r->usesMultiTouch) DoRotate(p);
}

// The mouse path picks only a move target; turning and scaling with a mouse come from
// DesktopGestures. Pressing something without DragToMove empties m_moveable, and DoMove then does
// nothing until the next press.
void Pointer::mouseStep(engine::SceneObject* obj, engine::Vec3 p) {
  if (engine::Input::GetMouseButtonDown(0)) {
    raise(obj);
    startMove(obj, p);
  }
  if (engine::Input::GetMouseButton(0)) DoMove(p);
  if (engine::Input::GetMouseButtonUp(0)) cancelInput();
}

void Pointer::startMove(engine::SceneObject* obj, engine::Vec3 p) {
  m_moveable = obj ? obj->GetComponent<DragToMove>() : nullptr;
  DragToMove* m = m_moveable.get();
  if (!m) return;
  m_offset = p;
  dragStart_ = engine::Input::mousePosition();
  // SelectObject comes first because SpawnSelectImage acts on the handler's current selection.
  if (SceneObjectHandler* h = SceneObjectHandler::instance()) h->SelectObject(m->m_parent.get());
  SpawnSelectImage();
}

void Pointer::startRotate(engine::SceneObject* obj) {
  m_rotateable = obj ? obj->GetComponent<DragToRotate>() : nullptr;
  if (DragToRotate* r = m_rotateable.get()) r->SetMousePosition(obj->transform().position());
}

void Pointer::startScale(engine::SceneObject* obj) { m_scaleable = obj ? obj->GetComponent<DragToScale>() : nullptr; }

void Pointer::DoMove(engine::Vec3 p) {
  DragToMove* m = m_moveable.get();
  if (!m) return;
  // The depth passed on is fixed at 10, so the depth of whatever the ray hit does not affect the
  // drag.
  m->OnDrag({p.x, p.y, 10}, m_offset);
  mouseDelta = 0;
  const engine::Vec2 now = engine::Input::mousePosition();
  // A last position of (0, 0) means none has been recorded yet; mouseDelta then stays 0 instead of
  // showing a jump from the corner.
  if (!(lastMousePosition == engine::Vec2{0, 0})) {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    if (w > 0 && h > 0) {
      // Each axis is a fraction of its own screen side. On a 1000 by 500 screen, a step of 60 by
      // 40 pixels gives (0.06, 0.08), a length of 0.1, which is over the 0.05 limit and closes the
      // menu.
      const engine::Vec2 d{(now.x - lastMousePosition.x) / w, (now.y - lastMousePosition.y) / h};
      mouseDelta = d.magnitude();
    }
    if (mouseDelta >= m_uiCancelDistance) CancelEmoteUI();
  }
  // The drag step ends once the asset has been dragged that far since the press, however
  // slowly: a child's drag rarely covers a twentieth of the screen in one frame.
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  if (w > 0 && h > 0) {
    // Ten frames of 0.01 in one direction add up to 0.1 and end the step, though no single
    // mouseDelta reached 0.05. EndTutorial is called again on each later drag frame beyond that
    // distance.
    const engine::Vec2 d{(now.x - dragStart_.x) / w, (now.y - dragStart_.y) / h};
    if (d.magnitude() >= m_uiCancelDistance)
      if (TutorialUIHandler* t = TutorialUIHandler::Instance.get()) t->EndTutorial(tutType::intTutDragChar);
  }
  lastMousePosition = now;
}

// Also called by DesktopGestures, which puts its own channel in m_rotateable just for the call.
void Pointer::DoRotate(engine::Vec3 p) {
  DragToRotate* r = m_rotateable.get();
  if (!r) return;
  r->OnDrag(p.xy());
  CancelEmoteUI();
}

// ClearSelectionImage reads the handler's current selection, so it must run before DeselectObject.
void Pointer::cancelInput() {
  ClearSelectionImage();
  m_offset = {};
  m_rotateable.reset();
  m_scaleable.reset();
  m_moveable.reset();
  if (SceneObjectHandler* h = SceneObjectHandler::instance(); h && h->m_currentSelection) h->DeselectObject();
}

void Pointer::CheckForDeslection() {
  SceneObjectHandler* h = SceneObjectHandler::instance();
  if (!h || !h->m_previousSelection || !hasEmoteUI_) return;
  if (h->m_currentSelection.get() != h->m_previousSelection.get()) {
    CancelEmoteUI();
    // Taking over the new selection makes the menu close once per change. When nothing is selected
    // the old value stays, so selecting the same asset again does not count as a change.
    if (h->m_currentSelection) h->m_previousSelection = h->m_currentSelection;
  }
}
