/*
 * Runs a story from start to finish as one coroutine: the intro images, the scenes in turn, then
 * the outro, with optional filming. PlayBackEntireStory checks free disk space, prepares the
 * recorder and starts PlaybackRoutine, which loads and plays scenes through RecordSequence and
 * waits on that object's loading and playing flags. busy() follows the routine handle, while
 * playing is set only for a filmed run and cleared before the outro. StopPlaying and CancelFilming
 * stop the routine from outside, so they have to do by hand the cleanup its later steps would have
 * done.
 */
#include "recording/RecordFullStory.h"

#include <algorithm>

#include "device/AndroidPlatformCheck.h"
#include "device/DiskSpace.h"
#include "device/RecorderActivity.h"
#include "device/Sharing.h"
#include "device/VideoRecording.h"
#include "diagnostics/Debug.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "menu_ui/audio/UI_Audio.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "scene/CameraHandler.h"
#include "scene/CameraShake.h"
#include "scene/ImageSequencePlayer.h"

RecordFullStory::RecordFullStory() = default;
// Defined here, where VideoRecording is a complete type; the header only declares it, and
// destroying the unique_ptr needs the full class.
RecordFullStory::~RecordFullStory() = default;

ImageSequencePlayer* RecordFullStory::player() {
  if (!sequencePlayer) sequencePlayer = engine::Engine::Get().FindObjectOfType<ImageSequencePlayer>(true);
  return sequencePlayer.get();
}

void RecordFullStory::PlayBackEntireStory(bool record, bool nameStory, PostRecordDestination /*goesToStories*/) {
  // One whole-story playback at a time: a second one would run alongside and outlive a stop.
  if (playing || busy()) return;
  if (record) {
    // Checked before any state changes, so a refused run leaves no recorder, routine or flag
    // behind.
    long long free = screens.freeMegabytes ? screens.freeMegabytes() : DiskSpace::FreeMegabytes();
    if (free < DiskSpace::kMinimumFreeMegabytes) {
      if (auto* popup = storageErrorPopup.get()) {
        if (screens.openScreen)
          screens.openScreen(popup);
        else
          popup->SetActive(true);
      }
      if (screens.analyticsAction)
        screens.analyticsAction("out_of_storage_popup");
      else
        Debug::Log("analytics action: out_of_storage_popup");
      return;
    }
    if (auto* handler = SceneObjectHandler::instance(); handler && handler->m_currentSelection)
      handler->DeselectObject();
    if (!videoRecorder) videoRecorder = std::make_unique<VideoRecording>();
    InstallFilmSource();
    videoRecorder->StartRecording();
    if (auto* rs = RecordSequence::instance()) initialSequence = rs->currentSequence;
    playing = true;
  }
  filming_ = record;
  filmStart_ = engine::Time::time();
  // Bounded: the time left is shown in whole seconds, and a damaged story's lengths can be
  // beyond any integer.
  constexpr double kLongestEstimate = 24 * 3600.0;
  // The extra half second matches the one passed to the intro's Play below. An estimate of 12.5 s
  // becomes 13 s when filming, and an empty story still gives 1, so FilmProgress never divides by
  // zero.
  filmLength_ = std::clamp(EstimateSeconds() + (record ? 0.5 : 0.0), 1.0, kLongestEstimate);
  fullPlaybackRoutine = StartRoutine(PlaybackRoutine(record, nameStory));
}

// Image sequences count as 30 images a second. Each scene adds its own length plus the half-second
// lead-in of RecordSequence's playback, and from the second on another half second for the
// transition. With 60 intro images, two 4 s scenes and 30 outro images: 2 + 4.5 + 5 + 1 = 12.5 s.
double RecordFullStory::EstimateSeconds() const {
  double s = 0;
  ImageSequencePlayer* p = sequencePlayer.get();
  if (p && p->m_top) s += p->m_top->m_sprites.size() / 30.0;
  if (p && p->m_tail) s += p->m_tail->m_sprites.size() / 30.0;
  auto* rs = RecordSequence::instance();
  if (rs && rs->currentStory && rs->currentStory->objects) {
    int i = 0;
    for (const auto& scene : *rs->currentStory->objects) {
      // Stops at the first empty scene, just as PlaybackRoutine does, so the estimate covers what
      // will be played.
      if (!scene) break;
      s += 0.5 + (i > 0 ? 0.5 : 0.0) + scene->sequenceLength;
      ++i;
    }
  }
  return s;
}

