#pragma once
#include "engine/render/Renderer.h"
// Plays the intro and outro of whole-story playback frame by frame at 30 pictures a second
// of real time (the game clock may be paused meanwhile), with their sound.
#include "engine/audio/AudioSource.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "scene/ImageSequenceObject.h"

namespace engine {
class Animator;
namespace ui {
class Image;
}
}  // namespace engine

class ImageSequencePlayer : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> m_stopButton;
  engine::Ref<engine::SceneObject> m_pauseButton;
  ImageSequencePtr m_top;
  ImageSequencePtr m_tail;
  ImageSequencePtr m_current;
  engine::SpritePtr m_image;  // the picture shown
  // The interface's picture element; without one the pictures fill the frame as an overlay.
  engine::Ref<engine::ui::Image> imageElement;
  engine::Ref<engine::Animator> m_transition;
  engine::Ref<engine::AudioSource> m_audio;
  engine::RoutineHandle m_routine;
  engine::SpritePtr m_pause;
  engine::SpritePtr m_play;
  engine::Ref<engine::ui::Image> m_pauseImage;  // the pause button's picture element
  bool m_buttonsSubscribed = false;

  static engine::Event<> e_seqComplete;

  // Whether the editor is in its story-viewing mode (set by the editor screen).
  bool viewingMode = false;
  // Called by the stop button after the player closed (the editor switches to the story list).
  std::function<void()> onStopped;
  // The frame index shown last (tests, tools).
  int shownFrame() const { return shownFrame_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Initialise(bool showControls);
  void SetCurrent(ImageSequencePtr obj);
  void Play(bool transIn, float holdFirstFrame);
  // Draws the picture shown now over the whole current target, on black: letterboxed, or
  // covering the target (cropped, as a film shows it). False when none is showing.
  bool DrawPicture(engine::Renderer& r, bool cover) const;
  void PausePlayer();
  void StopPlayer();
  void TransitionIn();
  void TransitionOut();
  void Sort();

 private:
  engine::Routine PlayRoutine(bool transIn, float holdFirstFrame);
  void showFrame(int index);
  int overlay_ = -1;
  int shownFrame_ = -1;
};
