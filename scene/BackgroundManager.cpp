/*
 * Swaps the shown background and keeps its parts in step: the layer sprites change at once, the
 * old overlay is destroyed and a new one may be instantiated, and the music fades in a routine
 * that runs on over later frames. SetBackground by id only resolves the entry; the overload taking
 * a record does the work. It shares fadeTarget_ with CrossFade and has to settle that value before
 * it stops a running fade. BackgroundCover works apart from this and rescales the layers in
 * LateUpdate.
 */
#include "scene/BackgroundManager.h"

#include "engine/input/Input.h"

#include "engine/render/Camera.h"

#include <cmath>

#include <algorithm>

#include "diagnostics/Debug.h"
#include "engine/audio/AudioDecode.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "menu_ui/audio/UI_Audio.h"
#include "startup/config/Config.h"

namespace {
// t is clamped, so a fade factor above 1 lands on b instead of overshooting it. The fade loops
// rely on this to end.
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
// The fade-out counts as finished at this volume, and the clip is swapped there.
constexpr float kSilent = 0.1f;
}  // namespace

float BackgroundManager::CrossFadeTime() {
  if (Config* c = Config::instance()) return c->m_crossFadeTime;
  return 0.2f;
}

void BackgroundManager::SetBackground(int32_t bg, bool animates) {
  m_backgroundId = bg;
  BackgroundPtr entry = m_library ? m_library->Find(bg) : nullptr;
  if (!entry) {
    Debug::Log("background " + std::to_string(bg) + " is not in the library; the shown one stays");
    return;
  }
  SetBackground(entry, animates);
}

void BackgroundManager::SetBackground(const BackgroundPtr& obj, bool animates) {
  if (!obj) {
    Debug::Log("background manager: no background given");
    return;
  }
  // Compares records by pointer, not by id. Showing the current one again restarts neither its
  // music nor its overlay.
  if (obj == m_currentBG) return;

  if (UI_BGAnimationHandler* overlay = m_animHandler.get()) overlay->PlayOutro();

  // All renderers are emptied first, so a background with fewer layers than the last one leaves no
  // old picture behind.
  for (auto& r : m_bgElements)
    if (r) r->sprite = nullptr;
  const std::vector<engine::SpritePtr> images = obj->LoadImages();
  for (size_t i = 0; i < images.size(); ++i) {
    if (i >= m_bgElements.size() || !m_bgElements[i]) {
      Debug::Log("background " + std::to_string(obj->m_id) + " has more layers than the manager shows");
      break;
    }
    m_bgElements[i]->sprite = images[i];
  }

  if (obj->HasMusic()) {
    UI_Audio* audio = UI_Audio::instance();
    engine::AudioSource* music = audio ? audio->m_music.get() : nullptr;
    // Only while no fade runs is the present volume the one to return to. In the middle of a fade
    // it may be 0.3 on the way down from 0.8; fadeTarget_ still holds 0.8 then and is left alone.
    // This must be asked before StopRoutine.
    if (!m_musicRoutine.running()) fadeTarget_ = music ? music->volume() : 1.0f;
    StopRoutine(m_musicRoutine);
    ++musicPlayed;
    m_musicRoutine = StartRoutine(CrossFade(musicOf(*obj)));
  }

  if (m_animHandler) {
    engine::Engine::Get().Destroy(&m_animHandler->object());
    m_animHandler.reset();
  }

  if (animates) {
    if (m_anim) m_anim->SetTrigger("Go");
    if (!obj->m_animation.empty()) {
      const engine::Template* t = engine::Engine::Get().FindTemplate(obj->m_animation);
      if (!t) {
        Debug::Log("background overlay '" + obj->m_animation + "' is not registered");
      } else if (engine::SceneObject* copy =
                     engine::Engine::Get().Instantiate(*t, engine::Vec3{0, 0, 0}, engine::Quat{})) {
        UI_BGAnimationHandler* h = copy->GetComponent<UI_BGAnimationHandler>();
        if (!h) h = copy->AddComponent<UI_BGAnimationHandler>();
        m_animHandler = h;
        h->PlayIntro();
      }
    }
  } else if (m_anim) {
    m_anim->SetTrigger("Set");
  }
  // Without a root animator no state hook would ever end the change-over.
  if (!m_anim) UI_BGAnimationHandler::s_isTransitioning = false;

  m_currentBG = obj;
}

void BackgroundManager::SetDefault() { SetBackground(m_defaultBackground, false); }

engine::SpritePtr BackgroundManager::GetPreviewImage(int32_t bg) const {
  BackgroundPtr e = m_library ? m_library->Find(bg) : nullptr;
  return e ? e->m_fullImage : nullptr;
}

// Loads just the first layer when the record holds only paths, where LoadImages would load them
// all.
engine::SpritePtr BackgroundManager::GetBackgroundLayer(int32_t bg) const {
  BackgroundPtr e = m_library ? m_library->Find(bg) : nullptr;
  if (!e) return nullptr;
  if (!e->m_images.empty()) return e->m_images.front();
  return e->imagePaths.empty() ? nullptr : engine::Textures::LoadSprite(e->imagePaths.front(), e->pixelsPerUnit);
}