double RecordFullStory::FilmProgress() const {
  if (!filming()) return 0;
  // Held at 0.99 because the estimate can run out before the routine ends: 6.5 s into a 13 s film
  // gives 0.5, and 20 s in still gives 0.99.
  return std::clamp((engine::Time::time() - filmStart_) / filmLength_, 0.0, 0.99);
}

double RecordFullStory::FilmSecondsLeft() const {
  if (!filming()) return 0;
  return std::max(0.0, filmLength_ - (engine::Time::time() - filmStart_));
}

void RecordFullStory::CancelFilming() {
  if (!filming()) return;
  // Stopped first: PauseSequence below clears the playing flag that the routine waits on, and a
  // live routine would take that as the end of the scene and go on.
  StopRoutine(fullPlaybackRoutine);
  fullPlaybackRoutine.reset();
  filming_ = false;
  playing = false;
  stage_ = Stage::Idle;
  sceneIndex_ = -1;
  if (auto* rs = RecordSequence::instance()) rs->PauseSequence();
  if (auto* p = player()) {
    p->StopPlayer();
    p->object().SetActive(false);
  }
  // The recorder drops what it filmed: no file appears, so the gallery save never starts.
  device::RecorderActivity::Current().cleanUpRecorder();
  if (videoRecorder) videoRecorder->recording = false;
  if (auto* shake = CameraShake::instance()) shake->SetGreyScale(false);
  if (auto* ui = UI_Audio::instance()) {
    ui->ForceMusicOff();
    ui->DuckMusic(false);
  }
  if (screens.goToMyStories) screens.goToMyStories();
  if (auto* cam = CameraHandler::instance()) cam->Move(0, 0);
}

void RecordFullStory::StopPlaying() {
  playing = false;
  if (!busy()) return;
  StopRoutine(fullPlaybackRoutine);
  fullPlaybackRoutine.reset();
  // The scene it was playing and its voice stop with it; no playback-finished is raised, so
  // nothing that waits for the end of a scene moves on.
  if (auto* rs = RecordSequence::instance(); rs && rs->playing) rs->PauseSequence();
  if (auto* p = player()) {
    // The image player runs its own routine, which stopping ours does not end.
    p->StopRoutine(p->m_routine);
    if (auto* a = p->m_audio.get()) a->Stop();
    p->object().SetActive(false);
  }
  if (auto* ui = UI_Audio::instance()) ui->DuckMusic(false);
  stage_ = Stage::Idle;
  sceneIndex_ = -1;
}

void RecordFullStory::InstallFilmSource() {
  // The film is the story alone: the stage camera's picture, or the intro/outro while one
  // plays, drawn at the video's size; the editor's controls and popups are never in it.
  engine::Ref<RecordFullStory> self(this);
  // The callback can outlive this object, so it holds a Ref and looks it up on each call instead
  // of capturing this.
  device::RecorderActivity::Current().setFilmSource([self](engine::Renderer& r, const engine::TexturePtr& film) {
    engine::Camera* cam = engine::Camera::main();
    if (cam) {
      // The camera is lent to the film for one extra render and then given back its own target, or
      // the screen would lose its picture.
      engine::TexturePtr keep = cam->targetTexture;
      cam->targetTexture = film;
      cam->Render();
      cam->targetTexture = keep;
    }
    r.SetRenderTarget(film);
    if (!cam) r.Clear(engine::Color::black());
    if (RecordFullStory* full = self.get())
      if (ImageSequencePlayer* p = full->player()) p->DrawPicture(r, true);
    r.SetRenderTarget(nullptr);
  });
}

