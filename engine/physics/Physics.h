#pragma once
// Ray casts against colliders, and the trigger step.
#include "engine/physics/Collider.h"

namespace engine {

struct RaycastHit {
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
  Vec3 point{};
  float distance = 0;
};

namespace Physics {

// Nearest hit of the ray (unlimited length, forward only) over every enabled, non-trigger
// collider of an active object. The direction need not be normalised; distance is in world
// units along it. Colliders in a SortingGroup (engine/core/SortingGroup.h) are ordered as the
// group is drawn: the one drawn on top wins. Otherwise equal distances go to the collider
// created first.
bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit);
// Any ray type with `origin` and `direction` members (a camera's screen-point ray).
template <class R>
bool Raycast(const R& ray, RaycastHit& hit) {
  return Raycast(Vec3(ray.origin), Vec3(ray.direction), hit);
}

// True when two live colliders overlap in xy (touching counts).
bool Overlap(const Collider& a, const Collider& b);

// Finds pairs that started overlapping since the last step where at least one side is a
// trigger and calls OnTriggerEnter on the enabled components of both objects (each gets
// the other's collider). Runs once per frame in the Animate phase (after Update); tests may
// call it directly.
void Step();
// Registers Step with the engine (idempotent; colliders do it when created).
void Install();
// Forgets remembered overlaps (tests, scene resets).
void ClearContacts();

}  // namespace Physics
}  // namespace engine
