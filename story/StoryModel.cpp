/*
 * Orders a story's scenes, checks a scene's times and works out how long it plays, allowing for
 * null lists and null entries throughout.
 */
#include "story/StoryModel.h"

#include <cmath>

void Story::SortScenes() {
  if (!objects) return;
  objects->Sort([](const std::shared_ptr<Sequence>& a, const std::shared_ptr<Sequence>& b) {
    // Null scenes sort first and tie with each other. When only b is null, CompareTo receives null
    // and must not return a negative.
    if (!a) return b != nullptr;
    return a->CompareTo(b.get()) < 0;
  });
}

namespace {
template <class K>
bool FiniteTimes(const ListPtr<K>& frames) {
  if (!frames) return true;
  // A null keyframe passes; NaN or either infinity fails the list.
  return std::all_of(frames->begin(), frames->end(), [](const auto& k) { return !k || std::isfinite(k->time); });
}
}  // namespace

bool HasFiniteTimes(const Sequence& scene) {
  if (!std::isfinite(scene.sequenceLength)) return false;
  if (!scene.objects) return true;
  for (const auto& holder : *scene.objects) {
    if (!holder) continue;
    if (!FiniteTimes(holder->incidentals) || !FiniteTimes(holder->audios)) return false;
    if (!holder->objects) continue;
    for (const auto& channel : *holder->objects)
      if (channel && !FiniteTimes(channel->frames)) return false;
  }
  return true;
}

double ScenePlaySeconds(const Sequence& scene) {
  if (!scene.objects) return 0;
  for (const auto& holder : *scene.objects) {
    if (!holder || !holder->objects || holder->objects->empty()) continue;
    const auto& channel = (*holder->objects)[0];
    if (!channel || !channel->frames || channel->frames->empty()) continue;
    const auto& last = (*channel->frames)[static_cast<size_t>(channel->frames->Count() - 1)];
    // The first holder with keyframes in its first channel decides alone: times 0, 1.5 and 4 give
    // 4, even if a later holder ends at 9.
    return last && last->time > 0 ? static_cast<double>(last->time) : 0.0;
  }
  return 0;
}
