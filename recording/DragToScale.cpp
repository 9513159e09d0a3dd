/*
 * Keeps an asset's scale uniform: the x component stands for the whole size, and each change is
 * clamped and written to all three axes. Replay writes the recorded local scale unclamped.
 */
#include "recording/DragToScale.h"

#include "input/gestures/GestureKit.h"
#include "recording/AssetPointer.h"

engine::Vec3 DragToScale::sample() const {
  engine::SceneObject* p = m_parent.get();
  // One, not zero, without a parent: a recorded zero would shrink the asset to nothing.
  return p ? p->transform().localScale() : engine::Vec3::one();
}

void DragToScale::applyKeyframe(int i, float) {
  if (engine::SceneObject* p = m_parent.get()) p->transform().setLocalScale(keyframe(i)->vector->Vector3Value());
}

void DragToScale::OnDrag(engine::Vec3 position) {
  engine::SceneObject* p = m_parent.get();
  if (!p) return;
  // From size 1, moving up 3 units gives 1.3; 8 units would give 1.8 and is held at the default
  // maximum of 1.5.
  const float s =
      engine::Clamp(p->transform().localScale().x + (position.y - previousPosition.y) / 10.0f, minScale, maxScale);
  p->transform().setLocalScale({s, s, s});
  previousPosition = position.xy();
}

void DragToScale::TouchScaleDetected() {
  AssetPointer* ptr = AssetPointer::current();
  if (!ptr || !ptr->IsScaleTarget(this)) return;
  engine::SceneObject* p = m_parent.get();
  if (!p) return;
  const float s = engine::Clamp(p->transform().localScale().x + recognizer->deltaScale, minScale, maxScale);
  p->transform().setLocalScale({s, s, s});
}

void DragToScale::OnEnable() {
  startingScale = engine::Vec3::one();
  // The callback captures this, so OnDestroy has to detach it.
  GestureKit::attachOnce(recognizer, handler_, [this](GKPinchRecognizer&) { TouchScaleDetected(); });
}

void DragToScale::OnDestroy() { GestureKit::detach(recognizer, handler_); }
