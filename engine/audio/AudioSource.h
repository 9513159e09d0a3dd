#pragma once
// A sound source on a scene object. It plays through its output group (the engine mixer's
// master when none is set). Disabling the component or deactivating its object stops it.
#include <memory>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/core/Object.h"

namespace engine {

class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  const AudioClipPtr& clip() const { return voice_.clip(); }
  void setClip(AudioClipPtr c) { voice_.setClip(std::move(c)); }
  float volume() const { return voice_.volume(); }
  void setVolume(float v);
  float pitch() const { return voice_.pitch(); }
  void setPitch(float p) { voice_.setPitch(p); }
  bool loop() const { return voice_.loop(); }
  void setLoop(bool l) { voice_.setLoop(l); }
  bool mute() const { return voice_.mute(); }
  void setMute(bool m);
  bool playOnAwake() const { return playOnAwake_; }
  void setPlayOnAwake(bool p) { playOnAwake_ = p; }
  MixerGroup* outputAudioMixerGroup() const { return voice_.group(); }
  void setOutputAudioMixerGroup(MixerGroup* g);

  // Play restarts a playing clip; otherwise it plays from `time` (0 after Stop or the end).
  // Refused, with a log line, while the source is disabled or its object inactive.
  void Play();
  void Stop();
  void Pause() { voice_.Pause(); }
  void UnPause() { voice_.UnPause(); }
  // Fire and forget on top of the main clip, at this source's volume times volumeScale.
  void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);
  // The main clip or a one-shot is sounding (a paused clip is not).
  bool isPlaying();

  float time() const { return voice_.time(); }
  void setTime(float seconds) { voice_.setTime(seconds); }
  int timeSamples() const { return voice_.timeSamples(); }
  void setTimeSamples(int s) { voice_.setTimeSamples(s); }

  AudioVoice& voice() { return voice_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void PruneOneShots();
  AudioVoice voice_;
  std::vector<std::unique_ptr<AudioVoice>> oneShots_;
  bool playOnAwake_ = false;
};

}  // namespace engine
