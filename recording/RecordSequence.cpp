/*
 * Holds the story under edit and moves it between its file, the live stage and the recorded takes.
 * Loading spawns a scene's assets through SceneObjectHandler and lists them in assetObjects;
 * recording and playback then walk that list once per rendered frame in their own coroutines.
 * StopRecord saves before it plays, because playback reads the keyframes that saving writes into
 * each asset's data. The recording, playing and loading flags are shared state: other code waits
 * on them, and PlaybackSequence refuses to start while recording is set.
 */
#include "recording/RecordSequence.h"

#include "analytics/Analytics.h"

#include "scene/BackgroundManager.h"

#include <algorithm>

#include "diagnostics/Debug.h"
#include "engine/core/SortingGroup.h"
#include "engine/core/Time.h"
#include "recording/AssetPointer.h"
#include "recording/InteractObject.h"
#include "recording/SceneObjectHandler.h"
#include "recording/voice/SequenceAudio.h"
#include "scene/ObjectUtils.h"
#include "startup/config/Config.h"
#include "startup/config/StartupQuality.h"
#include "story/StoryDataManager.h"

engine::Event<> RecordSequence::e_playbackStarted;
engine::Event<> RecordSequence::e_playbackFinished;

RecordSequence::RecordSequence() = default;
RecordSequence::~RecordSequence() = default;

void RecordSequence::Start() {
  audioHandler = GetComponent<SequenceAudio>();
  if (SequenceAudio* a = audioHandler.get()) a->SetHost(this);
}

std::string RecordSequence::CurrentStoryFileName() const {
  if (!currentStoryFilepath || currentStoryFilepath->empty() || !dataManager) return {};
  return dataManager->GetFilenameForPath(*currentStoryFilepath);
}

float RecordSequence::MaxSequenceTime() const {
  const Config* c = Config::instance();
  return c ? c->m_maxSequenceTime : 0.0f;
}

bool RecordSequence::LowQuality() const { return StartupQuality::m_lowQuality; }

void RecordSequence::ensureDataManager() {
  if (!dataManager) dataManager = std::make_unique<StoryDataManager>();
}

// Returns a fresh vector, so an asset's call may change assetObjects without upsetting the
// caller's loop. References to destroyed assets are left out; the raw pointers should not be kept
// across a co_await.
std::vector<SpawnableAsset*> RecordSequence::Assets() const {
  std::vector<SpawnableAsset*> out;
  out.reserve(assetObjects.size());
  for (const auto& r : assetObjects)
    if (SpawnableAsset* a = r.get()) out.push_back(a);
  return out;
}

void RecordSequence::CreateNewStory() {
  ensureDataManager();
  currentStory = std::make_shared<Story>();
  currentStoryMetadata = std::make_shared<StoryMetadata>();
  currentSequence = (*currentStory->objects)[0];
  // When no free path is found this stays empty, and SaveStory searches again.
  currentStoryFilepath = dataManager->FindFirstUnusedStoryFilepath();
}

void RecordSequence::BeginStoryLoad(const std::string& filepath, bool introAnim) {
  ensureDataManager();
  currentStory = dataManager->LoadStory(filepath);
  currentStoryMetadata = dataManager->LoadStoryMetadataForStorypath(filepath);
  if (!currentStory) return;
  currentStoryFilepath = filepath;
  // Sorting comes before the pick, as it can change which scene is first. Unlike LoadSequence,
  // this path does not clear the stage.
  currentStory->SortScenes();
  currentSequence = currentStory->objects && !currentStory->objects->empty() ? (*currentStory->objects)[0] : nullptr;
  if (currentSequence) loadSequenceBody(currentSequence, introAnim);
}

void RecordSequence::LoadSequence(std::shared_ptr<Sequence> seq, bool animates) {
  if (SceneObjectHandler* h = SceneObjectHandler::instance()) h->ClearGame();
  // With no scene the stage is still cleared, and loading is set to false so that nobody waits on
  // it.
  if (!seq) {
    loading = false;
    return;
  }
  loadSequenceBody(seq, animates);
}

