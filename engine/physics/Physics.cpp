/*
 * Casts rays against flat colliders and reports each new trigger overlap once. Step compares the
 * pairs that overlap now, as judged by Overlap, with those kept in the shared state from the step
 * before, and sends OnTriggerEnter only after the search is over. Raycast uses none of that state
 * and orders its candidates by draw order. Install hooks Step into the engine's Animate phase.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/SortingGroup.h"

namespace engine::Physics {

namespace {

// The raw pointers identify the pair when steps are compared; the refs tell whether both colliders
// still exist.
struct Contact {
  Collider* a = nullptr;  // created before b
  Collider* b = nullptr;
  Ref<Collider> ra, rb;
};

struct State {
  std::vector<Contact> contacts;
  int systemId = -1;
};

State& state() {
  static auto* s = new State();
  return *s;
}

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a;
  float len2 = Vec2::Dot(ab, ab);
  // Clamping keeps the nearest point on the segment: for p (5, 1) and a segment from (0, 0) to (4,
  // 0), t is 1.25 and becomes 1. A zero-length edge uses its start point, avoiding 0/0.
  float t = len2 > 0 ? Clamp01(Vec2::Dot(p - a, ab) / len2) : 0.0f;
  return Vec2::Distance(p, a + ab * t);
}

bool InsideConvex(Vec2 p, const std::vector<Vec2>& poly) {
  // Accepts either winding, because a mirrored transform reverses the corner order. A point on an
  // edge sets neither flag and so counts as inside.
  bool pos = false, neg = false;
  for (size_t i = 0; i < poly.size(); ++i) {
    float c = Cross(poly[(i + 1) % poly.size()] - poly[i], p - poly[i]);
    if (c > 1e-6f) pos = true;
    if (c < -1e-6f) neg = true;
  }
  return !(pos && neg);
}

bool CirclePolygon(Vec2 c, float r, const std::vector<Vec2>& poly) {
  // A small circle deep inside the polygon reaches no edge, so the distance loop alone would miss
  // it.
  if (InsideConvex(c, poly)) return true;
  for (size_t i = 0; i < poly.size(); ++i) {
    if (SegmentDistance(c, poly[i], poly[(i + 1) % poly.size()]) <= r) return true;
  }
  return false;
}

// Separating axis test for two convex polygons.
bool PolygonPolygon(const std::vector<Vec2>& p, const std::vector<Vec2>& q) {
  // Projects both polygons on the normal of each edge; a gap between the two ranges proves them
  // apart. The normals need no unit length, as both ranges scale alike. The strict comparisons
  // make touching count as overlap.
  auto separated = [](const std::vector<Vec2>& edges, const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
    for (size_t i = 0; i < edges.size(); ++i) {
      Vec2 e = edges[(i + 1) % edges.size()] - edges[i];
      Vec2 n{-e.y, e.x};
      if (n.x == 0 && n.y == 0) continue;
      float amin = std::numeric_limits<float>::max(), amax = -amin, bmin = amin, bmax = -amin;
      for (auto& v : a) {
        float d = Vec2::Dot(v, n);
        amin = std::min(amin, d);
        amax = std::max(amax, d);
      }
      for (auto& v : b) {
        float d = Vec2::Dot(v, n);
        bmin = std::min(bmin, d);
        bmax = std::max(bmax, d);
      }
      if (amax < bmin || bmax < amin) return true;
    }
    return false;
  };
  return !separated(p, p, q) && !separated(q, p, q);
}

void Dispatch(const Ref<Collider>& receiverSide, const Ref<Collider>& other) {
  Collider* self = receiverSide.get();
  // An earlier handler may have destroyed either collider, so the refs are tested here and again
  // before each call.
  if (!self || !other) return;
  // Copy first: a handler may add or remove components.
  std::vector<Ref<Component>> targets;
  for (auto& c : self->object().components()) targets.emplace_back(c.get());
  for (auto& t : targets) {
    Component* c = t.get();
    Collider* o = other.get();
    if (!c || !o || !c->isActiveAndEnabled()) continue;
    c->OnTriggerEnter(*o);
  }
}

}  // namespace

bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit) {
  hit = RaycastHit{};
  float dirLen = direction.magnitude();
  // Written as a negation so that a NaN length is refused too.
  if (!(dirLen > 0) || !std::isfinite(dirLen)) return false;
  if (std::fabs(direction.z) < 1e-9f) return false;  // parallel to every collider plane
  auto distanceTo = [&](Vec3 w) { return (w.z - origin.z) / direction.z * dirLen; };
  DrawOrderKey best;
  for (Collider* c : Collider::all()) {
    if (c->isTrigger() || !c->isLive()) continue;
    float t = (c->depth() - origin.z) / direction.z;
    // A negative t means the plane lies behind the origin. From z -10 with direction (0, 0, 2), a
    // plane at z 0 gives t 5 and distance 10.
    if (!(t >= 0)) continue;
    Vec3 p = origin + direction * t;
    float dist = t * dirLen;
    // What is drawn on top wins, as the camera orders it: the nearer plane, or the group
    // raised last when they share one.
    const DrawOrderKey key = DrawOrderKey::For(c->object(), 0, dist, distanceTo);
    // Order is tested before the shape, but best changes only after the shape test passes, so a
    // collider the ray misses cannot hide one it hits.
    if (hit.collider && !DrawOrderKey::Before(best, key)) continue;
    if (!c->ContainsXY(p.xy())) continue;
    best = key;
    hit.collider = c;
    hit.object = &c->object();
    hit.point = p;
    hit.distance = dist;
  }
  return hit.collider != nullptr;
}

bool Overlap(const Collider& a, const Collider& b) {
  if (a.isCircle() && b.isCircle()) {
    return Vec2::Distance(a.worldCenter(), b.worldCenter()) <= a.worldRadius() + b.worldRadius();
  }
  if (a.isCircle()) return CirclePolygon(a.worldCenter(), a.worldRadius(), b.worldPolygon());
  if (b.isCircle()) return CirclePolygon(b.worldCenter(), b.worldRadius(), a.worldPolygon());
  return PolygonPolygon(a.worldPolygon(), b.worldPolygon());
}

void Step() {
  auto& st = state();
  // Must come before the pointer comparison below: a new collider may get the address of a
  // destroyed one and would pass for a known pair.
  std::erase_if(st.contacts, [](const Contact& c) { return !c.ra || !c.rb; });

  const auto& all = Collider::all();
  std::vector<Contact> current;
  // Collected now and dispatched after the loops, since a handler that creates or destroys
  // colliders changes the registry being walked.
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> entered;
  for (size_t i = 0; i < all.size(); ++i) {
    Collider* a = all[i];
    if (!a->isLive()) continue;
    for (size_t j = i + 1; j < all.size(); ++j) {
      Collider* b = all[j];
      if (!a->isTrigger() && !b->isTrigger()) continue;
      if (&a->object() == &b->object() || !b->isLive()) continue;
      if (!Overlap(*a, *b)) continue;
      Contact c{a, b, Ref<Collider>(a), Ref<Collider>(b)};
      bool known =
          std::any_of(st.contacts.begin(), st.contacts.end(), [&](const Contact& k) { return k.a == a && k.b == b; });
      if (!known) entered.emplace_back(c.ra, c.rb);
      current.push_back(std::move(c));
    }
  }
  // Pairs that stopped overlapping are forgotten, so a later overlap enters again.
  st.contacts = std::move(current);
  // The new contact list is already stored here, so a handler that calls ClearContacts clears this
  // step's pairs as well.
  for (auto& [a, b] : entered) {
    Dispatch(a, b);
    Dispatch(b, a);
  }
}

void Install() {
  auto& st = state();
  if (st.systemId >= 0) return;
  st.systemId = Engine::Get().AddSystem(SystemPhase::Animate, [] { Step(); });
}

// Pairs that still overlap afterwards count as new in the next Step and enter again.
void ClearContacts() { state().contacts.clear(); }

}  // namespace engine::Physics
