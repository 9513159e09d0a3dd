#pragma once
// The app's sound control: background music, the shared interface sound sources, and the
// sound on/off state kept in the "Audio" preference and applied to the mixer's "Volume".
#include <functional>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Singleton.h"

class UI_Audio : public engine::Singleton<UI_Audio> {
 public:
  static constexpr const char* kPrefKey = "Audio";
  static constexpr const char* kVolumeParameter = "Volume";
  static constexpr float kOnDb = 0.0f;
  static constexpr float kOffDb = -100.0f;
  static constexpr float kDefaultDuckedMusicVolume = 0.4f;
  static constexpr const char* kGroupName = "Interface";

  std::vector<engine::Ref<engine::AudioSource>> m_sources;
  engine::MixerGroup* m_mixer = nullptr;
  engine::Ref<engine::AudioSource> m_music;

  // The sound source for `clip`, shared by everyone asking for the same clip.
  engine::AudioSource* AddAudioSource(const engine::AudioClipPtr& clip);

  void ToggleAudio();
  int GetAudio() const;
  void SetAudio(int audio);

  void StartMusic();
  void StopMusic();
  void ForceMusicOn();
  void ForceMusicOff();
  void DuckMusic(bool toggle);

  // The group for all interface sound and music in the scene's mixer, with its volume
  // exposed as "Volume"; made on first use.
  static engine::MixerGroup* InterfaceGroup(engine::Mixer& mixer = engine::Mixer::Get());

  // Where the ducked music volume comes from (the configuration component once it is
  // there); without one the default is used.
  static void SetDuckedVolumeSource(std::function<float()> source);
  static float DuckedMusicVolume();

 private:
  void ApplyVolume(float db);
};