// Loads in one go, without suspending. The order per asset matters: AssignData hands over the
// stored holder, Initialise finds the emote display and numbers the channels, and only then can
// the emote be shown and the stored frames be matched to channels.
void RecordSequence::loadSequenceBody(const std::shared_ptr<Sequence>& seq, bool animates) {
  currentSequence = seq;
  loading = true;
  if (BackgroundManager* bg = BackgroundManager::instance()) bg->SetBackground(seq->backgroundId, animates);
  if (SequenceAudio* a = audioHandler.get()) a->LoadAudioForSequence(*seq);
  assetObjects.clear();
  SceneObjectHandler* handler = SceneObjectHandler::instance();
  if (seq->objects && handler) {
    for (const auto& holder : *seq->objects) {
      if (!holder) continue;
      engine::SceneObject* obj = handler->SpawnAssetByID(holder->prefabID);
      auto entry = handler->GetAssetByID(holder->prefabID);
      SpawnableAsset* asset = obj ? obj->GetComponent<SpawnableAsset>() : nullptr;
      if (!asset || !entry) {
        // An asset the catalogue no longer holds is left out; the rest of the scene loads.
        Debug::Log("scene load skips an asset with unknown id " + std::to_string(holder->prefabID));
        if (obj) engine::Engine::Get().Destroy(obj);
        continue;
      }
      // Initialise makes a sound source only when it animates, so one is made here for scenes
      // loaded without animation, whose interact sounds need it too.
      asset->CreateSoundSource(transform().position());
      obj->transform().setPosition(
          {ObjectUtils::RandomRange(-0.2f, 0.2f), 0, 10 + ObjectUtils::RandomRange(-0.2f, 0.2f)});
      asset->AssignData(holder);
      asset->Initialise(holder->prefabID, entry, animates);
      handler->AddAsset(asset);
      assetObjects.emplace_back(asset);
      if (asset->m_emote) asset->m_emote->ShowEmote(holder->emoteID);
      for (InteractObject* channel : asset->m_objects) {
        if (!holder->objects) break;
        for (const auto& stored : *holder->objects) {
          // Matched by id rather than by position in the stored list: objectId 1 goes to the
          // second channel in child order. With duplicate ids the last one wins.
          if (!stored || stored->objectId != channel->m_id) continue;
          auto fresh = std::make_shared<SequenceObject>();
          fresh->frames = MakeList<TransformKeyframe>();
          if (stored->frames) fresh->frames->AddRange(stored->frames->Items());
          channel->m_sequenceObject = fresh;
        }
      }
    }
  }
  loading = false;
}

std::shared_ptr<Sequence> RecordSequence::AddNewStorySequence() {
  if (!currentStory) return nullptr;
  if (!currentStory->objects) currentStory->objects = MakeList<Sequence>();
  // The index is the count before adding, so a third scene gets 2. The new scene does not become
  // the current one.
  auto seq = std::make_shared<Sequence>(currentStory->objects->Count());
  currentStory->objects->Add(seq);
  Analytics::TrackAction("new_scene_added");
  return seq;
}

void RecordSequence::PopulateAssetList() {
  // Rebuilt from the live stage, since assets placed after a load are not in the list yet.
  assetObjects.clear();
  for (SpawnableAsset* a : engine::Engine::Get().FindObjectsOfType<SpawnableAsset>()) assetObjects.emplace_back(a);
}

void RecordSequence::PrepareAssetsForRecording() {
  for (SpawnableAsset* a : Assets()) a->PrepareToRecord();
}

void* RecordSequence::GetAudioForCapture() const {
  const SequenceAudio* a = audioHandler.get();
  return a ? a->GetAudioForCapture() : nullptr;
}

void RecordSequence::Record() {
  if (recording) {
    StopRecord();
    return;
  }
  PopulateAssetList();
  PrepareAssetsForRecording();
  recording = true;
  if (HasMicrophonePermission())
    if (SequenceAudio* a = audioHandler.get()) a->StartRecordingAudio();
  sequenceLength = 0;
  recordRoutine = StartRoutine(RecordingRoutine());
}

