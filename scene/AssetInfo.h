#pragma once
// Catalogue records: what the asset bar shows and what a scene re-creates by id.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/render/Texture.h"

enum class assetType : int32_t { prop = 0, character = 1, effect = 2, fullscreenEffect = 3, other = 4 };

const char* ToString(assetType t);
// "prop", "character", ...; false for an unknown name.
bool ParseAssetType(const std::string& s, assetType& out);

class AssetInfo {
 public:
  virtual ~AssetInfo() = default;
  int32_t m_id = 0;
  engine::SpritePtr m_icon;
  float m_iconWidth = 0;
};

class SceneAssetObject : public AssetInfo {
 public:
  // Name of the registered template whose copy is the asset in the scene.
  std::string m_template;
  assetType m_type = assetType::prop;
  engine::AudioClipPtr m_introAudio;
  std::vector<engine::AudioClipPtr> m_interactAudio;
  std::vector<engine::SpritePtr> m_emotes;
  std::vector<engine::SpritePtr> m_emoteOutlines;

  // The template, or null when no template of that name is registered.
  const engine::Template* Template() const { return engine::Engine::Get().FindTemplate(m_template); }
};
