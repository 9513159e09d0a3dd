#pragma once
// Scale channel: a pinch changes the asset's uniform size between minScale and maxScale.
#include <memory>

#include "engine/core/Event.h"
#include "input/gestures/GKPinchRecognizer.h"
#include "recording/InteractObject.h"

class DragToScale : public TransformChannel {
 public:
  engine::Vec2 previousPosition;
  engine::Vec3 startingScale{1, 1, 1};
  float minScale = 0.5f;
  float maxScale = 1.5f;
  std::shared_ptr<GKPinchRecognizer> recognizer;

  // Vertical drag scaling; nothing calls it, pinches do the scaling.
  void OnDrag(engine::Vec3 position);
  void OnTouchDrag(float /*power*/) {}
  void TouchScaleDetected();

  void OnEnable() override;
  void OnDestroy() override;

 protected:
  engine::Vec3 sample() const override;
  std::string label() const override { return object().name() + "_scale"; }
  void applyKeyframe(int i, float time) override;

 private:
  engine::EventId handler_ = 0;
};
