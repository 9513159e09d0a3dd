/*
 * Evaluates keyframed curves and builds clips from them. The chained builders sort what they are
 * given by time, and both Evaluate methods depend on that order because they find their key by
 * binary search. Curve data added without the builders has to be sorted already.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

namespace engine {

float FloatCurve::Evaluate(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  // Together with the check above, this leaves t strictly between the first and last key, so the
  // search below finds a key that has another before it.
  if (t >= keys.back().time) return keys.back().value;
  // First key after t.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  if (a.step) return a.value;
  float span = b.time - a.time;
  if (span <= 0) return b.value;
  // Keys (1, 10) and (3, 20) at t = 1.5 give 10 + 10 * 0.25 = 12.5.
  return a.value + (b.value - a.value) * ((t - a.time) / span);
}

const std::string* ReferenceCurve::Evaluate(float t) const {
  if (keys.empty()) return nullptr;
  if (t <= keys.front().time) return &keys.front().value;
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const ReferenceKey& k) { return v < k.time; });
  // Past the last key the search returns end(), and the step back lands on that key. The pointer
  // refers into keys, so changing them invalidates it.
  return &(it - 1)->value;
}

float AnimationClip::duration() const {
  // An explicit length wins even when it is 0 or shorter than the keys.
  if (length >= 0) return length;
  float d = 0;
  for (auto& c : curves) {
    if (!c.keys.empty()) d = std::max(d, c.keys.back().time);
  }
  for (auto& c : references) {
    if (!c.keys.empty()) d = std::max(d, c.keys.back().time);
  }
  for (auto& e : events) d = std::max(d, e.time);
  return d;
}

AnimationClip& AnimationClip::Curve(std::string path, std::string property, std::vector<Keyframe> keys, bool step) {
  if (step) {
    // Only sets the flag, so keys that came in stepped stay stepped when step is false.
    for (auto& k : keys) k.step = true;
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  curves.push_back({std::move(path), std::move(property), std::move(keys)});
  return *this;
}

AnimationClip& AnimationClip::Reference(std::string path, std::string property, std::vector<ReferenceKey> keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const ReferenceKey& a, const ReferenceKey& b) { return a.time < b.time; });
  references.push_back({std::move(path), std::move(property), std::move(keys)});
  return *this;
}

AnimationClip& AnimationClip::Event(float time, std::string method, std::string arg) {
  events.push_back({time, std::move(method), std::move(arg)});
  // Stable, so events with equal times keep the order in which they were added.
  std::stable_sort(events.begin(), events.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  return *this;
}

}  // namespace engine
