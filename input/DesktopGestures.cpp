#include "input/DesktopGestures.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "input/Pointer.h"
#include "input/gestures/GKRotationRecognizer.h"
#include "recording/DragToRotate.h"
#include "recording/DragToScale.h"
#include "recording/EmoteDisplay.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "recording/SpawnableAsset.h"

namespace {

bool overUI() {
  const engine::ui::EventSystem* es = engine::ui::EventSystem::current();
  return es && es->IsPointerOverUI();
}

bool typingInAField() {
  const engine::ui::EventSystem* es = engine::ui::EventSystem::current();
  engine::SceneObject* sel = es ? es->currentSelectedGameObject() : nullptr;
  const auto* field = sel ? sel->GetComponent<engine::ui::InputField>() : nullptr;
  return field && field->isFocused();
}

bool shiftHeld() { return engine::Input::GetKey("Left Shift") || engine::Input::GetKey("Right Shift"); }

// What lies under the mouse in the stage, as the pointer's own ray finds it.
bool hitUnderMouse(engine::RaycastHit& hit) {
  engine::Camera* cam = engine::Camera::main();
  return cam && engine::Physics::Raycast(cam->ScreenPointToRay(engine::Input::mousePosition()), hit);
}

// The hit part's own channel, else its asset's: a part may turn on its own, the asset scales whole.
template <class Channel>
Channel* channelAt(engine::SceneObject* obj) {
  if (!obj) return nullptr;
  if (auto* c = obj->GetComponent<Channel>()) return c;
  auto* asset = obj->GetComponentInParent<SpawnableAsset>();
  return asset ? asset->object().GetComponent<Channel>() : nullptr;
}

engine::Vec2 screenCentre(const DragToRotate& channel) {
  const engine::SceneObject* p = channel.m_parent.get();
  const engine::Vec3 world = p ? p->transform().position() : channel.transform().position();
  engine::Camera* cam = engine::Camera::main();
  return cam ? cam->WorldToScreenPoint(world).xy() : world.xy();
}

// The channels act only on the pointer's picked targets, as for fingers: pick for one call.
template <class Field, class Channel, class F>
void asTarget(Field& field, Channel* channel, F&& f) {
  const Field saved = field;
  field = channel;
  f();
  field = saved;
}

}  // namespace

void DesktopGestures::Update() {
  Pointer* pointer = GetComponent<Pointer>();
  if (!pointer) return;
  if (turn_.released) turn_ = {};
  // Fingers do these themselves; playback takes no input at all.
  const RecordSequence* rs = RecordSequence::instance();
  if (engine::Input::touchCount() > 0 || (rs && rs->playing)) {
    if (turn_.active) endTurn(*pointer);
    return;
  }
  if (turn_.active) {
    turnStep(*pointer);
  } else if (engine::Input::GetMouseButtonDown(1)) {
    beginTurn(*pointer, 1);
  } else if (engine::Input::GetMouseButtonDown(0) && shiftHeld()) {
    beginTurn(*pointer, 0);
  }
  scaleStep(*pointer);
  binStep(*pointer);
}

void DesktopGestures::OnDisable() {
  if (Pointer* pointer = GetComponent<Pointer>(); pointer && turn_.active) endTurn(*pointer);
  turn_ = {};
}

void DesktopGestures::scaleStep(Pointer& pointer) {
  const float delta =
      engine::Input::mouseScrollDelta().y * kScalePerNotch + engine::Input::pinchDelta().x * kScalePerPinch;
  if (delta == 0 || overUI()) return;
  engine::RaycastHit hit;
  if (!hitUnderMouse(hit)) return;
  DragToScale* channel = channelAt<DragToScale>(hit.object);
  if (!channel || !channel->recognizer) return;
  const float saved = channel->recognizer->deltaScale;
  channel->recognizer->deltaScale = delta;
  asTarget(pointer.m_scaleable, channel, [&] { channel->TouchScaleDetected(); });
  channel->recognizer->deltaScale = saved;
  // A second finger closes the face chooser; so does this stand-in for it.
  pointer.CancelEmoteUI();
}

void DesktopGestures::beginTurn(Pointer& pointer, int button) {
  if (overUI()) return;
  engine::RaycastHit hit;
  if (!hitUnderMouse(hit)) return;
  DragToRotate* channel = channelAt<DragToRotate>(hit.object);
  if (!channel) return;
  turn_ = {};
  turn_.active = true;
  turn_.button = button;
  turn_.channel = channel;
  if (channel->usesMultiTouch) {
    turn_.previousAngle =
        GKRotationRecognizer::angleBetweenPoints(screenCentre(*channel), engine::Input::mousePosition());
  } else {
    channel->SetMousePosition(channel->transform().position());
  }
  // The press selects the asset as a finger's does (outline, interaction sound).
  if (auto* asset = channel->GetComponentInParent<SpawnableAsset>()) {
    if (SceneObjectHandler* h = SceneObjectHandler::instance()) h->SelectObject(&asset->object());
    pointer.SpawnSelectImage();
  }
}

void DesktopGestures::turnStep(Pointer& pointer) {
  DragToRotate* channel = turn_.channel.get();
  const bool held = engine::Input::GetMouseButton(turn_.button);
  if (channel && channel->usesMultiTouch) {
    const engine::Vec2 centre = screenCentre(*channel);
    const engine::Vec2 at = engine::Input::mousePosition();
    // Exactly on the centre there is no angle: the previous one stands.
    const float current = at == centre ? turn_.previousAngle : GKRotationRecognizer::angleBetweenPoints(centre, at);
    const float delta = engine::DeltaAngle(current, turn_.previousAngle);
    turn_.previousAngle = current;
    if (delta != 0 && channel->recognizer) {
      const float saved = channel->recognizer->deltaRotation;
      channel->recognizer->deltaRotation = delta;
      asTarget(pointer.m_rotateable, channel, [&] { channel->TouchRotationDetected(); });
      channel->recognizer->deltaRotation = saved;
      pointer.CancelEmoteUI();
    }
  } else if (channel) {
    engine::RaycastHit hit;
    if (hitUnderMouse(hit)) asTarget(pointer.m_rotateable, channel, [&] { pointer.DoRotate(hit.point); });
  }
  if (!held) endTurn(pointer);
}

void DesktopGestures::endTurn(Pointer& pointer) {
  pointer.ClearSelectionImage();
  if (SceneObjectHandler* h = SceneObjectHandler::instance(); h && h->m_currentSelection) h->DeselectObject();
  const int button = turn_.button;
  turn_ = {};
  // A left turn keeps the button through its release frame, so the pointer does not take it.
  if (button == 0) {
    turn_.active = true;
    turn_.released = true;
  }
}

void DesktopGestures::binStep(Pointer& pointer) {
  if (!engine::Input::GetKeyDown("Delete") && !engine::Input::GetKeyDown("Backspace")) return;
  if (typingInAField() || !pointer.m_hasEmoteUI()) return;
  // The bin is away while a scene records.
  if (const RecordSequence* rs = RecordSequence::instance(); rs && rs->recording) return;
  EmoteDisplay* face = pointer.m_currentEmote.get();
  auto* asset = face ? face->GetComponentInParent<SpawnableAsset>() : nullptr;
  if (!asset) return;
  pointer.CancelEmoteUI();
  if (SceneObjectHandler* h = SceneObjectHandler::instance()) h->DeleteAsset(&asset->object());
  pointer.PlayDeleteAsset();
}
