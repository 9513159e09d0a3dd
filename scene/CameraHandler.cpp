/*
 * Places the main camera on request and, in every update, eases this component's own transform
 * back towards the centre while it is too far out.
 */
#include "scene/CameraHandler.h"

#include "engine/core/Time.h"
#include "engine/render/Camera.h"

engine::Camera* CameraHandler::mainCamera() {
  engine::Camera* c = camera_.get();
  if (!c || !c->isActiveAndEnabled() || c->object().tag() != "MainCamera") {
    c = engine::Camera::main();
    camera_ = c;
  }
  return c;
}

void CameraHandler::Move(float x, float y) {
  if (engine::Camera* cam = mainCamera()) cam->transform().setPosition({x, y, -10});
}

void CameraHandler::Update() {
  engine::Transform& t = transform();
  engine::Vec3 p = t.position();
  // The length includes z: at z = -10 the drift starts about 28.3 units sideways.
  if (p.magnitude() > 30.0f) {
    engine::Vec3 n = engine::Vec3::Lerp(p, engine::Vec3{}, engine::Clamp01(engine::Time::deltaTime() * 4));
    // The target is the origin, so z is eased towards 0 too and has to be put back.
    n.z = -10;
    t.setPosition(n);
  }
}