engine::Routine RecordFullStory::PlaybackRoutine(bool record, bool nameStory) {
  stage_ = Stage::Intro;
  sceneIndex_ = -1;
  if (auto* p = player()) {
    p->SetCurrent(p->m_top);
    p->Play(true, record ? 0.5f : 0.0f);
    co_await p->m_routine;
  }
  if (auto* p = player()) p->object().SetActive(false);

  auto* rs = RecordSequence::instance();
  int count = rs && rs->currentStory && rs->currentStory->objects ? rs->currentStory->objects->Count() : 0;
  if (auto* ui = UI_Audio::instance()) {
    ui->ForceMusicOn();
    ui->DuckMusic(true);
  }
  for (int i = 0; i < count; ++i) {
    // Everything is looked up again after a wait, since the story or the singleton may have
    // changed while the routine was suspended; count is only the upper limit taken at the start.
    rs = RecordSequence::instance();
    if (!rs || !rs->currentStory || !rs->currentStory->objects || i >= rs->currentStory->objects->Count()) break;
    std::shared_ptr<Sequence> scene = (*rs->currentStory->objects)[i];
    if (!scene) break;
    stage_ = Stage::Scene;
    sceneIndex_ = i;
    if (auto* shake = CameraShake::instance()) shake->SetGreyScale(false);
    if (i > 0) {
      if (screens.doRandomTransition) screens.doRandomTransition();
      engine::Wait afterTransition = engine::WaitForSeconds(0.5);
      co_await afterTransition;
    }
    if (auto* handler = SceneObjectHandler::instance()) handler->ClearGame();
    rs = RecordSequence::instance();
    if (!rs) break;
    rs->LoadSequence(scene, false);
    engine::Wait loaded = engine::WaitWhile([] {
      auto* r = RecordSequence::instance();
      return r && r->loading;
    });
    co_await loaded;
    rs = RecordSequence::instance();
    if (!rs) break;
    rs->PlaybackSequence();
    // PlaybackSequence switches the icon on; it is hidden again to keep it off the stage during a
    // whole-story run.
    if (auto* icon = rs->m_playIcon.get()) icon->SetActive(false);
    // playing drops when the scene's routine reaches its end, and also on a pause, which therefore
    // moves the story on to the next scene.
    engine::Wait played = engine::WaitWhile([] {
      auto* r = RecordSequence::instance();
      return r && r->playing;
    });
    co_await played;
    engine::Wait frameEnd = engine::EndOfFrame();
    co_await frameEnd;
  }
  playing = false;
  if (auto* ui = UI_Audio::instance()) {
    ui->ForceMusicOff();
    ui->DuckMusic(false);
  }

  stage_ = Stage::Outro;
  if (auto* p = player()) {
    p->SetCurrent(p->m_tail);
    p->Play(false, 0.0f);
    co_await p->m_routine;
  }
  if (auto* p = player()) p->object().SetActive(false);
  if (record) {
    if (auto* shake = CameraShake::instance()) shake->SetGreyScale(false);
    // The iOS capture plug-in's completion callback would be registered here; the desktop has none.
    if (videoRecorder) videoRecorder->StopRecording();
  }
  if (nameStory) {
    if (auto* cam = CameraHandler::instance()) cam->Move(0, 0);
    if (screens.completeStory) screens.completeStory();
  } else {
    if (screens.goToMyStories) screens.goToMyStories();
    if (auto* cam = CameraHandler::instance()) cam->Move(0, 0);
    if (record) {
      if (auto* popup = m_downloadFinishedPopup.get()) {
        if (screens.openScreen)
          screens.openScreen(popup);
        else
          popup->SetActive(true);
      }
    }
  }
  rs = RecordSequence::instance();
  if (screens.shareScreenMetadata && rs) screens.shareScreenMetadata(rs->currentStoryMetadata);
  // Cleared last, so filming() holds through the outro and the closing screen callbacks.
  filming_ = false;
  stage_ = Stage::Done;
}

void RecordFullStory::SaveVideo() {
  AndroidPlatformCheck check;
  if (check.GetPlatform(OperatingSystemDescription()) == AndroidPlatformCheck::Platform::pre_4) {
    if (screens.switchToHome) screens.switchToHome();
    return;
  }
  auto* rs = RecordSequence::instance();
  std::string path;
  if (rs && rs->currentStoryMetadata && rs->currentStoryMetadata->videoFilepath)
    path = *rs->currentStoryMetadata->videoFilepath;
  Sharing::CopyVideoToCameraRoll(path);
}

void RecordFullStory::SaveVideoDelegate() { SaveVideo(); }
