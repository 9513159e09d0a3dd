// WAV decoder under hostile input: no crash, and a clip it returns has a sane shape whose
// sample count the input bytes can account for and only finite samples (the mixer blends
// neighbours, so one infinite sample turns the whole mix into NaN).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/audio/AudioDecode.h"
#include "engine/core/Log.h"

namespace {
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::AudioClipPtr clip = engine::DecodeWav("fuzz", data, size);
  if (!clip) return 0;
  if (clip->channels() < 1 || clip->channels() > engine::AudioClip::kMaxChannels) Fail("channel count");
  if (clip->frequency() < int(engine::kMinWavRate) || clip->frequency() > int(engine::kMaxWavRate)) Fail("sample rate");
  if (clip->frames() * size_t(clip->channels()) != clip->sampleCount()) Fail("frames x channels != samples");
  if (clip->sampleCount() > engine::AudioClip::kMaxSamples) Fail("more than kMaxSamples");
  // Every sample takes at least one byte besides the RIFF header, the format chunk and the data chunk header.
  if (size < 44 || clip->sampleCount() > size - 44) Fail("more samples than the input can hold");
  const float* s = clip->data();
  for (size_t i = 0; i < clip->sampleCount(); ++i) {
    if (!std::isfinite(s[i])) Fail("sample not finite");
  }
  return 0;
}
