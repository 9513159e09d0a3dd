/*
 * Swaps the image of a sprite renderer for the entry of the current language, when the object is
 * enabled and again on each language-applied event.
 */
#include "localisation/LocalisedSprite.h"

#include "diagnostics/Debug.h"

engine::SpritePtr LocalisedSpriteData::GetSprite() const {
  LanguageId current = LocalisationManager::CurrentLanguage();
  for (const auto& s : m_sprites) {
    if (s.m_lang == current) return s.m_sprite;
  }
  Debug::LogError("No localised sprite found!");
  return nullptr;
}

void LocalisedSprite::Start() {
  if (!listener_) listener_ = LocalisationManager::e_languageApplied.Add([this] { ApplyLanguage(); });
}

void LocalisedSprite::OnEnable() { ApplyLanguage(); }

void LocalisedSprite::OnDestroy() {
  if (listener_) LocalisationManager::e_languageApplied.Remove(listener_);
  // Zeroed so that a later Start subscribes again and a second destroy removes nothing.
  listener_ = 0;
}

void LocalisedSprite::ApplyLanguage() {
  if (!m_sprite) m_sprite = GetComponent<engine::SpriteRenderer>();
  if (!m_sprite || !m_data) return;
  m_sprite->sprite = m_data->GetSprite();
}
