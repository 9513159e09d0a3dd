// 32 looping sources mixed for 60 s of 44.1 kHz stereo output, in blocks of one 30 fps
// frame (1470 frames): 16 clips at 44.1 kHz stereo, 8 at 22050 Hz mono (the voice rate),
// 8 at 48 kHz stereo, spread over three groups. Beside it, SDL doing the same work with
// its own tools (an SDL_AudioStream per source for the rate and channel conversion, then
// SDL_MixAudioFormat). "pct_of_core" is CPU time as a percentage of the audio's duration:
// the share of one core that mixing takes.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/Mixer.h"

using namespace engine;

namespace {

constexpr int kSources = 32;
constexpr double kSeconds = 60.0;
constexpr size_t kBlock = 1470;
constexpr size_t kBlocks = static_cast<size_t>(kSeconds * Mixer::kSampleRate / kBlock);

struct Kind {
  int rate, channels;
};
Kind KindOf(int i) {
  if (i < 16) return {44100, 2};
  if (i < 24) return {22050, 1};
  return {48000, 2};
}

AudioClipPtr Tone(int i) {
  Kind k = KindOf(i);
  // Lengths differ so loops wrap at different moments.
  const size_t frames = size_t(k.rate) * size_t(3 + i % 5) + size_t(i) * 17;
  std::vector<float> d(frames * size_t(k.channels));
  const double f = 110.0 * (1 + i % 7);
  for (size_t n = 0; n < frames; ++n)
    for (int c = 0; c < k.channels; ++c)
      d[n * size_t(k.channels) + size_t(c)] = 0.2f * float(std::sin(2 * M_PI * f * double(n) / k.rate + c));
  return AudioClip::FromSamples("tone", std::move(d), k.channels, k.rate);
}

void SetCounters(benchmark::State& state) {
  state.counters["pct_of_core"] =
      benchmark::Counter(kSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OurMixer32Sources(benchmark::State& state) {
  Mixer mixer;
  MixerGroup* groups[3] = {mixer.CreateGroup("Music"), mixer.CreateGroup("UI"), nullptr};
  groups[2] = mixer.CreateGroup("Clicks", groups[1]);
  groups[1]->setVolumeDb(-6);
  std::vector<std::unique_ptr<AudioVoice>> voices;
  for (int i = 0; i < kSources; ++i) {
    auto v = std::make_unique<AudioVoice>(&mixer);
    v->setClip(Tone(i));
    v->setLoop(true);
    v->setVolume(0.5f);
    v->setGroup(groups[i % 3]);
    v->Play();
    voices.push_back(std::move(v));
  }
  double sink = 0;
  for (auto _ : state) {
    for (size_t b = 0; b < kBlocks; ++b) sink += mixer.Produce(kBlock)[0];
  }
  benchmark::DoNotOptimize(sink);
  SetCounters(state);
}

void BM_SdlStreamAndMix32Sources(benchmark::State& state) {
  struct Src {
    AudioClipPtr clip;
    SDL_AudioStream* stream;
    size_t pos = 0;
  };
  std::vector<Src> srcs;
  for (int i = 0; i < kSources; ++i) {
    Kind k = KindOf(i);
    SDL_AudioStream* s = SDL_NewAudioStream(AUDIO_F32SYS, Uint8(k.channels), k.rate, AUDIO_F32SYS, 2, 44100);
    srcs.push_back({Tone(i), s, 0});
  }
  std::vector<float> out(kBlock * 2), tmp(kBlock * 2);
  const int vol = SDL_MIX_MAXVOLUME / 2;
  double sink = 0;
  for (auto _ : state) {
    for (size_t b = 0; b < kBlocks; ++b) {
      std::fill(out.begin(), out.end(), 0.0f);
      for (auto& s : srcs) {
        const int bytes = int(tmp.size() * sizeof(float));
        // Feed the stream until one block is available, wrapping the clip.
        while (SDL_AudioStreamAvailable(s.stream) < bytes) {
          const size_t ch = size_t(s.clip->channels());
          const size_t chunk = std::min<size_t>(1024, s.clip->frames() - s.pos);
          SDL_AudioStreamPut(s.stream, s.clip->data() + s.pos * ch, int(chunk * ch * sizeof(float)));
          s.pos = (s.pos + chunk) % s.clip->frames();
        }
        SDL_AudioStreamGet(s.stream, tmp.data(), bytes);
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(tmp.data()),
                           AUDIO_F32SYS, Uint32(bytes), vol);
      }
      sink += out[0];
    }
  }
  benchmark::DoNotOptimize(sink);
  for (auto& s : srcs) SDL_FreeAudioStream(s.stream);
  SetCounters(state);
}

}  // namespace

BENCHMARK(BM_OurMixer32Sources)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlStreamAndMix32Sources)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
