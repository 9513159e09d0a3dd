// Story save and load on a large story (8 scenes x 10 assets x 3 channels x 1,800
// keyframes, about 25 MB), load at 1x/2x/4x the size, and the peak memory of a load.
//   bench_story [benchmark flags]        Google Benchmark runs
//   bench_story --make FILE SCALE        writes the story (SCALE x 8 scenes) to FILE
//   bench_story --peak FILE              loads FILE once, prints peak memory
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "story/EasySerializer.h"
#include "tests/story/StoryTestUtil.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScenes = 8, kAssets = 10, kChannels = 3, kFrames = 1800;

std::shared_ptr<Story> Large(int scale) { return storytest::BigStory(kScenes * scale, kAssets, kChannels, kFrames); }

void BM_Save(benchmark::State& state) {
  auto story = Large(1);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = EasySerializer::Serialize(story);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// The same, through the durable file write (temporary file, fsync, rename).
void BM_SaveToFile(benchmark::State& state) {
  auto story = Large(1);
  const sstest::TempFile file("save.story", "bench_story");
  const fs::path& p = file.path;
  for (auto _ : state) EasySerializer::SerializeObjectToFile(story, p);
  state.counters["bytes"] = static_cast<double>(fs::file_size(p));
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const sstest::TempFile file("load.story", "bench_story");
  const fs::path& p = file.path;
  if (!EasySerializer::SerializeObjectToFile(Large(scale), p)) {
    state.SkipWithError("cannot write the story");
    return;
  }
  const double bytes = static_cast<double>(fs::file_size(p));
  for (auto _ : state) {
    std::string error;
    auto tree = EasySerializer::DeserializeFile(p, &error);
    if (!tree) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(tree);
  }
  state.counters["bytes"] = bytes;
  state.counters["MB_per_s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Load)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--make") == 0) {
    return EasySerializer::SerializeObjectToFile(Large(std::atoi(argv[3])), argv[2]) ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) {
    // Fresh process: the high-water mark before and after one load.
    const long before = StatusKb("VmRSS:");
    const long hwmBefore = StatusKb("VmHWM:");
    std::string error;
    auto tree = EasySerializer::DeserializeFile(argv[2], &error);
    if (!tree) {
      std::fprintf(stderr, "load failed: %s\n", error.c_str());
      return 1;
    }
    const long hwm = StatusKb("VmHWM:");
    const double fileKb = static_cast<double>(fs::file_size(argv[2])) / 1024.0;
    std::printf("file_kb %.0f rss_before_kb %ld hwm_before_kb %ld hwm_after_kb %ld peak_over_file %.2f\n", fileKb,
                before, hwmBefore, hwm, static_cast<double>(hwm - before) / fileKb);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