engine::Routine RecordSequence::RecordingRoutine() {
  int sampledFrame = -1;
  while (recording) {
    // One sample per rendered frame: a step that resumes in the frame it already
    // sampled (started before that frame's end) waits for the next frame's end.
    if (engine::Time::frameCount() != sampledFrame) {
      sampledFrame = engine::Time::frameCount();
      // Time advances before the sample, so at 0.02 s a frame the keyframes lie at 0.02, 0.04,
      // 0.06 and none at 0.
      sequenceLength += engine::Time::deltaTime();
      for (SpawnableAsset* a : Assets()) a->RecordFrame(sequenceLength);
    }
    co_await engine::EndOfFrame();
  }
}

void RecordSequence::StopRecord() {
  if (!recording) return;
  // Cleared first: it ends RecordingRoutine at its next check, and PlaybackSequence below would
  // return early if it were still set. The voice is finished before SaveStory, which prepares the
  // audio for the scene.
  recording = false;
  if (HasMicrophonePermission())
    if (SequenceAudio* a = audioHandler.get()) a->FinishRecordingAudio();
  SaveStory();
  PlaybackSequence();
}

void RecordSequence::PlaybackSequence() {
  if (engine::SceneObject* icon = m_playIcon.get()) icon->SetActive(true);
  if (recording) return;
  // A running playback is dropped without its finished event, and the new one starts from time 0.
  if (playing || playRoutine.running()) {
    StopRoutine(playRoutine);
    playRoutine.reset();
    playing = false;
  }
  for (SpawnableAsset* a : Assets()) a->PrepareToPlay();
  playing = true;
  currentPlaybackTime = 0;
  playRoutine = StartRoutine(PlaybackRoutine(true));
  if (SequenceAudio* a = audioHandler.get()) a->Play();
}

engine::Routine RecordSequence::PlaybackRoutine(bool) {
  e_playbackStarted.Raise();
  if (hideEditorUI) hideEditorUI();
  co_await engine::WaitForSeconds(0.5);
  if (!assetObjects.empty()) {
    int playedFrame = -1;
    while (true) {
      // A scene load during playback replaces the list; an emptied list ends it.
      SpawnableAsset* first = assetObjects.empty() ? nullptr : assetObjects.front().get();
      // The first asset's end time stands for the whole scene, which fits because a take samples
      // every listed asset on the same frames. An asset without channels reports 0, so the loop
      // ends at once when it comes first.
      if (!first || !(currentPlaybackTime < first->GetEndTime())) break;
      // Without this guard a second resume in one frame would add deltaTime twice and run ahead of
      // the recording.
      if (engine::Time::frameCount() != playedFrame) {
        playedFrame = engine::Time::frameCount();
        if (AssetPointer* p = AssetPointer::current(); p && p->m_hasEmoteUI()) p->CancelEmoteUI();
        currentPlaybackTime += engine::Time::deltaTime();
        for (SpawnableAsset* a : Assets()) a->PlayFrame(currentPlaybackTime);
      }
      co_await engine::EndOfFrame();
    }
  }
  e_playbackFinished.Raise();
  for (SpawnableAsset* a : Assets()) a->FinishPlaying();
  playing = false;
  playRoutine.reset();
}

// Keeps currentPlaybackTime and the assets' frame positions, so ResumeSequence carries on from
// there, after the start event and the half-second wait have run again.
void RecordSequence::PauseSequence() {
  if (!playing) return;
  if (SequenceAudio* a = audioHandler.get()) a->Pause();
  StopRoutine(playRoutine);
  playRoutine.reset();
  playing = false;
}

void RecordSequence::ResumeSequence() {
  if (playing) return;
  playing = true;
  playRoutine = StartRoutine(PlaybackRoutine(false));
  if (SequenceAudio* a = audioHandler.get()) a->Resume();
}

