#pragma once
// A swinging part of a character (arm, ear, wing). It is swung by the character's
// Motion_Handler while the character is dragged sideways and snaps back to its rest pose
// the frame after the movement stops. The swing is never recorded.
#include <cstdint>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Object.h"

class Motion_Limb : public engine::Component {
 public:
  engine::FloatCurve m_xCurve;  // swing factor over the normalised move time
  engine::FloatCurve m_yCurve;  // authored, not used
  engine::Quat m_startRot;      // rest rotation, world space
  bool m_moving = false;
  bool m_records = true;
  // The local z angle is held within [0, min] and [max, 360).
  int32_t min = 20;
  int32_t max = 340;

  // The current pose becomes the rest pose.
  void SetRot();
  // Rotates about the local z axis by -power x curve(time) degrees, then holds the band.
  void Swing(float power, float curveTime);

  void OnEnable() override;
  void Update() override;

 private:
  engine::Quat restLocal_;  // the authored pose on the body
};
