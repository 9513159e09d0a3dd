#pragma once
// The face of a catalogue character: its head picture is the entry's emote picture, its
// head outline the matching outline picture (shown with the selection outline).
#include <functional>

#include "recording/EmoteDisplay.h"

namespace engine {
class SpriteRenderer;
}

class HeadEmoteDisplay : public EmoteDisplay {
 public:
  engine::Ref<engine::SpriteRenderer> head;
  engine::Ref<engine::SpriteRenderer> headOutline;
  int32_t current = 0;
  bool menuOpen = false;

  // The editor's emote chooser opens through this when set.
  static std::function<void(HeadEmoteDisplay&)> s_openChooser;

  int32_t CurrentEmote() const override { return current; }
  void ShowEmote(int32_t id) override;
  void SpawnUI() override;
  void Update() override;

 private:
  bool shown_ = false;
};
