/*
 * Keeps the music, the shared interface sources and the on/off preference, and turns that
 * preference into a mixer volume. Switching the sound goes through the exposed "Volume" parameter,
 * whereas ducking changes only the music source's own volume.
 */
#include "menu_ui/audio/UI_Audio.h"

#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"

namespace {
// A function-local static is ready whenever it is first used, even from another file's static
// initialiser.
std::function<float()>& DuckedSource() {
  static std::function<float()> f;
  return f;
}
}  // namespace

void UI_Audio::SetDuckedVolumeSource(std::function<float()> source) { DuckedSource() = std::move(source); }

float UI_Audio::DuckedMusicVolume() { return DuckedSource() ? DuckedSource()() : kDefaultDuckedMusicVolume; }

engine::MixerGroup* UI_Audio::InterfaceGroup(engine::Mixer& mixer) {
  engine::MixerGroup* g = mixer.FindGroup(kGroupName);
  if (!g) {
    g = mixer.CreateGroup(kGroupName);
    mixer.ExposeVolume(kVolumeParameter, g);
  }
  return g;
}

engine::AudioSource* UI_Audio::AddAudioSource(const engine::AudioClipPtr& clip) {
  // Sources whose objects are gone are dropped first, so the loop below can use each entry
  // unchecked.
  std::erase_if(m_sources, [](const engine::Ref<engine::AudioSource>& s) { return !s; });
  for (auto& s : m_sources) {
    if (s->clip() == clip) return s.get();
  }
  engine::SceneObject* child =
      engine::Engine::Get().CreateObject("UIAudioAsset " + (clip ? clip->name() : std::string()), &object());
  auto* source = child->AddComponent<engine::AudioSource>();
  source->setOutputAudioMixerGroup(m_mixer);
  source->setClip(clip);
  source->setVolume(0.5f);
  m_sources.emplace_back(source);
  return source;
}

void UI_Audio::ApplyVolume(float db) {
  if (m_mixer) m_mixer->mixer().SetFloat(kVolumeParameter, db);
}

// Only 1 and 0 move the volume; another value is stored and leaves the volume alone.
void UI_Audio::SetAudio(int audio) {
  engine::Prefs::SetInt(kPrefKey, audio);
  if (audio == 1)
    ApplyVolume(kOnDb);
  else if (audio == 0)
    ApplyVolume(kOffDb);
}

void UI_Audio::ToggleAudio() {
  // With no stored preference this reads 0, so the first toggle turns the sound on.
  const int audio = engine::Prefs::GetInt(kPrefKey, 0);
  if (audio == 0) {
    ApplyVolume(kOnDb);
    engine::Prefs::SetInt(kPrefKey, 1);
  } else if (audio == 1) {
    ApplyVolume(kOffDb);
    engine::Prefs::SetInt(kPrefKey, 0);
  }
}

int UI_Audio::GetAudio() const { return engine::Prefs::GetInt(kPrefKey, 0); }

void UI_Audio::StartMusic() {
  if (m_music) m_music->Play();
}

void UI_Audio::StopMusic() {
  if (m_music) m_music->Stop();
}

void UI_Audio::ForceMusicOn() {
  if (!m_music) return;
  // ForceMusicOff deactivates the object, so it must be active again before Play.
  m_music->object().SetActive(true);
  m_music->Play();
}

void UI_Audio::ForceMusicOff() {
  if (m_music) m_music->object().SetActive(false);
}

// Unducking sets full volume, not whatever was there before.
void UI_Audio::DuckMusic(bool toggle) {
  if (m_music) m_music->setVolume(toggle ? DuckedMusicVolume() : 1.0f);
}
