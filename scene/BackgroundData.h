#pragma once
// Background records: one background's pictures, overlay and music; the library they come
// from; and the sound libraries screens and buttons draw their sounds from.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/render/Texture.h"
#include "scene/AssetInfo.h"

namespace scene::content_data {
struct Background;
struct Backgrounds;
}  // namespace scene::content_data

class BackgroundObject : public AssetInfo {
 public:
  engine::SpritePtr m_fullImage;            // preview of the whole background
  std::vector<engine::SpritePtr> m_images;  // picture i goes to layer renderer i
  std::string m_animation;                  // overlay template name; empty: none
  engine::AudioClipPtr m_audio;             // music; null: the current music keeps playing

  // Catalogue entries name their layers and music and decode them when shown, so only the
  // background on the stage takes memory.
  std::vector<std::string> imagePaths;  // used when m_images is empty
  float pixelsPerUnit = 100;
  std::string musicPath;  // used when m_audio is null
  std::vector<engine::SpritePtr> LoadImages() const;
  bool HasMusic() const { return m_audio || !musicPath.empty(); }

  // With music false the entries carry no music (tools and tests that need no sound).
  static std::shared_ptr<BackgroundObject> FromContent(const scene::content_data::Background& b, bool music = true);
};
using BackgroundPtr = std::shared_ptr<const BackgroundObject>;

class BackgroundLibrary {
 public:
  std::vector<BackgroundPtr> m_lib;

  // The last entry with that id (later entries override earlier ones); null when none.
  BackgroundPtr Find(int32_t id) const;

  // The library and the menu background of catalogue/backgrounds.json as read by ContentData.
  static std::shared_ptr<BackgroundLibrary> FromContent(const scene::content_data::Backgrounds& b, bool music = true);
};

class AudioLib {
 public:
  std::vector<engine::AudioClipPtr> m_clips;
  // A clip drawn uniformly at random; null for an empty library.
  engine::AudioClipPtr m_randomClip() const;
};
using AudioLibPtr = std::shared_ptr<const AudioLib>;
