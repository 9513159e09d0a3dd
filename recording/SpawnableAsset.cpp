/*
 * Carries one asset on the stage from spawn through recording and playback to despawn. Transforms
 * are recorded by its InteractObject channels, while the asset itself samples emotes and sounds;
 * Save gathers both into data, the holder that is stored with the story, and PlayFrame reads
 * emotes and sounds back from there. Initialise has to run before the emote, the channels or the
 * counters can be used, and either despawn method takes back the count it added. Despawning
 * destroys the object through the engine, and OnDestroy then releases its subscriptions and sound
 * source.
 */
#include "recording/SpawnableAsset.h"

#include "engine/core/Time.h"
#include "engine/render/Drawables.h"
#include "recording/AssetPointer.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "scene/CameraShake.h"
#include "scene/ObjectUtils.h"
#include "startup/config/Config.h"
#include "tutorials/TutorialUIHandler.h"

engine::Event<> SpawnableAsset::e_spawn;
engine::Event<> SpawnableAsset::e_despawn;

SpawnableAsset::SpawnableAsset() : data(std::make_shared<SequenceHolder>()) {}

SpawnableAsset::~SpawnableAsset() = default;

void SpawnableAsset::Initialise(int32_t id, std::shared_ptr<SceneAssetObject> entry, bool initAnim) {
  // Guards against a second Initialise adding the handlers twice, which OnDestroy could not fully
  // undo.
  if (!subscribed_) {
    playbackSub_ = RecordSequence::e_playbackStarted.Add([this] { Deselect(); });
    pointerSub_ = AssetPointer::e_deselected.Add([this] { Deselect(); });
    subscribed_ = true;
  }
  Deselect();
  m_emote = object().GetComponentInChildren<EmoteDisplay>();
  // Must be set before changeCounter below, which reads the asset type from it.
  m_data = std::move(entry);
  if (AssetPointer* p = AssetPointer::current()) p->ClearSelectionImage();
  m_boundaryCanvas = engine::Engine::Get().FindObjectOfType<StageBounds>();
  if (TutorialUIHandler* t = TutorialUIHandler::Instance.get()) {
    t->HideHelperText();
    t->EndTutorial(tutType::intTutAddChar);
  }
  // Channels carry their child-order index from the start, the numbering a save gives
  // them, so a scene loaded before its first re-save matches stored channels correctly.
  SetID();
  m_id = id;
  if (initAnim) {
    m_spawnIn = StartRoutine(SpawnInAnimation());
    playTemplateAt(m_particles, true);
    if (m_entrySound) {
      CreateSoundSource(transform().position());
      if (auto* src = m_source.get()) {
        if (m_data && m_data->m_introAudio) src->setClip(m_data->m_introAudio);
        src->Play();
      }
    }
  }
  changeCounter(+1);
  e_spawn.Raise();
}

void SpawnableAsset::CreateSoundSource(engine::Vec3 position) {
  if (!m_entrySound) return;
  if (engine::SceneObject* old = m_source ? &m_source->object() : nullptr) engine::Engine::Get().Destroy(old);
  engine::SceneObject* o = ObjectUtils::SpawnAsset(m_entrySound, position);
  m_source = o ? o->GetComponentInChildren<engine::AudioSource>(true) : nullptr;
}

void SpawnableAsset::playTemplateAt(const engine::Template& t, bool asChild) {
  if (!t) return;
  engine::SceneObject* o = asChild ? ObjectUtils::SpawnAndParent(t, object()) : ObjectUtils::SpawnAsset(t, object());
  if (!o) return;
  if (auto* ps = o->GetComponentInChildren<engine::ParticleSystem>()) ps->Play();
  if (auto* src = o->GetComponentInChildren<engine::AudioSource>()) src->Play();
}

engine::Routine SpawnableAsset::SpawnInAnimation() {
  if (CameraShake* shake = CameraShake::instance()) shake->DoDefaultCameraShake(1);
  const int length = 10;
  // 10 * 0.25 is 2.5, so i runs 0, 1, 2: three steps at zero size. Ten steps from 0.0 to 0.9
  // follow, about 0.13 s of requested waits in all, and the last line sets the exact full size.
  for (int i = 0; i < length * 0.25; ++i) {
    transform().setLocalScale({0, 0, 0});
    co_await engine::WaitForSeconds(0.01);
  }
  for (int a = 0; a < length; ++a) {
    const float s = a / 10.0f;
    transform().setLocalScale({s, s, s});
    co_await engine::WaitForSeconds(0.01);
  }
  transform().setLocalScale(engine::Vec3::one());
}

void SpawnableAsset::changeCounter(int delta) {
  if (!m_data) return;
  SceneObjectHandler* h = SceneObjectHandler::instance();
  if (!h) return;
  if (int32_t* c = h->CounterFor(m_data->m_type)) *c += delta;
}

