#pragma once
// Follows dragged assets with the main camera and lets it drift back when far out.
#include "engine/core/Singleton.h"

namespace engine {
class Camera;
}

class CameraHandler : public engine::Singleton<CameraHandler> {
 public:
  // Puts the main camera at (x, y, -10).
  void Move(float x, float y);
  void Update() override;

 private:
  // Looking the main camera up walks every component; playback moves it once per asset
  // per frame, so the answer is kept while that camera stays usable.
  engine::Camera* mainCamera();
  engine::Ref<engine::Camera> camera_;
};
