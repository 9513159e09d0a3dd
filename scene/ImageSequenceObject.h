#pragma once
// An authored frame-by-frame animation: its pictures and the sound played with them.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/render/Texture.h"

struct ImageSequenceObject {
  std::string name;
  std::vector<engine::SpritePtr> m_sprites;
  engine::AudioClipPtr m_clip;
  // Catalogue sequences name their frames and decode each as it is shown, so the pictures
  // take memory only while they play. Used when m_sprites is empty.
  std::vector<std::string> framePaths;

  size_t FrameCount() const { return m_sprites.empty() ? framePaths.size() : m_sprites.size(); }
  engine::SpritePtr Frame(size_t i) const;
};
using ImageSequencePtr = std::shared_ptr<ImageSequenceObject>;

// Loads "<folder>/<prefix>*.png" frames under the assets directory (sorted by name, at most
// `maxFrames`) and an optional WAV as the clip. Missing pictures give an empty sequence.
ImageSequencePtr LoadImageSequence(const std::string& name, const std::string& folder, const std::string& clip = {},
                                   size_t maxFrames = 600);
