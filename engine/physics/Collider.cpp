/*
 * Places flat circles and boxes in the world and answers point and bounds queries about them. Each
 * collider adds itself to one shared registry on construction and takes itself out on destruction,
 * and the physics code walks that registry. No world values are cached: centre, corners and radius
 * are worked out from the object's transform on each call, so a moved object needs no update here.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Physics.h"

namespace engine {

namespace {
// Never freed: colliders may be destroyed during static teardown of the engine.
std::vector<Collider*>& registry() {
  static auto* r = new std::vector<Collider*>();
  return *r;
}
constexpr float kEps = 1e-5f;
}  // namespace

Collider::Collider() {
  registry().push_back(this);
  Physics::Install();
}

Collider::~Collider() {
  auto& r = registry();
  // Keeps the order of the remaining colliders, which the trigger step relies on to form each pair
  // the same way round.
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<Collider*>& Collider::all() { return registry(); }

float Collider::depth() const { return transform().position().z; }

bool Collider::isLive() const {
  return enabled() && object().activeInHierarchy() && !object().destroyPending() && !destroyPending();
}

Vec2 Collider::localToWorldXY(Vec2 local) const {
  Mat4 m = transform().localToWorldMatrix();
  return m.MultiplyPoint(Vec3{local.x, local.y, 0}).xy();
}

bool Collider::worldToLocalXY(Vec2 world, Vec2& local) const {
  Mat4 m = transform().localToWorldMatrix();
  Vec2 o = m.MultiplyPoint(Vec3{0, 0, 0}).xy();
  // The images of the local axes form a 2x2 matrix that Cramer's rule inverts. With scale (2, 4)
  // and no rotation, det is 8 and a world offset of (2, 4) gives local (1, 1).
  Vec2 ax = m.MultiplyVector(Vec3{1, 0, 0}).xy();
  Vec2 ay = m.MultiplyVector(Vec3{0, 1, 0}).xy();
  float det = ax.x * ay.y - ay.x * ax.y;
  if (std::fabs(det) < 1e-12f) return false;
  Vec2 d = world - o;
  local = {(d.x * ay.y - ay.x * d.y) / det, (ax.x * d.y - d.x * ax.y) / det};
  return true;
}

Vec2 Collider::worldCenter() const { return localToWorldXY(offset()); }

float CircleCollider::worldRadius() const {
  Vec3 s = transform().lossyScale();
  // A circle stays a circle under uneven scale: radius 0.5 at scale (2, 3) gives 1.5. The absolute
  // values keep mirrored objects from yielding a negative radius.
  return std::fabs(radius_) * std::max(std::fabs(s.x), std::fabs(s.y));
}

Bounds CircleCollider::bounds() const {
  Vec2 c = worldCenter();
  float r = worldRadius();
  return {Vec3{c.x, c.y, depth()}, Vec3{r, r, 0}};
}

bool CircleCollider::ContainsXY(Vec2 p) const {
  float r = worldRadius();
  return Vec2::Distance(p, worldCenter()) <= r + kEps;
}

std::vector<Vec2> BoxCollider::worldPolygon() const {
  Vec2 h = Vec2{std::fabs(size_.x), std::fabs(size_.y)} / 2.0f;
  Vec2 o = offset();
  return {localToWorldXY({o.x - h.x, o.y - h.y}), localToWorldXY({o.x + h.x, o.y - h.y}),
          localToWorldXY({o.x + h.x, o.y + h.y}), localToWorldXY({o.x - h.x, o.y + h.y})};
}

Bounds BoxCollider::bounds() const {
  auto poly = worldPolygon();
  Vec2 lo = poly[0], hi = poly[0];
  // The box grows with rotation: a 2 by 2 box turned 45 degrees gets extents of about 1.41.
  for (auto& p : poly) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  Vec2 c = (lo + hi) / 2.0f, e = (hi - lo) / 2.0f;
  return {Vec3{c.x, c.y, depth()}, Vec3{e.x, e.y, 0}};
}

bool BoxCollider::ContainsXY(Vec2 p) const {
  Vec2 local;
  if (!worldToLocalXY(p, local)) return false;
  Vec2 d = local - offset();
  // Tolerance in world units would need the scale; local units are fine for an edge test.
  return std::fabs(d.x) <= std::fabs(size_.x) / 2 + kEps && std::fabs(d.y) <= std::fabs(size_.y) / 2 + kEps;
}

}  // namespace engine
