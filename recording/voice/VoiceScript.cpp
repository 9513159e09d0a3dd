/*
 * Records from the default microphone into a clip of fixed length and cuts it down when recording
 * ends. While recording, LevelMax reads the same clip for the meter. The recording flag turns a
 * second start, or a finish without a start, into a no-op.
 */
#include "recording/voice/VoiceScript.h"

#include <algorithm>
#include <vector>

#include "engine/audio/Microphone.h"

int VoiceScript::ClipLengthSeconds(float maxSequenceTime, bool lowQuality) {
  // A limit of 25 s in low quality gives 12.5 and so 12 whole seconds.
  const float seconds = lowQuality ? maxSequenceTime / 2.0f : maxSequenceTime;
  return seconds > 0 ? static_cast<int>(seconds) : 0;
}

void VoiceScript::StartRecord(int lengthSeconds) {
  if (recording) return;
  recordedClip = engine::Microphone::Start("", false, lengthSeconds, kFrequency);
  recording = true;
}

void VoiceScript::FinishRecord() {
  if (!recording) return;
  // The position is read before End, while the recording it belongs to is still running.
  const int captured = engine::Microphone::GetPosition("");
  engine::Microphone::End("");
  recording = false;
  if (captured <= 0 || !recordedClip) return;
  auto clip = engine::AudioClip::Create("name", captured, 1, kFrequency);
  if (!clip) return;
  // The smaller count keeps the copy inside the microphone clip.
  const size_t n = std::min(size_t(captured), recordedClip->sampleCount());
  std::copy(recordedClip->data(), recordedClip->data() + n, clip->data());
  recordedClip = clip;
}

float VoiceScript::LevelMax() const {
  const int p = engine::Microphone::GetPosition("");
  // With a window of 128, position 128 gives -1 and so level 0; position 129 is the first that
  // yields a reading, from samples 0 to 127.
  const int start = p - (sampleWindow + 1);
  if (start < 0 || !recordedClip || sampleWindow <= 0) return 0.0f;
  std::vector<float> wave(static_cast<size_t>(sampleWindow));
  recordedClip->GetData(wave, start);
  float peak = 0.0f;
  for (float s : wave) peak = std::max(peak, s * s);
  return peak;
}
