/*
 * Small behaviours for stage assets, driven in three ways: by the frame update, by named messages
 * through OnMessage, and by colliders entering a trigger. The message handlers return true only
 * for names they know and pass the work to the matching method. Objects are held as Refs and
 * tested at each use, so a part destroyed earlier is skipped.
 */
#include "scene/SceneEffectComponents.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/Drawables.h"
#include "recording/InteractObject.h"
#include "recording/SceneObjectHandler.h"

void AutoDestruct::Update() {
  timer += engine::Time::deltaTime();
  // The comparison is strict: with timeout 1 and frames of 0.25 s, the timer stands at exactly 1
  // after the fourth update and the object goes on the fifth.
  if (timer > timeout) engine::Engine::Get().Destroy(&object());
}

void Explosion::explode() {
  for (auto& r : particleSystemsList)
    if (engine::SceneObject* o = r.get())
      if (auto* ps = o->GetComponent<engine::ParticleSystem>()) ps->Play();
}

// Names are matched by case: "explode" here, "Explode" in CallExplosionFromParent.
bool Explosion::OnMessage(const std::string& method, const std::string&) {
  if (method != "explode") return false;
  explode();
  return true;
}

void CallExplosionFromParent::Explode() {
  if (engine::SceneObject* o = explosionParticles.get())
    if (auto* e = o->GetComponent<Explosion>()) e->explode();
}

bool CallExplosionFromParent::OnMessage(const std::string& method, const std::string&) {
  if (method != "Explode") return false;
  Explode();
  return true;
}

// Must run before SetWidth, since a starting width of 0 would make the trail vanish. Running it
// again after SetWidth would take the scaled width as the new base.
void TrailHandler::Initialise() {
  if (auto* t = m_trail.get()) m_startWidth = t->widthMultiplier;
}

void TrailHandler::SetWidth(engine::Vec3 scale) {
  // Scales from the remembered width, not the current one, so repeated calls do not add up: start
  // 0.5 and scale.x 2 always give 1.
  if (auto* t = m_trail.get()) t->widthMultiplier = scale.x * m_startWidth;
}

void CharacterTrails::Start() {
  if (auto* t = colorTrail.get()) t->sortingOrder = -10;
  if (auto* t = whiteTrail.get()) t->sortingOrder = -11;
}

void CharacterTrails::Update() {
  const float sx = transform().localScale().x;
  if (auto* t = colorTrail.get()) t->widthMultiplier = colorMultiplier * sx;
  if (auto* t = whiteTrail.get()) t->widthMultiplier = whiteMultiplier * sx;
}

void HeartEffect::OnEnable() {
  // Runs from the last heart down to index 1, moving each to the front of the sibling list. Four
  // hearts end as 1, 2, 3, and heart 0 then goes last: 1, 2, 3, 0. An empty list skips the loop.
  for (size_t i = heartList.size(); i-- > 1;)
    if (engine::SceneObject* h = heartList[i].get()) h->transform().SetAsFirstSibling();
  if (!heartList.empty())
    if (engine::SceneObject* h = heartList[0].get()) h->transform().SetAsLastSibling();
  currentIndex = 1;
}

void HeartEffect::shiftHeartsForward() {
  if (heartList.empty()) return;
  // Brings a stale index back into range, as with a single heart, where OnEnable's starting index
  // of 1 is already past the end.
  if (currentIndex < 0 || currentIndex >= static_cast<int32_t>(heartList.size())) currentIndex = 0;
  if (engine::SceneObject* h = heartList[static_cast<size_t>(currentIndex)].get()) h->transform().SetAsLastSibling();
  // Wraps at the end: after OnEnable, four hearts come forward as 1, 2, 3, 0 and then 1 again.
  currentIndex = currentIndex + 1 >= static_cast<int32_t>(heartList.size()) ? 0 : currentIndex + 1;
}

void HeartEffect::sendToBack(int index) {
  if (index < 0 || index >= static_cast<int>(heartList.size())) return;
  if (engine::SceneObject* h = heartList[static_cast<size_t>(index)].get()) h->transform().SetAsFirstSibling();
}

bool HeartEffect::OnMessage(const std::string& method, const std::string& arg) {
  if (method == "shiftHeartsForward") {
    shiftHeartsForward();
    return true;
  }
  if (method == "sendToBack") {
    // An argument that is not a number reads as 0 and sends heart 0 back.
    sendToBack(std::atoi(arg.c_str()));
    return true;
  }
  return false;
}

void OutOfBounds::OnTriggerEnter(engine::Collider& other) {
  // Colliders without an InteractObject on the same object are ignored.
  auto* channel = other.object().GetComponent<InteractObject>();
  if (!channel) return;
  SceneObjectHandler* h = SceneObjectHandler::instance();
  if (!h) return;
  // The channel may sit on a part; the asset is the object it moves for.
  engine::SceneObject* asset = channel->parentObject() ? channel->parentObject() : &other.object();
  h->DeleteAsset(asset);
}

void RandomHomeIdleAnimation::Start() { anim = GetComponent<engine::Animator>(); }

void RandomHomeIdleAnimation::StartTimer(int frames) {
  // Cancels a countdown still running, so repeated calls lead to one "Random" trigger, counted
  // from the latest call.
  StopRoutine(m_timer);
  m_timer = StartRoutine(timerRoutine(frames));
}

engine::Routine RandomHomeIdleAnimation::timerRoutine(int frames) {
  // A count of 0 or less fires without waiting. The animator is looked up after the wait, so it
  // may be set or destroyed during the countdown.
  for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
  if (engine::Animator* a = anim.get()) a->SetTrigger("Random");
}
