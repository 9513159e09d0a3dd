#include "story/StoryModel.h"

void Story::SortScenes() {
  if (!objects) return;
  objects->Sort([](const std::shared_ptr<Sequence>& a, const std::shared_ptr<Sequence>& b) {
    if (!a) return b != nullptr;
    return a->CompareTo(b.get()) < 0;
  });
}
