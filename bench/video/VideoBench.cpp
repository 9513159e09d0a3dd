// The encoder alone: 720 x 405 RGBA frames (padded to 406) at the recorder's bit rate.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/video/VideoEncoder.h"
#include "tests/support/TempDir.h"

namespace {

// Each iteration encodes a whole 150-frame file, so opening it and Finish count in the time, and
// so does drawing the test picture.
void BM_EncodeFrames(benchmark::State& state) {
  sstest::TempDir scratch("ss_video_bench");
  const std::filesystem::path& dir = scratch.path;
  const int frames = 150;
  std::vector<uint8_t> px(720 * 405 * 4);
  for (auto _ : state) {
    engine::video::VideoSettings s;
    s.realTime = false;
    engine::video::VideoEncoder enc;
    enc.Open(dir / "b.mp4", s);
    std::vector<float> audio(1470 * 2, 0.0f);
    for (int f = 0; f < frames; ++f) {
      for (int y = 0; y < 405; ++y)
        for (int x = 0; x < 720; ++x) {
          uint8_t* p = &px[(y * 720 + x) * 4];
          // The bytes wrap at 256, so the picture changes with each frame: at x = 100 the red byte
          // is 100 in frame 0 and 24 in frame 60 (280 - 256).
          p[0] = static_cast<uint8_t>(x + f * 3);
          p[1] = static_cast<uint8_t>(y + f);
          p[2] = static_cast<uint8_t>((x ^ y) + f);
          p[3] = 255;
        }
      enc.PushFrame(px.data());
      enc.PushAudio(audio.data(), 1470);
    }
    if (!enc.Finish()) state.SkipWithError("encoding failed");
  }
  // kIsRate divides by the elapsed time, which is wall time because of UseRealTime; 3 iterations
  // count 450 frames.
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frames) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
