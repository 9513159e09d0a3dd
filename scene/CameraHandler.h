#pragma once
// Follows dragged assets with the main camera and lets it drift back when far out.
#include "engine/core/Singleton.h"

class CameraHandler : public engine::Singleton<CameraHandler> {
 public:
  // Puts the main camera at (x, y, -10).
  void Move(float x, float y);
  void Update() override;
};