void SpawnableAsset::Select() {
  for (auto& o : m_outlines)
    if (engine::SceneObject* s = o.get())
      if (auto* r = s->GetComponent<engine::Drawable>()) r->setEnabled(true);
}

void SpawnableAsset::Deselect() {
  for (auto& o : m_outlines)
    if (engine::SceneObject* s = o.get())
      if (auto* r = s->GetComponent<engine::Drawable>()) r->setEnabled(false);
}

void SpawnableAsset::PrepareToRecord() {
  m_incidentals.clear();
  m_audios.clear();
  // A sound tapped before the take must not land in its first frame.
  m_lastPlayedSoundId = -1;
  for (InteractObject* c : m_objects) c->PrepareToRecord();
}

// Adds one emote and one sound keyframe on every call, so equal indexes in the two lists mean the
// same moment; PlayFrame depends on this. If sound 2 was played since the last sample, this frame
// stores 2 and the next stores -1, meaning no sound.
void SpawnableAsset::RecordFrame(float time) {
  for (InteractObject* c : m_objects) c->RecordFrame(time);
  auto inc = std::make_shared<IncidentalKeyframe>();
  inc->time = time;
  inc->emoteId = m_emote ? m_emote->CurrentEmote() : 0;
  m_incidentals.push_back(std::move(inc));
  auto au = std::make_shared<AudioKeyframe>();
  au->time = time;
  au->audioId = m_lastPlayedSoundId;
  m_audios.push_back(std::move(au));
  m_lastPlayedSoundId = -1;
}

void SpawnableAsset::Save() {
  if (!data) data = std::make_shared<SequenceHolder>();
  data->name = MakeText(object().name());
  data->prefabID = m_id;
  if (!data->objects) data->objects = MakeList<SequenceObject>();
  if (!data->incidentals) data->incidentals = MakeList<IncidentalKeyframe>();
  if (!data->audios) data->audios = MakeList<AudioKeyframe>();
  // Nothing is lost by clearing: AssignData copied the stored keyframes into m_incidentals and
  // m_audios, so a loaded scene saved without a new take writes the same ones back.
  data->objects->Clear();
  data->incidentals->Clear();
  data->audios->Clear();
  if (m_emote) data->emoteID = m_emote->CurrentEmote();
  for (InteractObject* c : m_objects) data->objects->Add(c->Save());
  for (auto& k : m_incidentals) data->incidentals->Add(k);
  for (auto& k : m_audios) data->audios->Add(k);
  SetID();
}

void SpawnableAsset::AssignData(std::shared_ptr<SequenceHolder> holder) {
  // The holder is shared with the story, not copied, so Save later writes into that same object.
  data = holder ? std::move(holder) : std::make_shared<SequenceHolder>();
  m_incidentals.clear();
  m_audios.clear();
  if (data->incidentals) m_incidentals.assign(data->incidentals->begin(), data->incidentals->end());
  if (data->audios) m_audios.assign(data->audios->begin(), data->audios->end());
}

void SpawnableAsset::PrepareToPlay() {
  m_frameIndex = 0;
  if (m_emote && data) m_emote->ShowEmote(data->emoteID);
  for (InteractObject* c : m_objects) c->PrepareToPlay();
  disabledColliders_.clear();
  for (auto* col : object().GetComponentsInChildren<engine::CircleCollider>(true)) {
    // Only colliders that were on are remembered, so FinishPlaying does not enable one that was
    // already off.
    if (col->enabled()) {
      col->setEnabled(false);
      disabledColliders_.emplace_back(col);
    }
  }
}

void SpawnableAsset::PlayFrame(float time) {
  if (data && data->incidentals) {
    const int n = data->incidentals->Count();
    const int sounds = data->audios ? data->audios->Count() : 0;
    // Catches up on every keyframe that is due, so a slow frame skips no sound. With keyframes at
    // 0.02, 0.04 and 0.06, a call at 0.05 handles the first two and leaves m_frameIndex at 2. The
    // index only moves forward until PrepareToPlay resets it.
    while (m_frameIndex < n) {
      const auto& inc = (*data->incidentals)[static_cast<size_t>(m_frameIndex)];
      if (inc && !(time >= inc->time)) break;
      if (inc && m_emote) m_emote->ShowEmote(inc->emoteId);
      // A shorter or absent sound list leaves the later emotes without sound but still shown.
      if (m_frameIndex < sounds) {
        const auto& au = (*data->audios)[static_cast<size_t>(m_frameIndex)];
        if (au && au->audioId >= 0) PlayInteractSound(au->audioId);
      }
      ++m_frameIndex;
    }
  }
  for (InteractObject* c : m_objects) c->PlayFrame(time);
}

// No channels means 0, which RecordSequence takes as a scene already over when this asset is
// first.
float SpawnableAsset::GetEndTime() { return m_objects.empty() ? 0.0f : m_objects.front()->GetEndTime(); }

