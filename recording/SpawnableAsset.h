#pragma once
// The root component of every placed character, prop and effect: ties its transform
// channels to the per-frame samples of the whole asset (emote, interaction sound) and
// carries its life in the scene (spawn-in, outline, keep-on-screen, despawn).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/physics/Collider.h"
#include "recording/EmoteDisplay.h"
#include "recording/InteractObject.h"
#include "scene/AssetInfo.h"
#include "scene/StageBounds.h"
#include "story/StoryModel.h"

enum class spawnableType : int32_t { good = 0, evil = 1, none = 2 };

class SpawnableAsset : public engine::Component {
 public:
  SpawnableAsset();
  ~SpawnableAsset() override;

  std::shared_ptr<SceneAssetObject> m_data;
  engine::Template m_particles;   // authored: played when spawned and despawned
  engine::Template m_entrySound;  // authored: the object that plays the asset's sounds
  engine::Template m_exitSound;   // authored: the object that plays the despawn sound
  engine::RoutineHandle m_spawnIn;
  int32_t m_id = 0;
  int32_t m_lastPlayedSoundId = -1;
  std::vector<InteractObject*> m_objects;
  std::vector<std::shared_ptr<IncidentalKeyframe>> m_incidentals;
  std::vector<std::shared_ptr<AudioKeyframe>> m_audios;
  std::vector<engine::Ref<engine::SceneObject>> m_outlines;  // authored
  std::shared_ptr<SequenceHolder> data;
  engine::Ref<EmoteDisplay> m_emote;
  engine::Ref<engine::AudioSource> m_source;
  int32_t m_frameIndex = 0;
  bool isColliding = false;
  bool hasCollided = false;
  spawnableType m_spawnableType = spawnableType::none;
  engine::Ref<StageBounds> m_boundaryCanvas;

  static engine::Event<> e_spawn;
  static engine::Event<> e_despawn;

  void Initialise(int32_t id, std::shared_ptr<SceneAssetObject> entry, bool initAnim);
  void Select();
  void Deselect();

  void PrepareToRecord();
  void RecordFrame(float time);
  void Save();
  void PrepareToPlay();
  void PlayFrame(float time);
  float GetEndTime();
  void FinishPlaying();

  void PlayInteractSound();
  void PlayInteractSound(int32_t index);
  void DeSpawnAsset();
  void DeSpawnAssetQuick();
  void SetParents();
  void SetID();
  void MoveBackIntoScreen();

  // Makes a stored holder the live record (scene load); the live emote and sound samples
  // start as copies of its lists so a save without recording keeps them.
  void AssignData(std::shared_ptr<SequenceHolder> holder);
  // The source a load creates from m_entrySound at `position`.
  void CreateSoundSource(engine::Vec3 position);
  bool spawnInRunning() const { return m_spawnIn.running(); }
  // Binned or cleared: its object goes at the end of the frame.
  bool despawned() const { return despawned_; }

  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine SpawnInAnimation();
  void changeCounter(int delta);
  void playTemplateAt(const engine::Template& t, bool asChild);

  engine::EventId playbackSub_ = 0;
  engine::EventId pointerSub_ = 0;
  bool subscribed_ = false;
  bool despawned_ = false;
  std::vector<engine::Ref<engine::Collider>> disabledColliders_;
};
