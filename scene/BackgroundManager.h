#pragma once
// Shows a background: the layer pictures, the animated overlay, and the music crossfade on
// the music source of UI_Audio.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Singleton.h"
#include "engine/render/Drawables.h"
#include "scene/BackgroundAnimationHandler.h"
#include "scene/BackgroundData.h"

// Empty marker on the object that holds the layer renderers.
class BackgroundHolder : public engine::Component {};

class BackgroundManager : public engine::Singleton<BackgroundManager> {
 public:
  std::shared_ptr<const BackgroundLibrary> m_library;
  std::vector<engine::Ref<engine::SpriteRenderer>> m_bgElements;
  BackgroundPtr m_defaultBackground;
  BackgroundPtr m_currentBG;
  engine::Ref<engine::SceneObject> m_button;  // authored, not read
  int32_t m_backgroundId = 0;
  engine::Ref<engine::Animator> m_anim;
  engine::Ref<UI_BGAnimationHandler> m_animHandler;
  engine::RoutineHandle m_musicRoutine;
  int32_t musicPlayed = 0;

  // Records bg in m_backgroundId, then shows the library's last entry with that id. An id
  // the library does not hold leaves the shown background as it is (logged).
  void SetBackground(int32_t bg, bool animates);
  void SetBackground(const BackgroundPtr& obj, bool animates);
  void SetDefault();
  engine::SpritePtr GetPreviewImage(int32_t bg) const;
  engine::SpritePtr GetBackgroundLayer(int32_t bg) const;

  // The fade length (Config.m_crossFadeTime, else its default).
  static float CrossFadeTime();

 private:
  engine::Routine CrossFade(engine::AudioClipPtr newTrack);
  engine::AudioClipPtr musicOf(const BackgroundObject& obj);
  std::string musicPath_;
  engine::AudioClipPtr music_;
  // The music volume a crossfade returns to; < 0 while none runs. Kept across a crossfade
  // that interrupts another, so quick changes do not leave the music quieter.
  float fadeTarget_ = -1;
};