engine::AudioClipPtr BackgroundManager::musicOf(const BackgroundObject& obj) {
  if (obj.m_audio) return obj.m_audio;
  // Only the track playing is decoded; the one before goes once the music source lets it go.
  if (obj.musicPath != musicPath_) {
    // The path is stored before the load, so a load that gives null is not tried again while the
    // same path is asked for.
    musicPath_ = obj.musicPath;
    music_ = engine::LoadAudioFile(engine::Paths::AssetsDir() / obj.musicPath);
  }
  return music_;
}

// The clip is taken by value: the coroutine lives on after the caller's temporary is gone, so its
// frame needs its own reference.
engine::Routine BackgroundManager::CrossFade(engine::AudioClipPtr newTrack) {
  UI_Audio* audio = UI_Audio::instance();
  engine::AudioSource* source = audio ? audio->m_music.get() : nullptr;
  if (!source || !newTrack) {
    Debug::Log("background music: no music source");
    fadeTarget_ = -1;
    co_return;
  }
  const float T = CrossFadeTime();
  const float initial = fadeTarget_ >= 0 ? fadeTarget_ : source->volume();
  float t = 0;
  // With T = 0 the factor is 1 at once, which avoids the division and makes the change immediate.
  auto factor = [&] { return T > 0 ? t / T : 1.0f; };

  // Tracks are matched by clip name, not by pointer.
  if (source->clip() && source->clip()->name() == newTrack->name()) {
    // Same track: it keeps playing; only a fade that was cut short is brought back up.
    while (source->volume() < initial) {
      source->setVolume(Lerp(source->volume(), initial, factor()));
      t += engine::Time::deltaTime();
      co_await engine::EndOfFrame();
    }
    fadeTarget_ = -1;
    co_return;
  }

  // Each step shrinks what is left of the volume, so the curve is not linear. With T = 0.2, frames
  // of 0.05 s and a volume of 1 the steps are about 1, 0.75, 0.375 and 0.094, which ends the loop.
  // t is not reset for the fade-in, so both halves draw on the same T.
  while (source->volume() > kSilent) {
    source->setVolume(Lerp(source->volume(), 0.0f, factor()));
    t += engine::Time::deltaTime();
    co_await engine::EndOfFrame();
  }
  source->setClip(newTrack);
  audio->StartMusic();
  while (source->volume() < initial) {
    source->setVolume(Lerp(source->volume(), initial, factor()));
    t += engine::Time::deltaTime();
    co_await engine::EndOfFrame();
  }
  fadeTarget_ = -1;
}

float BackgroundCover::FollowReach(float halfView, float pixels) {
  // Below 200 pixels the settling point runs away; a whole half view is the bound used.
  if (pixels <= 200) return halfView;
  // Solves reach = (reach + halfView) * 100 / pixels. For halfView 5 and 1100 pixels this gives
  // 500 / 1000 = 0.5, and (0.5 + 5) * 100 / 1100 is 0.5 again. At 200 pixels the formula gives
  // halfView itself, so the two branches meet.
  return halfView * 100.0f / (pixels - 100.0f);
}

float BackgroundCover::CoverScale() const {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return 0;
  // The largest layer picture (world units) and the farthest layer from the camera.
  engine::Vec2 size{};
  float farZ = transform().position().z;
  for (auto* r : object().GetComponentsInChildren<engine::SpriteRenderer>()) {
    if (!r->sprite) continue;
    size.x = std::max(size.x, r->sprite->size().x);
    size.y = std::max(size.y, r->sprite->size().y);
    farZ = std::max(farZ, r->transform().position().z);
  }
  if (size.x <= 0 || size.y <= 0) return 0;
  const engine::Vec3 centre = transform().position();
  const float halfH = cam->orthographicSize, halfW = halfH * cam->aspect();
  const float sw = static_cast<float>(engine::Screen::width()), sh = static_cast<float>(engine::Screen::height());
  // Half extents, measured from the centre. With the default margin, a half view of 5 on 1100
  // pixels needs 5 + 0.5 + 1 = 6.5.
  float needX = halfW + FollowReach(halfW, sw) + margin;
  float needY = halfH + FollowReach(halfH, sh) + margin;
  // The view as it is now, at the farthest layer's depth (a turned or far-out camera).
  const float depth = farZ - cam->transform().position().z;
  for (engine::Vec2 v : {engine::Vec2{0, 0}, engine::Vec2{0, 1}, engine::Vec2{1, 0}, engine::Vec2{1, 1}}) {
    const engine::Vec3 w = cam->ViewportToWorldPoint({v.x, v.y, depth});
    needX = std::max(needX, std::fabs(w.x - centre.x) + 0.05f);
    needY = std::max(needY, std::fabs(w.y - centre.y) + 0.05f);
  }
  // The axis that lacks more decides for both, which keeps the pictures' proportions. A 20 x 10
  // picture with needX 12 and needY 7 gives max(1, 1.2, 1.4) = 1.4. The floor of 1 means pictures
  // are never shrunk.
  return std::max({1.0f, needX / (size.x / 2), needY / (size.y / 2)});
}

void BackgroundCover::LateUpdate() {
  const float k = CoverScale();
  if (k <= 0) return;
  engine::Vec3 s = transform().localScale();
  // Written only on a real difference, so a steady view does not touch the transform every frame.
  if (std::fabs(s.x - k) > 1e-4f || std::fabs(s.y - k) > 1e-4f) transform().setLocalScale({k, k, 1});
}
