/*
 * Steps through a sequence of pictures at a fixed real-time rate with its sound, and loads such
 * sequences from a folder. SetCurrent chooses the sequence and hands its clip to the audio source,
 * so it comes before Play, which starts the routine that walks the frames. Each frame lands in
 * m_image and is shown either by imageElement or by an overlay registered while the component is
 * enabled. A run that reaches its end fires a transition trigger and raises e_seqComplete;
 * StopPlayer cuts the routine short and calls onStopped instead.
 */
#include "scene/ImageSequencePlayer.h"

#include <algorithm>

#include "diagnostics/Debug.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioDecode.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "menu_ui/audio/UI_Audio.h"

engine::Event<> ImageSequencePlayer::e_seqComplete;

// An index past the end gives null. Frames named by path go through LoadSprite on every call, so
// keep the returned pointer while the picture is needed.
engine::SpritePtr ImageSequenceObject::Frame(size_t i) const {
  if (!m_sprites.empty()) return i < m_sprites.size() ? m_sprites[i] : nullptr;
  return i < framePaths.size() ? engine::Textures::LoadSprite(framePaths[i]) : nullptr;
}

ImageSequencePtr LoadImageSequence(const std::string& name, const std::string& folder, const std::string& clip,
                                   size_t maxFrames) {
  auto seq = std::make_shared<ImageSequenceObject>();
  seq->name = name;
  std::error_code ec;
  auto dir = engine::Paths::AssetsDir() / folder;
  std::vector<std::string> files;
  // With the error code, a missing folder yields an empty range instead of throwing, and the
  // sequence ends up without frames.
  for (auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().extension() == ".png" && e.is_regular_file(ec)) files.push_back(e.path().filename().string());
    if (files.size() > maxFrames * 2) break;  // a bounded listing of an outside folder
  }
  // Directory order is unspecified, so the sort must come before the cut to maxFrames. It compares
  // text: "f10.png" sorts before "f2.png", so frame numbers need leading zeros.
  std::sort(files.begin(), files.end());
  if (files.size() > maxFrames) files.resize(maxFrames);
  for (auto& f : files) {
    auto s = engine::Textures::LoadSprite(folder + "/" + f);
    // A picture that fails to load takes no slot; the frames after it move up by one.
    if (s) seq->m_sprites.push_back(s);
  }
  if (!clip.empty()) seq->m_clip = engine::LoadAudioFile(engine::Paths::AssetsDir() / clip);
  return seq;
}

void ImageSequencePlayer::Awake() {
  if (!m_audio) m_audio = object().GetComponent<engine::AudioSource>();
}

void ImageSequencePlayer::OnEnable() {
  if (overlay_ >= 0) return;
  // Drawn over everything, letterboxed to keep the pictures' shape.
  engine::Ref<ImageSequencePlayer> self(this);
  // The callback holds a Ref, not a bare pointer, because the renderer may call it after the
  // player is gone. imageElement is tested at each draw, so it may be assigned after enabling.
  overlay_ = engine::RenderPipeline::AddOverlay(900, [self](engine::Renderer& r) {
    auto* p = self.get();
    if (p && !p->imageElement) p->DrawPicture(r, false);
  });
}

bool ImageSequencePlayer::DrawPicture(engine::Renderer& r, bool cover) const {
  if (!object().activeInHierarchy() || !m_image || !m_image->texture) return false;
  const auto& s = *m_image;
  // An empty rect stands for the whole texture.
  float sw = static_cast<float>(s.rect.empty() ? s.texture->width() : s.rect.w);
  float sh = static_cast<float>(s.rect.empty() ? s.texture->height() : s.rect.h);
  if (sw <= 0 || sh <= 0) return false;
  float tw = static_cast<float>(r.targetWidth()), th = static_cast<float>(r.targetHeight());
  // A 200x100 picture on a 400x400 target has ratios 2 and 4. Letterboxed it takes 2, giving
  // 400x200 with y = 100; covering it takes 4, giving 800x400 with x = -200, so both sides are
  // cropped.
  float k = cover ? std::max(tw / sw, th / sh) : std::min(tw / sw, th / sh);
  float x = (tw - sw * k) / 2, y = (th - sh * k) / 2;
  r.FillRect(0, 0, tw, th, engine::Color{0, 0, 0, 1});
  r.DrawSprite(s.texture.get(), s.rect, engine::Affine2D::Translate(x, y) * engine::Affine2D::Scale(k, k));
  return true;
}

void ImageSequencePlayer::OnDisable() {
  if (overlay_ >= 0) engine::RenderPipeline::Remove(overlay_);
  // Back to -1, so the second call from OnDestroy removes nothing and a later OnEnable registers
  // again.
  overlay_ = -1;
}

void ImageSequencePlayer::OnDestroy() { OnDisable(); }

void ImageSequencePlayer::Initialise(bool showControls) {
  if (auto* b = m_stopButton.get()) b->SetActive(showControls);
  if (auto* b = m_pauseButton.get()) b->SetActive(showControls);
  if (auto* img = m_pauseImage.get()) img->sprite = m_pause;
  // Clears a pause left over from an earlier run.
  engine::Time::setTimeScale(1);
}

void ImageSequencePlayer::SetCurrent(ImageSequencePtr obj) {
  m_current = std::move(obj);
  if (auto* a = m_audio.get()) a->setClip(m_current ? m_current->m_clip : nullptr);
}

