/*
 * Draws sprites, trails and particles by converting their geometry to target pixels through the
 * camera and passing it to the renderer. Sprites go out as one textured rectangle under an affine
 * map, while trails and particles build vertex and index lists on each draw. Trails gather points
 * in LateUpdate, and particles advance in Simulate, which Update calls with the frame time.
 * Drawing leaves that stored state alone, so several cameras can show the same moment.
 */
#include "engine/render/Drawables.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

namespace engine {

Color Gradient::Evaluate(float t) const {
  if (keys.empty()) return Color::white();
  t = Clamp01(t);
  if (t <= keys.front().time) return keys.front().color;
  // Finds the first key at or after t, which needs keys in ascending time. Between keys at 0.2 and
  // 0.6, t = 0.3 gives f = 0.25.
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      float span = keys[i].time - keys[i - 1].time;
      float f = span > 1e-6f ? (t - keys[i - 1].time) / span : 1.0f;
      return Color::Lerp(keys[i - 1].color, keys[i].color, f);
    }
  }
  return keys.back().color;
}

namespace {
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

// ---- SpriteRenderer ----

namespace {
// Sprite pixels (rect-local, y down) to the object's local units (y up), pivot at the origin.
Affine2D spriteToLocal(const Sprite& s, bool flipX, bool flipY) {
  float ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 100.0f;
  float w = static_cast<float>(s.rect.w), h = static_cast<float>(s.rect.h);
  float sx = flipX ? -1.0f : 1.0f, sy = flipY ? -1.0f : 1.0f;
  // Flips mirror about the pivot, because scale and offset change sign together. A 100 by 50
  // sprite at 100 pixels per unit with a centred pivot puts its top-left pixel corner at (-0.5,
  // 0.25).
  return {sx / ppu, 0, 0, -sy / ppu, -sx * s.pivot.x * w / ppu, sy * (h - s.pivot.y * h) / ppu};
}
}  // namespace

void SpriteRenderer::Draw(Renderer& r, const Camera& view) {
  if (!sprite || !sprite->texture || sprite->rect.empty()) return;
  // Applied right to left: sprite pixels to local units, then local units to target pixels.
  Affine2D toPixel = view.PlaneToPixel(transform().localToWorldMatrix()) * spriteToLocal(*sprite, flipX, flipY);
  r.DrawSprite(sprite->texture.get(), sprite->rect, toPixel, color, blend);
}

void SpriteRenderer::GetBounds(Vec3& center, Vec3& extents) const {
  center = sortPosition();
  if (!sprite || sprite->rect.empty()) {
    extents = {0, 0, 0};
    return;
  }
  Affine2D s = spriteToLocal(*sprite, flipX, flipY);
  Mat4 m = const_cast<SpriteRenderer*>(this)->transform().localToWorldMatrix();
  float w = static_cast<float>(sprite->rect.w), h = static_cast<float>(sprite->rect.h);
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  // Rotation can make any corner the outermost one, so all four go through the matrix before the
  // world box is taken.
  for (Vec2 c : {Vec2{0, 0}, Vec2{w, 0}, Vec2{w, h}, Vec2{0, h}}) {
    Vec2 l = s.Apply(c);
    Vec3 p = m.MultiplyPoint({l.x, l.y, 0});
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  center = (lo + hi) * 0.5f;
  extents = (hi - lo) * 0.5f;
}

// ---- TrailRenderer ----

void TrailRenderer::OnEnable() { points_.clear(); }

void TrailRenderer::prune(float now) {
  // Points are stored oldest first, so the expired ones form a prefix and the scan can stop at the
  // first live point.
  size_t drop = 0;
  while (drop < points_.size() && now - points_[drop].born > time) ++drop;
  if (drop) points_.erase(points_.begin(), points_.begin() + static_cast<long>(drop));
}

void TrailRenderer::LateUpdate() {
  float now = Time::time();
  // Runs before the emitting check, so a trail that stopped emitting still fades away.
  prune(now);
  if (!emitting) return;
  Vec3 p = transform().position();
  if (points_.empty() || Vec3::Distance(points_.back().pos, p) >= minVertexDistance) {
    points_.push_back({p, now});
    // Bounded: a trail never keeps more than a few thousand points.
    if (points_.size() > 4096) points_.erase(points_.begin());
  }
}

Vec3 TrailRenderer::sortPosition() const { return const_cast<TrailRenderer*>(this)->transform().position(); }

void TrailRenderer::Draw(Renderer& r, const Camera& view) {
  float now = Time::time();
  // Works on a copy so that the current position can be added as a temporary head; the ribbon then
  // reaches the object between stored points.
  std::vector<Point> pts = points_;
  Vec3 head = transform().position();
  if (emitting && (pts.empty() || Vec3::Distance(pts.back().pos, head) > 1e-5f)) pts.push_back({head, now});
  if (pts.size() < 2 || time <= 0) return;
  float upp = view.unitsPerPixel();
  std::vector<Vertex> v;
  v.reserve(pts.size() * 2);
  std::vector<Vec2> px(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) px[i] = view.WorldToPixel(pts[i].pos);
  size_t n = pts.size();
  for (size_t i = 0; i < n; ++i) {
    // The direction at a point runs from its previous to its next neighbour, which smooths the
    // joints; the end points stand in for their own missing neighbour.
    Vec2 a = px[i > 0 ? i - 1 : 0], b = px[i + 1 < n ? i + 1 : n - 1];
    Vec2 t = b - a;
    float len = t.magnitude();
    Vec2 normal = len > 1e-6f ? Vec2{-t.y / len, t.x / len} : Vec2{0, 1};
    float f = Clamp01((now - pts[i].born) / time);  // 0 at the head, 1 at the tail
    // Half the width in pixels, laid off to both sides: width 1 at 0.01 units per pixel gives 50.
    float w = LerpUnclamped(startWidth, endWidth, f) * widthMultiplier / upp * 0.5f;
    Color c = colorGradient.Evaluate(f);
    float along = n > 1 ? static_cast<float>(n - 1 - i) / static_cast<float>(n - 1) : 0.0f;
    v.push_back({px[i] + normal * w, c, {along, 0}});
    v.push_back({px[i] - normal * w, c, {along, 1}});
  }
  std::vector<int> idx;
  idx.reserve((n - 1) * 6);
  for (int i = 0; i + 1 < static_cast<int>(n); ++i) {
    int k = 2 * i;
    // Two triangles for each segment, sharing the edge between vertices k + 1 and k + 2.
    idx.insert(idx.end(), {k, k + 1, k + 2, k + 1, k + 3, k + 2});
  }
  r.DrawTriangles(texture.get(), v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()), blend);
}

// ---- ParticleSystem ----

const TexturePtr& ParticleSystem::DefaultTexture() {
  // Built on the first call and then shared by the systems that have no texture of their own.
  static TexturePtr dot = [] {
    Image img;
    img.width = img.height = 32;
    img.rgba.resize(32 * 32 * 4);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        float d = std::sqrt((x - 15.5f) * (x - 15.5f) + (y - 15.5f) * (y - 15.5f)) / 16.0f;
        float a = Clamp01(1.0f - d);
        a = a * a * (3 - 2 * a);
        uint8_t* p = img.at(x, y);
        // Premultiplied white: the colour channels equal alpha.
        p[0] = p[1] = p[2] = p[3] = static_cast<uint8_t>(std::lround(a * 255));
      }
    }
    return Texture::FromPremultiplied(std::move(img), "particle");
  }();
  return dot;
}

