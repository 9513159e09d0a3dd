/*
 * Keeps the state a turn needs between touch events: the last touch point, the summed angle and
 * the recognizer subscription.
 */
#pragma once
// Rotation channel: one-finger drag around the part, or a two-finger twist.
#include <memory>

#include "engine/core/Event.h"
#include "input/gestures/GKRotationRecognizer.h"
#include "recording/InteractObject.h"

class DragToRotate : public TransformChannel {
 public:
  bool flipped = false;
  bool usesMultiTouch = false;
  // Both limits are magnitudes: 30 here and 45 below allow -45 to 30. Both zero means no limit.
  float positiveRotationLimit = 0;
  float negativeRotationLimit = 0;
  // Set through SetMousePosition before a drag's first OnDrag, or the first sweep starts from an
  // old point.
  engine::Vec2 previousPosition;
  float lastEulerAngle = 0;
  std::shared_ptr<GKRotationRecognizer> recognizer;

  void SetMousePosition(engine::Vec3 pos) { previousPosition = pos.xy(); }
  void OnDrag(engine::Vec2 position);
  void TouchRotationDetected();

  void OnEnable() override;
  void OnDestroy() override;

 protected:
  engine::Vec3 sample() const override;
  std::string label() const override;
  void applyKeyframe(int i, float time) override;

 private:
  engine::EventId handler_ = 0;
};
