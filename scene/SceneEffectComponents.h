#pragma once
// Small components that give the stage's assets their life: timed removal, explosions,
// character trails, cycling hearts, the out-of-bounds triggers and the home idle timer.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class Animator;
class TrailRenderer;
}  // namespace engine

// Destroys its object once it has lived longer than `timeout` seconds.
class AutoDestruct : public engine::Component {
 public:
  float timeout = 1;
  float timer = 0;
  void Update() override;
};

// Plays the particle system of every listed object.
class Explosion : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> particleSystemsList;
  void explode();
  bool OnMessage(const std::string& method, const std::string& arg) override;
};

// The animation event "Explode" of an effect template sets off its explosion object.
class CallExplosionFromParent : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> explosionParticles;
  void Explode();
  bool OnMessage(const std::string& method, const std::string& arg) override;
};

// A trail of a spawnable asset: remembers its starting width so it can follow the scale.
struct TrailHandler {
  engine::Ref<engine::TrailRenderer> m_trail;
  float m_startWidth = 0;
  void Initialise();
  void SetWidth(engine::Vec3 scale);
};

// A colour trail over a white one behind a character; both widen with its scale.
class CharacterTrails : public engine::Component {
 public:
  engine::Ref<engine::TrailRenderer> colorTrail;
  engine::Ref<engine::TrailRenderer> whiteTrail;
  float colorMultiplier = 1;
  float whiteMultiplier = 1;
  void Start() override;
  void Update() override;
};

// Hearts that take turns in front: animation events bring the next one forward.
class HeartEffect : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> heartList;
  int32_t currentIndex = 1;
  void OnEnable() override;
  void shiftHeartsForward();
  void sendToBack(int index);
  bool OnMessage(const std::string& method, const std::string& arg) override;
};

// A trigger beside the stage: an asset part with a transform channel that enters it is
// deleted with effects.
class OutOfBounds : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

// Fires "Random" on its animator a number of frames after StartTimer.
class RandomHomeIdleAnimation : public engine::Component {
 public:
  engine::RoutineHandle m_timer;
  engine::Ref<engine::Animator> anim;
  void Start() override;
  void StartTimer(int frames);

 private:
  engine::Routine timerRoutine(int frames);
};

// A place record; nothing fills or reads it yet.
struct Region {
  std::string countryCode, country, regionCode, region, city, timezone;
};
