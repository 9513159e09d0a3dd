#pragma once
// Watches a character's sideways movement and swings its limbs (Motion_Limb) with it.
// A rotation of the character locks the swinging until the touch ends and makes the turned
// pose the limbs' rest pose.
#include <functional>
#include <vector>

#include "engine/core/Object.h"

class Motion_Limb;

class Motion_Handler : public engine::Component {
 public:
  float rotForce = 4;
  float m_minForce = 0;
  float m_maxForce = 2;
  engine::Vec3 m_deltaPos;
  float m_deltaX = 0;
  float m_deltaY = 0;
  float m_moveTime = 0;
  float m_moveTimeout = 1;
  std::vector<engine::Ref<Motion_Limb>> m_limbs;

  // Shared by every character: set when a rotation was applied; while set no limb swings.
  static bool m_isRotating;
  static bool m_isScaling;

  // Whether a whole-story playback that is being filmed runs; the story player sets it.
  static std::function<bool()> s_filmingPlayback;
  static bool FilmingPlayback() { return s_filmingPlayback && s_filmingPlayback(); }

  // Sets both locks and makes every limb take its current pose as rest pose. Rotation
  // channels call it after every rotation.
  void SetLimbRotations();
  static void clearLock();

  void OnEnable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  // A turn of the character or one of its channel parts since the last look.
  bool rotatedSinceLastLook();
  void rememberRotations();
  std::vector<std::pair<engine::Ref<engine::SceneObject>, engine::Quat>> watched_;
};
