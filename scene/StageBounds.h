#pragma once
// The stage area that assets are kept inside: the movement boundary's panel corners in
// world space (0 bottom-left, 2 top-right). The movement boundary component derives from it.
#include "engine/core/Object.h"

class StageBounds : public engine::Component {
 public:
  // False while no area is known.
  virtual bool WorldCorners(engine::Vec3& bottomLeft, engine::Vec3& topRight) const = 0;
};
