#include "scene/CameraHandler.h"

#include "engine/core/Time.h"
#include "engine/render/Camera.h"

void CameraHandler::Move(float x, float y) {
  if (engine::Camera* cam = engine::Camera::main()) cam->transform().setPosition({x, y, -10});
}

void CameraHandler::Update() {
  engine::Transform& t = transform();
  engine::Vec3 p = t.position();
  if (p.magnitude() > 30.0f) {
    engine::Vec3 n = engine::Vec3::Lerp(p, engine::Vec3{}, engine::Clamp01(engine::Time::deltaTime() * 4));
    n.z = -10;
    t.setPosition(n);
  }
}
