#pragma once
// What the recorder and the pointer need from an asset's emote display (the face and its
// chooser menu). The editor's emote component implements it.
#include <cstdint>

#include "engine/core/Object.h"

class EmoteDisplay : public engine::Component {
 public:
  // Index into the catalogue entry's emote pictures of the face shown now.
  virtual int32_t CurrentEmote() const = 0;
  virtual void ShowEmote(int32_t id) = 0;
  // Opens the chooser menu.
  virtual void SpawnUI() = 0;
};
