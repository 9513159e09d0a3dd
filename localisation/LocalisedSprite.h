#pragma once
// A sprite per language on a sprite renderer.
#include <memory>
#include <vector>

#include "engine/render/Drawables.h"
#include "localisation/LocalisationManager.h"

struct LocalisedSpriteInfo {
  engine::SpritePtr m_sprite;
  LanguageId m_lang = LanguageId::English;
};

struct LocalisedSpriteData {
  std::vector<LocalisedSpriteInfo> m_sprites;
  // The sprite of the first entry in the current language; null (logged) without one.
  engine::SpritePtr GetSprite() const;
};

class LocalisedSprite : public LocalisedComponent {
 public:
  std::shared_ptr<LocalisedSpriteData> m_data;
  engine::Ref<engine::SpriteRenderer> m_sprite;

  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;
  void ApplyLanguage() override;

 private:
  engine::EventId listener_ = 0;
};
