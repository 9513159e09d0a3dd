#include "engine/core/SortingGroup.h"

namespace engine {

namespace {
uint64_t& lastRaised() {
  static uint64_t n = 0;
  return n;
}
}  // namespace

// A new group starts above the ones before it: the newest object is drawn on top.
SortingGroup::SortingGroup() : stack_(++lastRaised()) {}

void SortingGroup::BringToFront() {
  if (stack_ != lastRaised()) stack_ = ++lastRaised();
}

SortingGroup* SortingGroup::Of(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent())
    if (auto* g = p->GetComponent<SortingGroup>(); g && g->isActiveAndEnabled()) return g;
  return nullptr;
}

}  // namespace engine
