/*
 * Turns m_parent by one of two routes: OnDrag sums the angle swept around this object's own
 * position, and TouchRotationDetected adds the recognizer's twist. Recording samples world angles
 * and replay sets them back as a world rotation, whichever route made the turn.
 */
#include "recording/DragToRotate.h"

#include <cmath>

#include "input/gestures/GestureKit.h"
#include "recording/AssetPointer.h"

engine::Vec3 DragToRotate::sample() const {
  engine::SceneObject* p = m_parent.get();
  return p ? p->transform().eulerAngles() : engine::Vec3{};
}

std::string DragToRotate::label() const {
  engine::SceneObject* p = m_parent.get();
  return (p ? p->name() : object().name()) + "_rotate";
}

void DragToRotate::applyKeyframe(int i, float) {
  engine::SceneObject* p = m_parent.get();
  if (!p) return;
  p->transform().setRotation(engine::Quat::Euler(keyframe(i)->vector->Vector3Value()));
}

void DragToRotate::OnDrag(engine::Vec2 position) {
  const engine::Vec2 centre = transform().position().xy();
  const engine::Vec2 u = previousPosition - centre;
  const engine::Vec2 v = position - centre;
  const float arms = u.magnitude() * v.magnitude();
  // A zero-length arm gives no angle (the angle would not be a number).
  if (arms > 0) {
    // acos gives radians, so a quarter turn (about 1.571) adds roughly 78.5. Rounding can push the
    // cosine just past 1, where acos has no result; the clamp prevents that.
    float delta = std::acos(engine::Clamp(engine::Vec2::Dot(u, v) / arms, -1.0f, 1.0f)) * 50.0f;
    // acos carries no direction. The cross product is negative for a clockwise sweep, which must
    // count downwards.
    if (u.x * v.y - u.y * v.x < 0) delta = -delta;
    if (flipped) delta = -delta;
    if (!std::isnan(delta)) lastEulerAngle += delta;
  }
  float applied = lastEulerAngle;
  if (positiveRotationLimit != 0 || negativeRotationLimit != 0)
    applied = engine::Clamp(applied, -negativeRotationLimit, positiveRotationLimit);
  if (engine::SceneObject* p = m_parent.get()) p->transform().setLocalRotation(engine::Quat::Euler(0, 0, applied));
  previousPosition = position;
}

void DragToRotate::TouchRotationDetected() {
  AssetPointer* ptr = AssetPointer::current();
  // The callback also runs for twists meant for another channel; only the one the pointer holds
  // may turn.
  if (!ptr || !ptr->IsRotationTarget(this)) return;
  engine::SceneObject* p = m_parent.get();
  if (!p) return;
  p->transform().Rotate({0, 0, -recognizer->deltaRotation}, engine::Space::Self);
}

void DragToRotate::OnEnable() {
  GestureKit::attachOnce(recognizer, handler_, [this](GKRotationRecognizer&) { TouchRotationDetected(); });
}

void DragToRotate::OnDestroy() { GestureKit::detach(recognizer, handler_); }
