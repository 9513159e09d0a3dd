#pragma once
// Position channel: follows the finger and records the asset's world position.
#include "recording/InteractObject.h"

class DragToMove : public TransformChannel {
 public:
  // position: the touch point in world space with z = 10; offset is not used.
  void OnDrag(engine::Vec3 position, engine::Vec3 offset);
  void SetPosition(engine::Vec3 /*position*/, engine::Vec3 /*offset*/) {}

  // The camera follows a moved asset: main camera at (x / screen width, y / screen height) x 100.
  static void MoveCamera(engine::Vec3 assetPosition);

 protected:
  engine::Vec3 sample() const override;
  std::string label() const override { return object().name() + "_move"; }
  void applyKeyframe(int i, float time) override;
};