void SpawnableAsset::FinishPlaying() {
  for (auto& r : disabledColliders_)
    if (auto* c = r.get()) c->setEnabled(true);
  disabledColliders_.clear();
}

void SpawnableAsset::PlayInteractSound() {
  if (!m_data || m_data->m_interactAudio.empty()) return;
  const int idx = ObjectUtils::RandomInt(0, static_cast<int>(m_data->m_interactAudio.size()));
  if (auto* src = m_source.get()) {
    src->setClip(m_data->m_interactAudio[static_cast<size_t>(idx)]);
    src->Play();
  }
  m_lastPlayedSoundId = idx;
}

// Plays a stored sound and leaves m_lastPlayedSoundId alone, unlike the random overload.
void SpawnableAsset::PlayInteractSound(int32_t index) {
  if (!m_data || m_data->m_interactAudio.empty()) return;
  // A stored index may come from a damaged file.
  if (index < 0 || index >= static_cast<int32_t>(m_data->m_interactAudio.size())) return;
  if (auto* src = m_source.get()) {
    src->setClip(m_data->m_interactAudio[static_cast<size_t>(index)]);
    src->Play();
  }
}

// An asset despawns once: its object lives until the end of the frame, and a second
// despawn in that time (a delete followed by a scene clear) must not count it twice.
void SpawnableAsset::DeSpawnAsset() {
  if (despawned_) return;
  despawned_ = true;
  changeCounter(-1);
  playTemplateAt(m_particles, true);
  playTemplateAt(m_exitSound, false);
  e_despawn.Raise();
  engine::Engine::Get().Destroy(&object());
}

// Used for clearing the stage: the same bookkeeping as DeSpawnAsset, without particles or exit
// sound.
void SpawnableAsset::DeSpawnAssetQuick() {
  if (despawned_) return;
  despawned_ = true;
  changeCounter(-1);
  e_despawn.Raise();
  engine::Engine::Get().Destroy(&object());
}

void SpawnableAsset::SetParents() {
  m_objects = object().GetComponentsInChildren<InteractObject>(false);
  for (size_t i = 0; i < m_objects.size(); ++i) {
    InteractObject* c = m_objects[i];
    if (!c->m_parent) c->m_parent = &object();
    // An existing sequence object is kept; only a channel without one gets an empty one, so
    // renumbering after a recording loses no frames.
    if (!c->m_sequenceObject) c->m_sequenceObject = std::make_shared<SequenceObject>();
    c->m_sequenceObject->objectId = static_cast<int32_t>(i);
  }
}

void SpawnableAsset::SetID() {
  SetParents();
  for (size_t i = 0; i < m_objects.size(); ++i) m_objects[i]->m_id = static_cast<int32_t>(i);
}

void SpawnableAsset::MoveBackIntoScreen() {
  StageBounds* b = m_boundaryCanvas.get();
  if (!b) return;
  engine::Vec3 bl, tr;
  if (!b->WorldCorners(bl, tr)) return;
  const Config* cfg = Config::instance();
  // Moves the asset back gradually: at the default speed 5 and 0.02 s a frame the step is 0.1, so
  // an asset 0.5 outside needs about five frames.
  const float step = (cfg ? cfg->m_returnSpeed : 5.0f) * engine::Time::deltaTime();
  engine::Transform& t = transform();
  if (t.position().x < bl.x) t.Translate({step, 0, 0}, engine::Space::World);
  if (t.position().x > tr.x) t.Translate({-step, 0, 0}, engine::Space::World);
  if (t.position().y < bl.y) t.Translate({0, step, 0}, engine::Space::World);
  if (t.position().y > tr.y) t.Translate({0, -step, 0}, engine::Space::World);
}

void SpawnableAsset::Update() {
  isColliding = false;
  MoveBackIntoScreen();
  // Distance from the world origin: (120, 160, 0) is exactly 200 and stays. Beyond that the asset
  // is destroyed only if the handler still lists it.
  if (transform().position().magnitude() > 200.0f) {
    SceneObjectHandler* h = SceneObjectHandler::instance();
    if (h) {
      for (SpawnableAsset* a : h->SpawnedAssets()) {
        if (a == this) {
          engine::Engine::Get().Destroy(&object());
          break;
        }
      }
    }
  }
}

void SpawnableAsset::OnDestroy() {
  // The source sits on an object of its own, so it would stay behind if not destroyed here.
  if (engine::AudioSource* s = m_source.get()) engine::Engine::Get().Destroy(&s->object());
  // The handlers capture this, and an event raised later would call into a destroyed asset.
  if (subscribed_) {
    RecordSequence::e_playbackStarted.Remove(playbackSub_);
    AssetPointer::e_deselected.Remove(pointerSub_);
    subscribed_ = false;
  }
}
