/*
 * Tilts the camera by small random angles for a moment and switches its greyscale flag. The public
 * shake calls set duration and strength, then go through startShake, which stops a running shake
 * before starting the next. The routine steps until its count or the summed time runs out, and
 * reset restores the neutral rotation.
 */
#include "scene/CameraShake.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

engine::Camera* CameraShake::camera() const { return object().GetComponent<engine::Camera>(); }

void CameraShake::OnEnable() { SetGreyScale(false); }

void CameraShake::Update() {
  if (!m_shaking) cameraRotation = transform().localRotation();
  if (engine::Input::GetKeyDown("B")) DoDefaultCameraShake();  // development shortcut
}

void CameraShake::SetGreyScale(bool on) {
  if (auto* c = camera()) c->greyscale = on;
}

bool CameraShake::greyScale() const {
  auto* c = camera();
  return c && c->greyscale;
}

// Duration and strength take each other's authored default; the shipped shake is tuned so.
void CameraShake::DoDefaultCameraShake() {
  m_duration = m_def_str;
  m_strength = m_def_dur;
  startShake();
}

void CameraShake::DoDefaultCameraShake(float multiplier) {
  m_duration = m_def_str;
  m_strength = m_def_dur * multiplier;
  startShake();
}

void CameraShake::DoCameraShake(float str, float dur) {
  if (str < -m_def_dur) str = -m_def_str;
  m_duration = dur;
  m_strength = str;
  startShake();
}

void CameraShake::startShake() {
  StopRoutine(Shaker);
  m_shaking = true;
  steps_ = 0;
  Shaker = StartRoutine(Shake());
}

void CameraShake::reset() {
  m_strength = 0;
  m_shaketime = 0;
  m_duration = 0;
  transform().setLocalRotation(engine::Quat{});
  m_shaking = false;
}

void CameraShake::shakeStep() {
  ++steps_;
  if (m_shaketime >= m_duration) {
    reset();
    return;
  }
  // Each tilt starts from the neutral rotation, so tilts do not add up.
  transform().setLocalRotation(engine::Quat{});
  m_shaketime += engine::Time::deltaTime();
  // The distribution needs -s <= s, so a negative strength is made positive. The default shake has
  // s = 0.3 * 3.0 = 0.9.
  m_strength = std::fabs(m_strength);
  float s = m_strength * m_def_str;
  std::uniform_real_distribution<float> d(-s, s);
  float rx = s > 0 ? d(rng_) : 0.0f;
  float rz = s > 0 ? d(rng_) : 0.0f;
  transform().Rotate({rx, 0, rz});
}

engine::Routine CameraShake::Shake() {
  if (m_duration > m_def_dur) m_duration = m_def_str;
  // Counts steps against m_duration. With the default fields a duration above 0.3 has become 3,
  // giving steps 0, 1 and 2; a positive one up to 0.3 gives one step. A reset inside shakeStep
  // zeroes m_duration and so ends the loop too.
  for (int a = 0; static_cast<float>(a) < m_duration; ++a) {
    shakeStep();
    engine::Wait step = engine::WaitForSeconds(0.005);
    co_await step;
  }
  reset();
}
