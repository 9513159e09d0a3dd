#pragma once
// A small cast for tests and early builds: two characters (fox, owl), a prop (ball) and an
// effect (stars) as registered templates, matching catalogue/assets.json ids 0-3, plus a
// simple emote display and a fixed stage area.
#include <cstdint>

#include "recording/EmoteDisplay.h"
#include "scene/StageBounds.h"

namespace engine {
class SpriteRenderer;
}

// Registers "test_fox", "test_owl", "test_ball", "test_stars", "test_sparkle" and
// "test_sound_source" with the engine. Safe to call again (replaces them).
void RegisterTestAssets();

// The face of a character: shows the catalogue entry's emote picture and opens a chooser
// flag on SpawnUI that the pointer's end-holding event clears.
class TestEmoteDisplay : public EmoteDisplay {
 public:
  int32_t current = 0;
  bool menuOpen = false;
  int spawnCount = 0;
  engine::SpriteRenderer* head = nullptr;

  int32_t CurrentEmote() const override { return current; }
  void ShowEmote(int32_t id) override;
  void SpawnUI() override;

  void OnEnable() override;
  void OnDisable() override;

 private:
  unsigned long long sub_ = 0;
  bool subscribed_ = false;
};

// The stage area as a fixed world rectangle.
class FixedStageBounds : public StageBounds {
 public:
  engine::Vec3 bottomLeft{-8, -4.5f, 10};
  engine::Vec3 topRight{8, 4.5f, 10};
  bool WorldCorners(engine::Vec3& bl, engine::Vec3& tr) const override {
    bl = bottomLeft;
    tr = topRight;
    return true;
  }
};
