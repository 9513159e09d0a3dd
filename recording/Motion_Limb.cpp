#include "recording/Motion_Limb.h"

#include "engine/core/Time.h"
#include "recording/Motion_Handler.h"
#include "recording/RecordSequence.h"

void Motion_Limb::SetRot() {
  m_moving = true;
  m_startRot = transform().rotation();
}

void Motion_Limb::Swing(float power, float curveTime) {
  transform().Rotate({0, 0, -power * m_xCurve.Evaluate(curveTime)}, engine::Space::Self);
  engine::Vec3 e = transform().localEulerAngles();
  float a = e.z;
  if (a > static_cast<float>(min) && a < 180) {
    a = static_cast<float>(min);
  } else if (a > 180 && a < static_cast<float>(max)) {
    a = static_cast<float>(max);
  } else {
    return;
  }
  transform().setLocalEulerAngles({e.x, e.y, a});
}

void Motion_Limb::OnEnable() {
  m_startRot = transform().rotation();
  restLocal_ = transform().localRotation();
}

void Motion_Limb::Update() {
  if (Motion_Handler::FilmingPlayback()) return;
  RecordSequence* rec = RecordSequence::instance();
  if (rec && rec->playing) {
    // Played-back limbs go where their asset's recorded turns take them: afterwards they
    // settle on the body as it was left, not in the pose from before the playback (and not
    // in a swing the playback's movement gave them).
    const engine::Transform* parent = transform().parent();
    m_startRot = parent ? parent->rotation() * restLocal_ : restLocal_;
    return;
  }
  if (m_moving) return;
  const float factor = engine::Clamp01(engine::Time::deltaTime() / 0.001f);
  transform().setRotation(engine::Quat::Slerp(transform().rotation(), m_startRot, factor));
}
