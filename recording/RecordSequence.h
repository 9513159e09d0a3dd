#pragma once
// Owns the story being edited: creates, loads and saves it through the story slots, loads
// one scene at a time into the live scene, records every asset once per rendered frame
// and plays a scene back.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Singleton.h"
#include "recording/SpawnableAsset.h"
#include "recording/voice/SequenceAudioHost.h"
#include "story/StoryModel.h"

class SequenceAudio;
class StoryDataManager;

class RecordSequence : public engine::Singleton<RecordSequence>, public SequenceAudioHost {
 public:
  RecordSequence();
  ~RecordSequence() override;

  std::vector<engine::Ref<SpawnableAsset>> assetObjects;
  std::shared_ptr<StoryMetadata> currentStoryMetadata;
  std::shared_ptr<Story> currentStory;
  std::shared_ptr<Sequence> currentSequence;
  engine::RoutineHandle recordRoutine;
  engine::RoutineHandle playRoutine;
  engine::RoutineHandle loadRoutine;
  bool recording = false;
  bool playing = false;
  bool loading = false;
  float sequenceLength = 0;
  float fps = 30;
  float currentPlaybackTime = 0;
  engine::Ref<SequenceAudio> audioHandler;
  std::unique_ptr<StoryDataManager> dataManager;
  std::optional<std::string> currentStoryFilepath;
  engine::Ref<engine::SceneObject> m_playIcon;
  // The editor screen's HideAllUI: a scene playing back shows the stage alone.
  std::function<void()> hideEditorUI;

  static engine::Event<> e_playbackStarted;
  static engine::Event<> e_playbackFinished;

  void CreateNewStory();
  void BeginStoryLoad(const std::string& filepath, bool introAnim);
  void LoadSequence(std::shared_ptr<Sequence> seq, bool animates);
  std::shared_ptr<Sequence> AddNewStorySequence();
  void Record();
  void StopRecord();
  void PlaybackSequence();
  void PauseSequence();
  void ResumeSequence();
  void PlaySequenceFrame(float frame);
  void SaveStory();
  // The last SaveStory could not write the story or the current scene's voice (a full disk).
  bool saveFailed() const { return saveFailed_; }
  void PrepareSequenceForSave(std::shared_ptr<Sequence> seq);
  void SaveStoryName(const std::string& n);
  bool IsCurrent(const std::shared_ptr<Sequence>& seq) const { return seq && seq == currentSequence; }
  bool CheckForExistingStory() const;
  void PopulateAssetList();
  void PrepareAssetsForRecording();
  // The voice track's audio for the iOS capture plug-in (absent on the desktop).
  void* GetAudioForCapture() const;

  // The live assets of assetObjects that still exist, in order.
  std::vector<SpawnableAsset*> Assets() const;

  void Start() override;

  // What the voice track asks of its recorder.
  std::string CurrentStoryFileName() const override;
  float MaxSequenceTime() const override;
  bool LowQuality() const override;

 private:
  bool saveFailed_ = false;
  void ensureDataManager();
  void loadSequenceBody(const std::shared_ptr<Sequence>& seq, bool animates);
  engine::Routine RecordingRoutine();
  engine::Routine PlaybackRoutine(bool prepare);
};
