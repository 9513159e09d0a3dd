/*
 * Projects the screen area between the editor's two bars onto the stage plane. `corners` is a
 * snapshot refreshed on enabling and on bar changes, while WorldCorners computes afresh on each
 * call.
 */
#include "scene/MoveBoundary.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"

void MoveBoundary::OnEnable() { UpdateCorners(); }

void MoveBoundary::setTopBarActive(bool active) {
  topBarActive = active;
  UpdateCorners();
}

void MoveBoundary::setBottomBarActive(bool active) {
  bottomBarActive = active;
  UpdateCorners();
}

bool MoveBoundary::computeCorners(engine::Vec3 out[4]) const {
  engine::Camera* cam = engine::Camera::main();
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  if (!cam || w <= 0 || h <= 0) return false;
  // On a screen 1080 high, with scale 1 and both bars at 200, bottom is 200 and top is 1080 - 200
  // = 880. Insets that meet or cross give false and leave `out` untouched.
  const float bottom = offsetMinY() * canvasScale;  // screen y from the bottom
  const float top = h + offsetMaxY() * canvasScale;
  if (top <= bottom) return false;
  out[0] = cam->ScreenToWorldPoint({0, bottom, stageDepth});
  out[1] = cam->ScreenToWorldPoint({0, top, stageDepth});
  out[2] = cam->ScreenToWorldPoint({w, top, stageDepth});
  out[3] = cam->ScreenToWorldPoint({w, bottom, stageDepth});
  return true;
}

void MoveBoundary::UpdateCorners() { computeCorners(corners); }

bool MoveBoundary::WorldCorners(engine::Vec3& bottomLeft, engine::Vec3& topRight) const {
  engine::Vec3 c[4];
  if (!computeCorners(c)) return false;  // the panel follows the camera: always current
  bottomLeft = c[0];
  topRight = c[2];
  return true;
}