void ImageSequencePlayer::Play(bool transIn, float holdFirstFrame) {
  Debug::Log(viewingMode ? "turning on button" : "turning off button");
  // The handlers are added once per player. Added again on a replay, a single press would run
  // PausePlayer twice and the two toggles would cancel out.
  if (!m_buttonsSubscribed) {
    m_buttonsSubscribed = true;
    engine::Ref<ImageSequencePlayer> self(this);
    if (auto* b = m_stopButton ? m_stopButton->GetComponent<engine::ui::Button>() : nullptr)
      b->onClick.Add([self] {
        if (auto* p = self.get()) p->StopPlayer();
      });
    if (auto* b = m_pauseButton ? m_pauseButton->GetComponent<engine::ui::Button>() : nullptr)
      b->onClick.Add([self] {
        if (auto* p = self.get()) p->PausePlayer();
      });
  }
  // StopPlayer switches the object off, so a replay has to switch it on before starting the
  // routine.
  if (!object().activeInHierarchy()) object().SetActive(true);
  m_routine = StartRoutine(PlayRoutine(transIn, holdFirstFrame));
}

// An index out of range leaves the previous picture and shownFrame_ as they were.
void ImageSequencePlayer::showFrame(int index) {
  if (!m_current || index < 0 || index >= static_cast<int>(m_current->FrameCount())) return;
  m_image = m_current->Frame(static_cast<size_t>(index));
  if (auto* img = imageElement.get()) img->sprite = m_image;
  shownFrame_ = index;
}

engine::Routine ImageSequencePlayer::PlayRoutine(bool transIn, float holdFirstFrame) {
  auto* audio = m_audio.get();
  // Captures `audio` by reference, so it follows the pointer as the loop fetches it again.
  auto clipLength = [&] { return audio && audio->clip() ? audio->clip()->length() : 0.0f; };
  if (audio) {
    audio->setTime(0);
    if (holdFirstFrame == 0) audio->Play();
  }
  // The furthest sound position seen so far, in seconds; it never moves back.
  float p = 0;
  const int count = m_current ? static_cast<int>(m_current->FrameCount()) : 0;
  for (int a = 0; a < count; ++a) {
    // Fetched again after each wait, since the audio source may have been destroyed meanwhile.
    audio = m_audio.get();
    if (audio) audio->setVolume(1);
    showFrame(a);
    // The held first picture waits holdFirstFrame instead of 1/30 s, and the sound starts only
    // afterwards, together with the second picture.
    if (a == 0 && holdFirstFrame > 0) {
      engine::Wait hold = engine::WaitForSecondsRealtime(holdFirstFrame);
      co_await hold;
      audio = m_audio.get();
      if (audio) {
        if (audio->isPlaying())
          p = std::max(p, audio->time());
        else
          audio->Play();
      }
      continue;
    }
    if (audio) {
      // Sound that stopped before its end is taken up again at the furthest position: a 5 s clip
      // last seen at 2 s resumes at 2 s. Once p reaches the clip's length it stays silent.
      if (!audio->isPlaying() && p < clipLength()) {
        audio->setTime(p);
        audio->Play();
      }
      p = std::max(p, audio->time());
    }
    // The loop skips no picture to catch up; 90 pictures take about 3 s.
    engine::Wait picture = engine::WaitForSecondsRealtime(1.0 / 30.0);
    co_await picture;
  }
  // Dropped before the event is raised, so a listener can call SetCurrent for the next sequence
  // without losing it here. m_image is kept, so the last picture stays up during the transition.
  m_current.reset();
  if (transIn)
    TransitionIn();
  else
    TransitionOut();
  e_seqComplete.Raise();
}

// The game clock itself is the pause flag: a time scale set to 0 elsewhere also counts as paused,
// and the next call resumes.
void ImageSequencePlayer::PausePlayer() {
  if (engine::Time::timeScale() != 0) {
    if (auto* img = m_pauseImage.get()) img->sprite = m_play;
    if (auto* a = m_audio.get()) a->Pause();
    engine::Time::setTimeScale(0);
  } else {
    if (auto* img = m_pauseImage.get()) img->sprite = m_pause;
    if (auto* a = m_audio.get()) a->UnPause();
    engine::Time::setTimeScale(1);
  }
}

void ImageSequencePlayer::StopPlayer() {
  engine::Time::setTimeScale(1);
  if (auto* b = m_stopButton.get()) b->SetActive(false);
  if (auto* b = m_pauseButton.get()) b->SetActive(false);
  // Ends PlayRoutine at its current wait, so neither its transition nor e_seqComplete follows.
  StopAllRoutines();
  if (auto* a = m_audio.get()) a->Stop();
  m_current.reset();
  m_image.reset();
  if (auto* ui = UI_Audio::instance()) {
    ui->ForceMusicOn();
    ui->StartMusic();
  }
  // Called from a copy, so a handler that replaces onStopped does not destroy the function it is
  // running in.
  auto stopped = onStopped;
  object().SetActive(false);
  if (stopped) stopped();
}

void ImageSequencePlayer::TransitionIn() {
  if (auto* t = m_transition.get()) t->SetTrigger("In");
}

void ImageSequencePlayer::TransitionOut() {
  if (auto* t = m_transition.get()) t->SetTrigger("Out");
}

// Orders m_sprites only, not framePaths. Null pictures compare as an empty name and go to the
// front; equal names keep their order.
void ImageSequencePlayer::Sort() {
  if (!m_current) return;
  std::stable_sort(m_current->m_sprites.begin(), m_current->m_sprites.end(),
                   [](const engine::SpritePtr& a, const engine::SpritePtr& b) {
                     return (a ? a->name : std::string()) < (b ? b->name : std::string());
                   });
}
