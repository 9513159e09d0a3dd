/*
 * Eases an asset towards the touch point while it is dragged and replays its recorded world
 * positions. Both paths hand the asset's position to MoveCamera, so the camera shifts in playback
 * as it does under the finger. Without a live m_parent nothing moves and a sample is the origin.
 */
#include "recording/DragToMove.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "recording/SceneObjectHandler.h"
#include "scene/CameraHandler.h"

engine::Vec3 DragToMove::sample() const {
  engine::SceneObject* p = m_parent.get();
  return p ? p->transform().position() : engine::Vec3{};
}

void DragToMove::MoveCamera(engine::Vec3 pos) {
  CameraHandler* h = CameraHandler::instance();
  if (!h) return;
  const float w = static_cast<float>(engine::Screen::width());
  const float hgt = static_cast<float>(engine::Screen::height());
  // A screen size of zero would break the divisions below. On a 1920 wide screen x = 9.6 gives
  // 0.5.
  if (w <= 0 || hgt <= 0) return;
  h->Move(pos.x / w * 100.0f, pos.y / hgt * 100.0f);
}

void DragToMove::applyKeyframe(int i, float time) {
  engine::SceneObject* p = m_parent.get();
  if (!p) return;
  const TransformKeyframe* k = keyframe(i);
  engine::Vec3 target = k->vector->Vector3Value();
  // The last keyframe has no successor and is applied as it stands. With next->time 2 and time 1.5
  // the target lies three quarters of the way to the next one.
  if (const TransformKeyframe* next = keyframe(i + 1)) {
    // Playback time over the next keyframe's time, not the fraction of the interval.
    // A next keyframe at time 0 would divide by zero; it counts as reached.
    const float factor = next->time > 0 ? engine::Clamp01(time / next->time) : 1.0f;
    target = engine::Vec3::Lerp(target, next->vector->Vector3Value(), factor);
  }
  MoveCamera(p->transform().position());
  p->transform().setPosition(target);
}

void DragToMove::OnDrag(engine::Vec3 position, engine::Vec3 /*offset*/) {
  if (SceneObjectHandler* h = SceneObjectHandler::instance(); h && h->filterOut) h->filterOut();
  engine::SceneObject* p = m_parent.get();
  if (!p) return;
  engine::Transform& t = p->transform();
  // A 0.02 s frame covers a fifth of the remaining distance; from 0.1 s on the asset reaches the
  // touch at once.
  const float factor = engine::Clamp01(engine::Time::deltaTime() / 0.1f);
  const engine::Vec3 target = engine::Vec3::Lerp(t.position(), position, factor);

  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  bool visible;
  if (auto* col = p->GetComponent<engine::Collider>()) {
    const engine::Bounds b = col->bounds();
    visible = cam->IntersectsFrustum(b.center, b.extents);
  } else {
    visible = cam->IntersectsFrustum(t.position(), {});
  }
  if (!visible) return;
  t.setPosition(target);
  MoveCamera(t.position());
}