// The value is passed on as a time to compare with keyframe times, in spite of its name.
void RecordSequence::PlaySequenceFrame(float frame) {
  for (SpawnableAsset* a : Assets()) a->PlayFrame(frame);
}

void RecordSequence::SaveStory() {
  if (!currentStory) return;
  if (currentStory->objects) {
    // Copy: preparing a scene never changes the scene list, but keep the walk stable.
    const auto scenes = currentStory->objects->Items();
    for (const auto& scene : scenes) {
      PrepareSequenceForSave(scene);
      if (scene && scene->sequenceIndex == 0) {
        if (!currentStoryMetadata) currentStoryMetadata = std::make_shared<StoryMetadata>();
        currentStoryMetadata->previewBackgroundId = scene->backgroundId;
      }
    }
  }
  ensureDataManager();
  if (!currentStoryFilepath || currentStoryFilepath->empty()) {
    auto path = dataManager->FindFirstUnusedStoryFilepath();
    if (!path) return;
    currentStoryFilepath = *path;
  }
  if (!currentStoryMetadata) currentStoryMetadata = std::make_shared<StoryMetadata>();
  const bool written =
      dataManager->SaveStoryForFilepath(currentStory, currentStoryMetadata, *currentStoryFilepath).has_value();
  const SequenceAudio* a = audioHandler.get();
  saveFailed_ = !written || (a && a->VoiceUnsaved());
}

void RecordSequence::PrepareSequenceForSave(std::shared_ptr<Sequence> seq) {
  if (!seq) return;  // a throw-away scene that the next step would skip anyway
  // Compared by pointer: the live assets belong to the current scene, and any other scene would be
  // overwritten with the wrong ones.
  if (seq != currentSequence) return;
  if (BackgroundManager* bg = BackgroundManager::instance()) seq->backgroundId = bg->m_backgroundId;
  seq->sequenceLength = sequenceLength;
  seq->objects = MakeList<SequenceHolder>();
  if (SequenceAudio* a = audioHandler.get()) a->PrepareAudioForSequenceSave(*seq);
  // Kept bottom to top: a loaded scene spawns them in this order and draws them stacked as
  // they were recorded.
  std::vector<SpawnableAsset*> stack = Assets();
  auto stackOf = [](SpawnableAsset* a) {
    const engine::SortingGroup* g = engine::SortingGroup::Of(a->object());
    return g ? g->stackOrder() : 0;
  };
  // Stable, so equal orders keep their list order: A 3, B 0, C 0 becomes B, C, A.
  std::stable_sort(stack.begin(), stack.end(),
                   [&](SpawnableAsset* a, SpawnableAsset* b) { return stackOf(a) < stackOf(b); });
  for (SpawnableAsset* a : stack) {
    // Save may create data when it is missing, so it has to run before data is added.
    a->Save();
    seq->objects->Add(a->data);
  }
}

// Writes the story as it stands in memory; unlike in SaveStory, live stage changes are not
// gathered first.
void RecordSequence::SaveStoryName(const std::string& n) {
  if (!currentStory || !currentStoryFilepath) return;
  if (!currentStoryMetadata) currentStoryMetadata = std::make_shared<StoryMetadata>();
  currentStoryMetadata->name = MakeText(n);
  ensureDataManager();
  dataManager->SaveStoryForFilepath(currentStory, currentStoryMetadata, *currentStoryFilepath);
}

bool RecordSequence::CheckForExistingStory() const {
  if (!currentStory || !currentStory->objects) return false;
  // The first scene that has assets decides. Its first asset's first channel needs at least two
  // frames: one frame gives false, two give true, and later scenes are not looked at.
  for (const auto& scene : *currentStory->objects) {
    if (!scene || !scene->objects || scene->objects->empty()) continue;
    const auto& holder = (*scene->objects)[0];
    if (!holder || !holder->objects || holder->objects->empty()) return false;
    const auto& channel = (*holder->objects)[0];
    return channel && channel->frames && channel->frames->Count() > 1;
  }
  return false;
}
