/*
 * Pauses, resumes and stops the playback of a whole story, and shows its controls only while the
 * story player is busy. No pause flag is kept: a time scale of zero means paused, and the voice
 * and label follow from it.
 */
#include "editor_ui/StoryViewerControls.h"

#include "engine/core/Time.h"
#include "localisation/LocalisedTextField.h"
#include "recording/RecordFullStory.h"
#include "recording/voice/SequenceAudio.h"
#include "scene/ImageSequencePlayer.h"

namespace {
SequenceAudio* Voice() { return engine::Engine::Get().FindObjectOfType<SequenceAudio>(); }
}  // namespace

bool StoryViewerControls::paused() const { return engine::Time::timeScale() == 0; }

void StoryViewerControls::LateUpdate() {
  RecordFullStory* full = RecordFullStory::instance();
  const bool shown = full && full->busy();
  if (engine::SceneObject* c = m_controls.get(); c && c->activeSelf() != shown) c->SetActive(shown);
}

void StoryViewerControls::TogglePause() {
  ImageSequencePlayer* p = m_player.get();
  if (!p) return;
  // Read before PausePlayer changes the clock. At scale 1 this is true, so the voice pauses and
  // the label turns to m_playText; at 0 both go the other way.
  const bool pausing = !paused();
  // The player freezes the clock and its own sound; the scene's voice follows here.
  p->PausePlayer();
  if (SequenceAudio* v = Voice()) {
    if (pausing)
      v->Pause();
    else
      v->Resume();
  }
  ShowPauseLabel(pausing);
}

void StoryViewerControls::Stop() {
  if (paused()) ShowPauseLabel(false);
  if (ImageSequencePlayer* p = m_player.get()) p->StopPlayer();  // its hand-over ends the story
}

void StoryViewerControls::ShowPauseLabel(bool isPaused) {
  LocalisedTextField* f = m_pauseLabel.get();
  auto asset = isPaused ? m_playText : m_pauseText;
  if (!f || !asset) return;
  f->m_asset = asset;
  f->ApplyLanguage();
}
