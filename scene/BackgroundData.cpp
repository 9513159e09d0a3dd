/*
 * Turns parsed catalogue entries into shared background records, looks records up by id and draws
 * random clips from a sound library. A record carries ready sprites and clips, or just their
 * paths, which LoadImages turns into sprites at the moment a background is shown.
 */
#include "scene/BackgroundData.h"

#include <random>

#include "scene/ContentData.h"

std::shared_ptr<BackgroundObject> BackgroundObject::FromContent(const scene::content_data::Background& b, bool music) {
  auto o = std::make_shared<BackgroundObject>();
  o->m_id = b.id;
  o->m_icon = b.icon;
  o->m_iconWidth = b.iconWidth;
  o->m_fullImage = b.preview;
  o->m_images = b.layers;
  o->imagePaths = b.layerPaths;
  o->pixelsPerUnit = b.pixelsPerUnit;
  o->m_animation = b.overlayTemplate;
  // The path is held back together with the clip, because HasMusic is true for either one.
  if (music) {
    o->m_audio = b.music;
    o->musicPath = b.musicPath;
  }
  return o;
}

std::vector<engine::SpritePtr> BackgroundObject::LoadImages() const {
  if (!m_images.empty()) return m_images;
  std::vector<engine::SpritePtr> out;
  for (const auto& p : imagePaths) out.push_back(engine::Textures::LoadSprite(p, pixelsPerUnit));
  return out;
}

BackgroundPtr BackgroundLibrary::Find(int32_t id) const {
  BackgroundPtr found;
  for (const auto& e : m_lib)
    if (e && e->m_id == id) found = e;
  return found;
}

std::shared_ptr<BackgroundLibrary> BackgroundLibrary::FromContent(const scene::content_data::Backgrounds& b,
                                                                  bool music) {
  auto lib = std::make_shared<BackgroundLibrary>();
  for (const auto& e : b.list) lib->m_lib.push_back(BackgroundObject::FromContent(e, music));
  return lib;
}

engine::AudioClipPtr AudioLib::m_randomClip() const {
  if (m_clips.empty()) return nullptr;
  static std::mt19937 rng{std::random_device{}()};
  // Both bounds are inclusive, hence size - 1. For an empty list that would wrap round to a huge
  // index, so the check above has to come first.
  std::uniform_int_distribution<size_t> pick(0, m_clips.size() - 1);
  return m_clips[pick(rng)];
}
