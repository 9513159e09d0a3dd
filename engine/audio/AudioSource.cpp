/*
 * Plays one main voice plus any number of overlapping one-shots, each on a voice of its own. Mute
 * and mixer group changes reach them all, while a volume change goes to the main voice only.
 * Finished one-shots stay in the list until the next PlayOneShot or isPlaying call.
 */
#include "engine/audio/AudioSource.h"

#include "engine/core/Log.h"

namespace engine {

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

void AudioSource::setVolume(float v) { voice_.setVolume(v); }

void AudioSource::setMute(bool m) {
  voice_.setMute(m);
  for (auto& s : oneShots_) s->setMute(m);
}

void AudioSource::setOutputAudioMixerGroup(MixerGroup* g) {
  voice_.setGroup(g);
  for (auto& s : oneShots_) s->setGroup(g);
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warning("Can not play a disabled audio source ('" + name() + "')");
    return;
  }
  voice_.Play();
}

void AudioSource::Stop() {
  voice_.Stop();
  oneShots_.clear();
}

void AudioSource::PlayOneShot(AudioClipPtr clip, float volumeScale) {
  PruneOneShots();
  if (!clip) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("Can not play a disabled audio source ('" + name() + "')");
    return;
  }
  auto v = std::make_unique<AudioVoice>(voice_.group() ? &voice_.group()->mixer() : nullptr);
  v->setGroup(voice_.group());
  v->setClip(std::move(clip));
  // Fixed at the start: source volume 0.5 with scale 0.5 passes 0.25.
  v->setVolume(voice_.volume() * volumeScale);
  v->setPitch(voice_.pitch());
  v->setMute(voice_.mute());
  v->Play();
  oneShots_.push_back(std::move(v));
}

bool AudioSource::isPlaying() {
  // Pruning comes first, since any voice left in the list counts as playing.
  PruneOneShots();
  return voice_.isPlaying() || !oneShots_.empty();
}

void AudioSource::PruneOneShots() {
  std::erase_if(oneShots_, [](const std::unique_ptr<AudioVoice>& v) { return !v->isPlaying(); });
}

void AudioSource::OnEnable() {
  // Runs at every enable, so re-enabling starts the clip again after OnDisable stopped it.
  if (playOnAwake_ && voice_.clip()) voice_.Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
