// A WAV file as the microphone stand-in or a voice track, the whole way: opened from a file,
// decoded, folded to mono, resampled to the recording rate and fed into the recording clip
// in step with the clock; and played as a scene's voice through a mixer at its own rate.
// No crash, no unbounded buffer (the run's memory limit catches one), the recording holds
// only finite samples within full scale and never overruns its clip, and the mix stays
// finite. The first input byte picks the recording rate, so resampling goes both ways.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/audio/AudioDecode.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"

namespace {
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

constexpr int kRates[] = {8000, 11025, 16000, 22050, 44100, 48000, 96000, 192000};
int g_fd = -1;
std::string g_path;
engine::Mixer* g_mixer = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetQuiet(true);
  // One in-memory file, rewritten for every input: the decoder reads it by path as it reads
  // a voice file in the data directory.
  g_fd = memfd_create("mic_fuzz.wav", MFD_CLOEXEC);
  if (g_fd < 0) Fail("memfd_create");
  g_path = "/proc/self/fd/" + std::to_string(g_fd);
  g_mixer = new engine::Mixer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int rate = kRates[data[0] % std::size(kRates)];
  if (ftruncate(g_fd, 0) != 0 || pwrite(g_fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1))
    Fail("cannot write the input file");

  engine::Microphone::Reset();
  const bool used = engine::Microphone::SetFileSource(g_path);
  if (used) {
    engine::AudioClipPtr decoded = engine::LoadWavFile(g_path);
    if (!decoded) Fail("file source taken but the file does not decode");
    if (decoded->frequency() < int(engine::kMinWavRate) || decoded->frequency() > int(engine::kMaxWavRate))
      Fail("sample rate outside the read range");
    // As the scene's voice player: the mixer steps through the clip at its own rate.
    engine::AudioVoice voice(g_mixer);
    voice.setClip(decoded);
    voice.Play();
    float out[1024 * engine::Mixer::kChannels];
    for (int block = 0; block < 4; ++block) {
      g_mixer->Render(out, 1024);
      for (float x : out)
        if (!std::isfinite(x)) Fail("mix not finite");
    }
  }
  constexpr int kSeconds = 1;
  engine::AudioClipPtr clip = engine::Microphone::Start("", false, kSeconds, rate);
  if (!clip) Fail("the stand-in microphone did not start");
  if (clip->sampleCount() != size_t(kSeconds) * size_t(rate)) Fail("clip size");
  // A little over the clip's length, in uneven frames.
  for (int i = 0; i < 40; ++i) engine::Microphone::Update(i % 3 == 0 ? 1.0 / 20 : 1.0 / 40);
  const int pos = engine::Microphone::GetPosition("");
  if (pos < 0 || size_t(pos) > clip->sampleCount()) Fail("position beyond the clip");
  const float* s = clip->data();
  for (size_t i = 0; i < clip->sampleCount(); ++i) {
    if (!std::isfinite(s[i]) || std::fabs(s[i]) > 1.0f) Fail("sample not finite or beyond full scale");
    if (!used && s[i] != 0.0f) Fail("an unusable file recorded sound");
  }
  engine::Microphone::End("");
  return 0;
}
