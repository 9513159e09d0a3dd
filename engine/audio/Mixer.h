#pragma once
// Our own mixer: every playing voice is resampled to 44.1 kHz stereo float, scaled by its
// volume and the gains of its group chain, and summed. Mixing happens on the main thread,
// once per frame, for exactly the frame's share of samples (see Audio.h); the result goes
// to the output device, to taps (the video recorder) and into a short history for pulls.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class Mixer;

// A node of the mixer's group tree. Its gain is its own volume times its parent's.
class MixerGroup {
 public:
  const std::string& name() const { return name_; }
  Mixer& mixer() const { return *mixer_; }
  MixerGroup* parent() const { return parent_; }
  float volumeDb() const { return volumeDb_; }
  void setVolumeDb(float db) { volumeDb_ = db; }
  bool mute() const { return mute_; }
  void setMute(bool m) { mute_ = m; }
  // Linear gain of this group and its ancestors.
  float EffectiveGain() const;

 private:
  friend class Mixer;
  MixerGroup(Mixer* m, std::string name, MixerGroup* parent) : mixer_(m), name_(std::move(name)), parent_(parent) {}
  Mixer* mixer_;
  std::string name_;
  MixerGroup* parent_;
  float volumeDb_ = 0.0f;
  bool mute_ = false;
};

// Decibels to linear gain; -80 dB and below is silence.
float DbToGain(float db);

// One clip playing (or ready to play). AudioSource owns one; tests and tools may use it alone.
// Play() on a playing voice restarts from the start; otherwise it plays from the current
// position (0 after Stop or after the end). Pause keeps the position for UnPause.
class AudioVoice {
 public:
  explicit AudioVoice(Mixer* mixer = nullptr);  // null: the engine's mixer
  ~AudioVoice();
  AudioVoice(const AudioVoice&) = delete;
  AudioVoice& operator=(const AudioVoice&) = delete;

  const AudioClipPtr& clip() const { return clip_; }
  void setClip(AudioClipPtr c);  // stops
  float volume() const { return volume_; }
  void setVolume(float v) { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
  float pitch() const { return pitch_; }
  void setPitch(float p) { pitch_ = p < 0.01f ? 0.01f : (p > 3 ? 3 : p); }
  bool loop() const { return loop_; }
  void setLoop(bool l) { loop_ = l; }
  bool mute() const { return mute_; }
  void setMute(bool m) { mute_ = m; }
  MixerGroup* group() const { return group_; }
  // A group of another mixer moves the voice to that mixer.
  void setGroup(MixerGroup* g);

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return playing_ && paused_; }

  // Position in the clip, in seconds and in clip samples (frames).
  float time() const;
  void setTime(float seconds);
  int timeSamples() const { return static_cast<int>(position_); }
  void setTimeSamples(int s);

  // Adds this voice's next `frames` output frames into out (stereo interleaved, 44.1 kHz).
  void MixInto(float* out, size_t frames, float extraGain);

 private:
  friend class Mixer;
  void Advance(size_t frames);
  Mixer* mixer_;
  AudioClipPtr clip_;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  bool mute_ = false;
  bool playing_ = false;
  bool paused_ = false;
  double position_ = 0.0;  // in clip frames
  MixerGroup* group_ = nullptr;
};

class Mixer {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;

  Mixer();
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The engine's mixer: every voice without an explicit mixer plays here.
  static Mixer& Get();

  MixerGroup* master() { return groups_.front().get(); }
  // A new group under parent (master when null). Names need not be unique; Find returns the first.
  MixerGroup* CreateGroup(const std::string& name, MixerGroup* parent = nullptr);
  MixerGroup* FindGroup(const std::string& name) const;

  // Exposed parameters: a name bound to a group's volume in decibels.
  void ExposeVolume(const std::string& parameter, MixerGroup* group);
  bool SetFloat(const std::string& parameter, float value);
  bool GetFloat(const std::string& parameter, float& value) const;
  bool ClearFloat(const std::string& parameter);  // back to 0 dB

  // Taps see every block of mixed output, in order, as it is produced.
  using Tap = std::function<void(const float* interleaved, size_t frames)>;
  int AddTap(Tap tap);
  void RemoveTap(int id);

  // The last `frames` frames of mixed output (oldest first). Returns how many were copied:
  // fewer when less has been mixed or the history is shorter.
  size_t ReadRecent(float* out, size_t frames) const;
  void SetHistoryFrames(size_t frames);
  size_t historyFrames() const { return historyCap_; }

  // Pure mixing of the next `frames` frames into out (no taps, no history, no clipping).
  void Render(float* out, size_t frames);
  // Mixes the next `frames` frames, limits them to [-1, 1], feeds taps and history.
  // The returned block stays valid until the next call.
  const float* Produce(size_t frames);
  // Output frames produced so far.
  unsigned long long framesProduced() const { return produced_; }

  // Frames owed for `seconds` of clock time, carrying the fraction to the next call.
  size_t FramesForSeconds(double seconds);

  // Tests: drops groups, parameters, taps and history; voices stay registered.
  void Reset();

  const std::vector<AudioVoice*>& voices() const { return voices_; }

 private:
  friend class AudioVoice;
  void Register(AudioVoice* v) { voices_.push_back(v); }
  void Unregister(AudioVoice* v);

  std::vector<std::unique_ptr<MixerGroup>> groups_;
  std::map<std::string, MixerGroup*> exposed_;
  std::vector<AudioVoice*> voices_;
  std::vector<std::pair<int, Tap>> taps_;
  int nextTap_ = 0;
  std::vector<float> block_;
  std::vector<float> history_;  // ring of historyCap_ frames
  size_t historyCap_ = kSampleRate * 2;
  size_t historyWrite_ = 0;
  size_t historyFill_ = 0;
  unsigned long long produced_ = 0;
  double owed_ = 0.0;
};

}  // namespace engine
