#pragma once
// Talks to the microphone for the voice track: start, finish, the captured clip, the level.
#include "engine/audio/AudioClip.h"

class VoiceScript {
 public:
  static constexpr int kFrequency = 22050;

  // Microphone clip length: maxSequenceTime (half in low quality) truncated to whole seconds.
  static int ClipLengthSeconds(float maxSequenceTime, bool lowQuality);

  // Unless recording: starts the default microphone, not looping, for lengthSeconds.
  void StartRecord(int lengthSeconds);
  // Unless idle: stops the microphone and keeps what was captured as the clip
  // (the whole microphone clip when nothing was captured).
  void FinishRecord();
  const engine::AudioClipPtr& GetClip() const { return recordedClip; }
  bool GetIsRecording() const { return recording; }
  // Peak power of the newest sampleWindow samples; 0 until that many were captured.
  float LevelMax() const;

  engine::AudioClipPtr recordedClip;
  int sampleWindow = 128;
  bool recording = false;
};
