#pragma once
// Pause and Stop of the whole-story viewer, on screen through the intro, every scene and
// the outro. Pause freezes the picture, the scene and its voice; Stop ends the whole story.
#include <memory>

#include "engine/core/Object.h"

class ImageSequencePlayer;
class LocalisedAsset;
class LocalisedTextField;

class StoryViewerControls : public engine::Component {
 public:
  engine::Ref<ImageSequencePlayer> m_player;
  engine::Ref<engine::SceneObject> m_controls;  // holds the two buttons
  engine::Ref<LocalisedTextField> m_pauseLabel;
  std::shared_ptr<LocalisedAsset> m_pauseText, m_playText;

  void LateUpdate() override;
  void TogglePause();
  void Stop();
  bool paused() const;

 private:
  void ShowPauseLabel(bool paused);
};
