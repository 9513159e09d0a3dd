#pragma once
// On the camera: a short random tilt when an asset lands, and the greyscale look behind popups.
#include <random>

#include "engine/core/Math.h"
#include "engine/core/Singleton.h"

namespace engine {
class Camera;
}

class CameraShake : public engine::Singleton<CameraShake> {
 public:
  bool m_shaking = false;
  bool m_doShake = false;
  float m_shaketime = 0;
  float m_duration = 0;
  float m_strength = 0;
  float m_dur = 0;
  float m_str = 0;
  float m_def_dur = 0.3f;
  float m_def_str = 3.0f;
  engine::Quat cameraRotation{};
  engine::RoutineHandle Shaker;

  void OnEnable() override;
  void Update() override;

  void SetGreyScale(bool on);
  bool greyScale() const;
  void DoDefaultCameraShake();
  void DoDefaultCameraShake(float multiplier);
  void DoCameraShake(float str, float dur);
  void SetOutline(bool /*on*/) {}
  // Steps the shake has taken since it started (tests).
  int steps() const { return steps_; }

 private:
  engine::Routine Shake();
  void startShake();
  void shakeStep();
  void reset();
  engine::Camera* camera() const;
  std::mt19937 rng_{12345};
  int steps_ = 0;
};
