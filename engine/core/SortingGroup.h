#pragma once
// Draws an object and everything under it as one unit: against other drawables the group
// sorts by its own order and depth, and groups of equal order and depth by how recently
// they were raised (the last raised on top). Inside the group the drawables keep their own
// order. Ray casts resolve overlaps by the same key, so what is picked is what is drawn on
// top.
#include <cstdint>

#include "engine/core/Object.h"

namespace engine {

class SortingGroup : public Component {
 public:
  SortingGroup();
  int sortingOrder = 0;
  // Puts the group above every group raised before it.
  void BringToFront();
  uint64_t stackOrder() const { return stack_; }
  // The group an object draws in: its own or its nearest parent's; null when none.
  static SortingGroup* Of(const SceneObject& o);

 private:
  uint64_t stack_;
};

// Where a drawable or collider goes in the drawing order; later keys draw on top.
struct DrawOrderKey {
  int order = 0;         // the group's sorting order, or the element's own
  float depth = 0;       // the group's view depth, or the element's own; farther draws first
  uint64_t stack = 0;    // 0 outside any group
  int innerOrder = 0;    // the element's own order inside its group
  float innerDepth = 0;  // the element's own view depth inside its group
  // True when `a` draws before (under) `b`.
  static bool Before(const DrawOrderKey& a, const DrawOrderKey& b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.depth != b.depth) return a.depth > b.depth;
    if (a.stack != b.stack) return a.stack < b.stack;
    if (a.innerOrder != b.innerOrder) return a.innerOrder < b.innerOrder;
    return a.innerDepth > b.innerDepth;
  }
  // The key of an element of `o` with its own order and depth; `depthOf` maps a world
  // point to view depth (a camera's, or the distance along a ray).
  template <class DepthOf>
  static DrawOrderKey For(const SceneObject& o, int ownOrder, float ownDepth, DepthOf depthOf) {
    DrawOrderKey k{ownOrder, ownDepth, 0, ownOrder, ownDepth};
    if (SortingGroup* g = SortingGroup::Of(o)) {
      k.order = g->sortingOrder;
      k.depth = depthOf(g->transform().position());
      k.stack = g->stackOrder();
    }
    return k;
  }
};

}  // namespace engine
