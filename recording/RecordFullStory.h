#pragma once
// Plays a whole story, intro to outro with every scene in between, and optionally films it.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Singleton.h"
#include "story/StoryModel.h"

class VideoRecording;
class ImageSequencePlayer;

class RecordFullStory : public engine::Singleton<RecordFullStory> {
 public:
  enum class PostRecordDestination { stories = 0, name = 1 };

  bool playing = false;
  engine::RoutineHandle fullPlaybackRoutine;
  engine::RoutineHandle waitRoutine;
  std::shared_ptr<Sequence> initialSequence;
  std::unique_ptr<VideoRecording> videoRecorder;
  engine::Ref<engine::SceneObject> storageErrorPopup;
  engine::Ref<engine::SceneObject> m_downloadFinishedPopup;

  // The intro/outro player (the editor screen's); found in the scene when not set.
  engine::Ref<ImageSequencePlayer> sequencePlayer;

  // What the screens around the playback do. The editor and menu screens install these;
  // the defaults drive the image-sequence player directly and log the rest.
  struct Screens {
    std::function<void()> doRandomTransition;
    std::function<void()> completeStory;
    std::function<void()> goToMyStories;
    std::function<void()> switchToHome;                    // the editor's home panel
    std::function<void(engine::SceneObject*)> openScreen;  // default: activates the popup object
    std::function<void(std::shared_ptr<StoryMetadata>)> shareScreenMetadata;
    std::function<void(const std::string& action)> analyticsAction;
    std::function<long long()> freeMegabytes;  // default: the disk-space service
  };
  Screens screens;

  RecordFullStory();
  ~RecordFullStory() override;

  void PlayBackEntireStory(bool record, bool nameStory, PostRecordDestination goesToStories);
  void StopPlaying();
  void SaveVideo();
  void SaveVideoDelegate();

  // Milestones of the last playback, in order (tests, the export tool's progress).
  enum class Stage { Idle, Intro, Scene, Outro, Done };
  Stage stage() const { return stage_; }
  int sceneIndex() const { return sceneIndex_; }
  bool busy() const { return fullPlaybackRoutine.running(); }

  // A filmed playback under way, how far it is (0..1) and the seconds it still needs.
  bool filming() const { return filming_ && busy(); }
  double FilmProgress() const;
  double FilmSecondsLeft() const;
  // Ends a filmed playback at once: no video is kept, nothing is stored in the story, no
  // popup opens; the story list comes back.
  void CancelFilming();

 private:
  engine::Routine PlaybackRoutine(bool record, bool nameStory);
  ImageSequencePlayer* player();
  void InstallFilmSource();
  double EstimateSeconds() const;
  Stage stage_ = Stage::Idle;
  bool filming_ = false;
  double filmStart_ = 0, filmLength_ = 1;
  int sceneIndex_ = -1;
};
