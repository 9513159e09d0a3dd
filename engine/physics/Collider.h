#pragma once
// Flat colliders: a circle or a box lying in the object's xy plane at the object's depth.
//
// World placement follows the object's transform (position, rotation, scale, parents).
// Ray casts see the collider in the plane z = world depth of its object; overlaps
// (triggers) are tested in xy only, as the stage is 2D.
#include <vector>

#include "engine/core/Object.h"

namespace engine {

// World axis-aligned box.
struct Bounds {
  Vec3 center{};
  Vec3 extents{};  // half size
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  // The xy footprint (what a camera's view test takes).
  Rect xyRect() const { return {center.x - extents.x, center.y - extents.y, extents.x * 2, extents.y * 2}; }
  bool Contains(Vec3 p) const {
    Vec3 a = min(), b = max();
    return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
  }
};

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool t) { isTrigger_ = t; }
  Vec2 offset() const { return offset_; }
  void setOffset(Vec2 o) { offset_ = o; }

  // World AABB; z extent is zero (the collider is flat at its object's depth).
  virtual Bounds bounds() const = 0;
  // True when the world point's xy lies inside the collider (z is ignored).
  virtual bool ContainsXY(Vec2 worldPoint) const = 0;
  // Shape for overlaps: a circle (worldCenter, worldRadius) or a convex polygon (box: 4 corners).
  virtual bool isCircle() const = 0;
  virtual std::vector<Vec2> worldPolygon() const = 0;
  Vec2 worldCenter() const;
  virtual float worldRadius() const { return 0; }

  // The depth of the collider's plane (its object's world z).
  float depth() const;
  // Enabled and on an active object: takes part in ray casts and overlaps.
  bool isLive() const;

  // Every collider that exists, creation order (the physics step walks it).
  static const std::vector<Collider*>& all();

 protected:
  // Local xy of the object to world xy, through the object's matrix projected on xy.
  Vec2 localToWorldXY(Vec2 local) const;
  // Inverse of the above; false when the object is squashed flat.
  bool worldToLocalXY(Vec2 world, Vec2& local) const;

 private:
  bool isTrigger_ = false;
  Vec2 offset_{};
};

class CircleCollider : public Collider {
 public:
  CircleCollider() = default;
  explicit CircleCollider(float radius, Vec2 offset = {}) : radius_(radius) { setOffset(offset); }
  float radius() const { return radius_; }
  void setRadius(float r) { radius_ = r; }

  Bounds bounds() const override;
  bool ContainsXY(Vec2 worldPoint) const override;
  bool isCircle() const override { return true; }
  std::vector<Vec2> worldPolygon() const override { return {}; }
  // Radius times the larger of the object's x and y scale.
  float worldRadius() const override;

 private:
  float radius_ = 0.5f;
};

class BoxCollider : public Collider {
 public:
  BoxCollider() = default;
  explicit BoxCollider(Vec2 size, Vec2 offset = {}) : size_(size) { setOffset(offset); }
  Vec2 size() const { return size_; }
  void setSize(Vec2 s) { size_ = s; }

  Bounds bounds() const override;
  bool ContainsXY(Vec2 worldPoint) const override;
  bool isCircle() const override { return false; }
  std::vector<Vec2> worldPolygon() const override;

 private:
  Vec2 size_{1, 1};
};

}  // namespace engine
