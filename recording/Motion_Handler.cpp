#include "recording/Motion_Handler.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "recording/DragToRotate.h"
#include "recording/Motion_Limb.h"
#include "recording/RecordSequence.h"

bool Motion_Handler::m_isRotating = false;
bool Motion_Handler::m_isScaling = false;
std::function<bool()> Motion_Handler::s_filmingPlayback;

void Motion_Handler::SetLimbRotations() {
  m_isRotating = true;
  m_isScaling = true;
  for (auto& l : m_limbs)
    if (Motion_Limb* limb = l.get()) limb->SetRot();
}

void Motion_Handler::clearLock() {
  m_isRotating = false;
  m_isScaling = false;
}

void Motion_Handler::OnEnable() {
  m_limbs.clear();
  for (Motion_Limb* l : GetComponentsInChildren<Motion_Limb>(true)) m_limbs.emplace_back(l);
  // The objects whose turns make a new rest pose: the character and every part a rotation
  // channel turns.
  watched_.clear();
  watched_.emplace_back(&object(), transform().rotation());
  for (DragToRotate* r : GetComponentsInChildren<DragToRotate>(true)) {
    engine::SceneObject* turned = r->m_parent ? r->m_parent.get() : &r->object();
    if (turned != &object()) watched_.emplace_back(turned, turned->transform().rotation());
  }
}

bool Motion_Handler::rotatedSinceLastLook() {
  bool turned = false;
  for (auto& [ref, last] : watched_) {
    engine::SceneObject* o = ref.get();
    if (o && engine::Quat::Angle(o->transform().rotation(), last) > 1e-3f) turned = true;
  }
  return turned;
}

void Motion_Handler::rememberRotations() {
  for (auto& [ref, last] : watched_)
    if (engine::SceneObject* o = ref.get()) last = o->transform().rotation();
}

namespace {
bool playingBack() {
  RecordSequence* rec = RecordSequence::instance();
  return rec && rec->playing;
}
}  // namespace

void Motion_Handler::Update() {
  // The locks end with the first touch (the drag and twist that set them).
  if (engine::Input::touchCount() > 0) {
    const engine::TouchPhase p = engine::Input::GetTouch(0).phase;
    if (p == engine::TouchPhase::Ended || p == engine::TouchPhase::Canceled) clearLock();
  }
  // A turn made after the last late phase (the pointer turns parts late in the frame):
  // take it as the rest pose before the limbs settle towards the old one.
  if (rotatedSinceLastLook() && !FilmingPlayback() && !playingBack()) SetLimbRotations();
  rememberRotations();
  m_deltaPos = transform().position();
}

void Motion_Handler::LateUpdate() {
  if (FilmingPlayback()) return;
  // Played-back turns are not the child's: they must not leave the lock set afterwards.
  if (rotatedSinceLastLook() && !playingBack()) SetLimbRotations();
  rememberRotations();
  if (m_isRotating || m_isScaling) return;
  const engine::Vec3 pos = transform().position();
  if (pos != m_deltaPos) {
    m_deltaX = pos.x - m_deltaPos.x;
    m_deltaY = pos.y - m_deltaPos.y;
    const float ax = std::fabs(m_deltaX);
    for (auto& l : m_limbs) {
      Motion_Limb* limb = l.get();
      if (!limb) continue;
      limb->m_moving = true;
      if (m_minForce < ax && ax < m_maxForce) limb->Swing(m_deltaX * rotForce, m_moveTime / m_moveTimeout);
    }
    m_moveTime += engine::Time::deltaTime();
    if (m_deltaPos.magnitude() > 1) m_moveTime = 0;
  } else {
    for (auto& l : m_limbs)
      if (Motion_Limb* limb = l.get()) limb->m_moving = false;
    m_moveTime = 0;
  }
  clearLock();
}