float ParticleSystem::rand01() {
  // Seeding waits for the first number drawn, so randomSeed must be set before that. Later changes
  // have no effect, and Play doesn't restart the sequence.
  if (!seeded_) {
    rng_.seed(randomSeed ? randomSeed : 1);
    seeded_ = true;
  }
  return static_cast<float>(rng_() - rng_.min()) / static_cast<float>(rng_.max() - rng_.min());
}

Vec3 ParticleSystem::emitterPosition() const { return const_cast<ParticleSystem*>(this)->transform().position(); }

void ParticleSystem::Start() {
  // A system already played or emitted by hand before Start isn't restarted.
  if (playOnAwake && !playing_ && particles_.empty() && time_ == 0) Play();
}

void ParticleSystem::Play() {
  playing_ = true;
  stopped_ = false;
  time_ = 0;
  emitAccumulator_ = 0;
  nextBurst_ = 0;
  // Simulate walks the bursts with one forward index, so they must be in time order.
  std::stable_sort(bursts.begin(), bursts.end(), [](const Burst& a, const Burst& b) { return a.time < b.time; });
  // Bursts at time 0 come out at once, like a freshly played system.
  Simulate(0);
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  stopped_ = true;
  if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
  Quat rot = transform().rotation();
  // In local space, positions are stored relative to the emitter, and Draw adds its current
  // position back.
  Vec3 origin = worldSpace ? emitterPosition() : Vec3{};
  Vec3 dir = direction.normalized();
  if (dir.magnitude() < 0.5f) dir = {0, 1, 0};
  // Once maxParticles are alive, the rest of the request is dropped, not postponed.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    Particle p;
    float a = (rand01() * 2 - 1) * spreadAngle * kDeg2Rad;
    Vec3 d{dir.x * std::cos(a) - dir.y * std::sin(a), dir.x * std::sin(a) + dir.y * std::cos(a), dir.z};
    d = rot * d;
    // The square root spreads points evenly over the disc's area; without it they would crowd the
    // centre. A random value of 0.25 lands at half the radius.
    float rr = shapeRadius * std::sqrt(rand01()), ra = rand01() * 2 * kPi;
    p.pos = origin + rot * Vec3{rr * std::cos(ra), rr * std::sin(ra), 0};
    p.vel = d * LerpUnclamped(startSpeedMin, startSpeedMax, rand01());
    // The floor keeps lifetime above zero, since Draw divides age by it.
    p.lifetime = std::max(0.01f, LerpUnclamped(startLifetimeMin, startLifetimeMax, rand01()));
    p.size = LerpUnclamped(startSizeMin, startSizeMax, rand01());
    p.age = 0;
    p.color = startColor;
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  // Written as a negation so that NaN also becomes 0, along with negative steps.
  if (!(dt > 0)) dt = 0;
  // Live particles move first; the ones born during this step then start with the part of
  // the step they already lived.
  if (dt > 0) {
    float g = -9.81f * gravityModifier * dt;
    for (auto& p : particles_) {
      p.age += dt;
      p.vel.y += g;
      p.pos += p.vel * dt;
    }
    particles_.erase(
        std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
        particles_.end());
  }
  // Comes after the movement above, so particles already out finish their lives once emission has
  // ended.
  if (!playing_) return;
  auto emitAt = [&](int count, float bornAt) {
    size_t first = particles_.size();
    Emit(count);
    // time_ already stands at the end of the step, so the difference is how long the particle has
    // been alive.
    float lived = std::max(0.0f, time_ - bornAt);
    for (size_t i = first; i < particles_.size(); ++i) {
      Particle& p = particles_[i];
      p.age = lived;
      p.vel.y += -9.81f * gravityModifier * lived;
      p.pos += p.vel * lived;
    }
    particles_.erase(std::remove_if(particles_.begin() + static_cast<long>(first), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
  };
  float before = time_;
  time_ += dt;
  // Each pass covers one stretch up to the end of a cycle. With duration 1, time 0.9 and a step of
  // 0.3, the first pass covers 0.9 to 1.0 and the second 0 to 0.2. The limit bounds the work when
  // a step spans very many cycles.
  for (int loops = 0; loops < 1000; ++loops) {
    float end = std::min(time_, duration);
    while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= end) {
      emitAt(bursts[nextBurst_].count, bursts[nextBurst_].time);
      ++nextBurst_;
    }
    if (end > before && rateOverTime > 0) {
      // The fraction carries over, so low rates still emit: 10 per second over 0.25 s makes 2.5,
      // which emits 2 and keeps 0.5.
      emitAccumulator_ += rateOverTime * (end - before);
      int n = static_cast<int>(emitAccumulator_);
      emitAccumulator_ -= static_cast<float>(n);
      // Births are spread over the stretch instead of bunched at its end: two in 0.25 s are born
      // 0.0625 and 0.1875 before the end.
      for (int k = 0; k < n; ++k) emitAt(1, end - (end - before) * (k + 0.5f) / static_cast<float>(n));
    }
    if (time_ < duration) break;
    if (!looping || duration <= 0) {
      playing_ = false;
      break;
    }
    // Keeps the overshoot for the next cycle and rearms the bursts, so the period doesn't drift
    // with the frame time.
    time_ -= duration;
    before = 0;
    nextBurst_ = 0;
  }
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

void ParticleSystem::GetBounds(Vec3& center, Vec3& extents) const {
  center = emitterPosition();
  extents = {-1, -1, -1};
}

void ParticleSystem::Draw(Renderer& r, const Camera& view) {
  if (particles_.empty()) return;
  const Texture* tex = texture ? texture.get() : DefaultTexture().get();
  float upp = view.unitsPerPixel();
  Vec3 base = worldSpace ? Vec3{} : emitterPosition();
  std::vector<Vertex> v;
  std::vector<int> idx;
  v.reserve(particles_.size() * 4);
  idx.reserve(particles_.size() * 6);
  for (const Particle& p : particles_) {
    float f = p.age / p.lifetime;
    float size = p.size * LerpUnclamped(sizeOverLifetimeStart, sizeOverLifetimeEnd, f);
    if (size <= 0) continue;
    Color c = mul(p.color, colorOverLifetime.Evaluate(f));
    if (c.a <= 0) continue;
    Vec2 ctr = view.WorldToPixel(base + p.pos);
    float h = size / upp * 0.5f;
    // Taken from the vertices written so far, not the particle index, because skipped particles
    // add none.
    int k = static_cast<int>(v.size());
    v.push_back({{ctr.x - h, ctr.y - h}, c, {0, 0}});
    v.push_back({{ctr.x + h, ctr.y - h}, c, {1, 0}});
    v.push_back({{ctr.x + h, ctr.y + h}, c, {1, 1}});
    v.push_back({{ctr.x - h, ctr.y + h}, c, {0, 1}});
    idx.insert(idx.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
  }
  if (!idx.empty())
    r.DrawTriangles(tex, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()), blend);
}

}  // namespace engine
