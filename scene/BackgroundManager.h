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

// Scales the layer renderers below its object (uniformly, about the stage's centre) so the
// pictures cover the main camera's view wherever the drag follow can take the camera: the
// follow puts the camera at (asset position / screen pixels) x 100 and a dragged asset stays
// in view, so the camera settles within halfView x 100 / (pixels - 100) of the centre. A
// camera beyond that (a story filmed in a smaller window, a shake) is covered as well.
class BackgroundCover : public engine::Component {
 public:
  float margin = 1.0f;  // world units beyond the reach (a camera shake tilts the view)
  void LateUpdate() override;
  // The scale that covers the current camera's reach; 0 when there is nothing to cover.
  float CoverScale() const;
  // How far from the centre the follow can put the camera, per axis, for a view of half
  // extent `halfView` on a screen of `pixels` along that axis.
  static float FollowReach(float halfView, float pixels);
};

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
