#pragma once
// Things a camera draws: sprites, trails and particle systems. All of them are Drawables,
// sorted by sortingOrder, then by depth (farther first), then by creation order.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine {

// Colour keys over 0..1, linear in between.
struct Gradient {
  struct Key {
    float time;
    Color color;
  };
  std::vector<Key> keys{{0, Color::white()}, {1, Color::white()}};
  Color Evaluate(float t) const;
  static Gradient Constant(Color c) { return Gradient{{{0, c}, {1, c}}}; }
  static Gradient TwoColors(Color a, Color b) { return Gradient{{{0, a}, {1, b}}}; }
};

class Drawable : public Component {
 public:
  int sortingOrder = 0;
  // Draws with `view` mapping world points to target pixels.
  virtual void Draw(Renderer& r, const Camera& view) = 0;
  // World position used for depth sorting.
  virtual Vec3 sortPosition() const { return const_cast<Drawable*>(this)->transform().position(); }
  // World bounds (centre, half extents) for culling; extents < 0 means "always draw".
  virtual void GetBounds(Vec3& center, Vec3& extents) const {
    center = sortPosition();
    extents = {-1, -1, -1};
  }
};

class SpriteRenderer : public Drawable {
 public:
  SpritePtr sprite;
  Color color = Color::white();
  bool flipX = false;
  bool flipY = false;
  BlendMode blend = BlendMode::Alpha;

  void Draw(Renderer& r, const Camera& view) override;
  void GetBounds(Vec3& center, Vec3& extents) const override;
};

class TrailRenderer : public Drawable {
 public:
  float time = 1.0f;        // seconds a point lives
  float startWidth = 1.0f;  // world units, at the head
  float endWidth = 0.0f;    // at the tail
  float widthMultiplier = 1.0f;
  Gradient colorGradient;  // 0 head, 1 tail
  float minVertexDistance = 0.1f;
  bool emitting = true;
  TexturePtr texture;  // null: solid colour
  BlendMode blend = BlendMode::Alpha;

  void Clear() { points_.clear(); }
  int positionCount() const { return static_cast<int>(points_.size()); }

  void OnEnable() override;
  void LateUpdate() override;
  void Draw(Renderer& r, const Camera& view) override;
  Vec3 sortPosition() const override;

 private:
  struct Point {
    Vec3 pos;
    float born;
  };
  void prune(float now);
  std::vector<Point> points_;
};

class ParticleSystem : public Drawable {
 public:
  struct Burst {
    float time = 0;
    int count = 10;
  };
  // Main
  float duration = 1.0f;
  bool looping = false;
  bool playOnAwake = true;
  float startLifetimeMin = 1.0f, startLifetimeMax = 1.0f;
  float startSpeedMin = 5.0f, startSpeedMax = 5.0f;
  float startSizeMin = 0.2f, startSizeMax = 0.2f;
  Color startColor = Color::white();
  float gravityModifier = 0.0f;  // times 9.81 units/s² downwards
  int maxParticles = 1000;
  bool worldSpace = true;  // particles stay where they were emitted when the object moves
  // Emission
  float rateOverTime = 10.0f;  // particles per second while playing
  std::vector<Burst> bursts;
  // Shape: directions within `spreadAngle` degrees around `direction` (local, xy plane).
  Vec3 direction{0, 1, 0};
  float spreadAngle = 25.0f;
  float shapeRadius = 0.0f;
  // Over lifetime
  float sizeOverLifetimeStart = 1.0f, sizeOverLifetimeEnd = 1.0f;
  Gradient colorOverLifetime;
  TexturePtr texture;  // null: a soft round dot
  BlendMode blend = BlendMode::Alpha;
  uint32_t randomSeed = 1;

  void Play();
  void Stop(bool clear = false);  // stops emitting; live particles finish unless clear
  void Clear() { particles_.clear(); }
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && !stopped_; }
  // Whether anything is left: playing or particles alive.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // Runs the simulation forward by dt seconds (the engine does it each Update with deltaTime).
  void Simulate(float dt);

  void Start() override;
  void Update() override;
  void Draw(Renderer& r, const Camera& view) override;
  void GetBounds(Vec3& center, Vec3& extents) const override;

  static const TexturePtr& DefaultTexture();

 private:
  struct Particle {
    Vec3 pos, vel;
    float age, lifetime, size;
    Color color;
  };
  float rand01();
  Vec3 emitterPosition() const;
  std::vector<Particle> particles_;
  std::minstd_rand rng_{1};
  bool seeded_ = false;
  bool playing_ = false;
  bool stopped_ = false;
  float time_ = 0;
  float emitAccumulator_ = 0;
  size_t nextBurst_ = 0;
};

}  // namespace engine
